// SPDX-License-Identifier: LGPL-2.1-or-later
// The unsynchronisation scheme on byte buffers, for the writer: it writes payloads in
// unsynchronised form without changing the frames it writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tagwell {

// The number of bytes the scheme inserts into data.
size_t UnsynchronisationInsertions(const uint8_t* data, size_t size);

// Appends data in unsynchronised form to out.
void AppendUnsynchronised(const uint8_t* data, size_t size, std::vector<uint8_t>& out);

}  // namespace tagwell
