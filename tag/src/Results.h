// SPDX-License-Identifier: LGPL-2.1-or-later
// Recording the operating system's reason for a failed file operation, for LastSystemError.
#pragma once

#include <cstdint>

namespace tagwell {

// Forgets the reason of an earlier operation; called when a file operation starts.
void ClearSystemError() noexcept;

// Records error (an errno value; 0 records nothing) as the reason of the running operation's
// failure and returns Result, so that a failing path reads: return Failed(code, file.LastError()).
int32_t Failed(int32_t Result, int error) noexcept;

}  // namespace tagwell
