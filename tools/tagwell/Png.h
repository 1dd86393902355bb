// SPDX-License-Identifier: LGPL-2.1-or-later
// A minimal PNG writer (8-bit RGB, zlib through the system library).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tagwell::cli {

// rgb holds width x height x 3 bytes, row by row. False when the file cannot be written.
bool WritePng(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb);

}  // namespace tagwell::cli
