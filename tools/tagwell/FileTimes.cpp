// SPDX-License-Identifier: LGPL-2.1-or-later
#include "FileTimes.h"

#include <fcntl.h>

namespace tagwell::cli {

// Reads a file's access and modification times with stat and writes them back with utimensat; a
// failed stat yields an empty record, whose restore touches nothing and reports success.
TFileTimes TFileTimes::Of(const std::string& file) {
    TFileTimes times;
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return times;
    times.known_ = true;
    times.access_ = st.st_atim;
    times.modification_ = st.st_mtim;
    return times;
}

bool TFileTimes::RestoreTo(const std::string& file) const {
    if (!known_) return true;
    const struct timespec both[2] = {access_, modification_};
    return ::utimensat(AT_FDCWD, file.c_str(), both, 0) == 0;
}

}  // namespace tagwell::cli
