// SPDX-License-Identifier: LGPL-2.1-or-later
#include "FileSystem.h"
#include "FilePin.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quavex::toolkit {

// Reports failures as errno values; a path pinned by this thread is examined through its pin's
// descriptor, any other by name.
TPathStatus PathStatus(const std::string& path) {
    struct stat st {};
    if (const std::optional<int> pinned = detail::OpenPinned(path, O_RDONLY)) {
        if (*pinned < 0) return {-*pinned, false};
        const bool statted = ::fstat(*pinned, &st) == 0;
        ::close(*pinned);
        // EIO stands in for fstat's errno, which the close may have overwritten by now.
        return {statted ? 0 : EIO, statted && S_ISREG(st.st_mode)};
    }
    if (::stat(path.c_str(), &st) != 0) return {errno, false};
    return {0, S_ISREG(st.st_mode)};
}

int SyncFileData(const TFileStream& file) { return ::fdatasync(file.Handle()) == 0 ? 0 : errno; }

// Unlike stat above, unlink removes a symbolic link itself, not its target.
int RemoveFileName(const std::string& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

}  // namespace quavex::toolkit
