// SPDX-License-Identifier: LGPL-2.1-or-later
#include "FileLocation.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quavex::toolkit::detail {

namespace {
// Splits paths into folder and name, and resolves links in the last component one at a time. Each
// step works from an open folder descriptor, so folders already passed are not looked up by path
// again.
constexpr int kMostLinks = 40;
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool TFolder::Open(int at, const std::string& path) {
    int fd = ::openat(at, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that may be searched but not read still opens with O_PATH, enough for the *at
    // calls.
    if (fd < 0 && errno == EACCES) fd = ::openat(at, path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    Reset(fd);
    return true;
}

bool TFolder::Duplicate(const TFolder& other) {
    const int fd = ::fcntl(other.fd_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return false;
    Reset(fd);
    return true;
}

void TFolder::Reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

int Locate(const std::string& path, TFolder& folder, std::string& name) {
    if (!folder.Open(AT_FDCWD, FolderOf(path))) return errno;
    name = BaseName(path);
    for (int links = 0;; ++links) {
        struct stat st {};
        if (::fstatat(folder.Handle(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
        if (!S_ISLNK(st.st_mode)) return 0;
        // Forty links are followed; a forty-first, or a loop, ends with ELOOP.
        if (links == kMostLinks) return ELOOP;
        // The spare PATH_MAX covers links that report size 0 or grew since the stat.
        std::string target(static_cast<size_t>(std::max<off_t>(st.st_size, 0)) + PATH_MAX, '\0');
        const ssize_t n = ::readlinkat(folder.Handle(), name.c_str(), target.data(), target.size());
        if (n < 0) return errno;
        target.resize(static_cast<size_t>(n));
        TFolder next;
        // A relative target starts at the link's own folder: for /a/l pointing to ../b/f, "../b"
        // is opened from /a and the name becomes "f".
        if (!next.Open(target.front() == '/' ? AT_FDCWD : folder.Handle(), FolderOf(target))) return errno;
        folder.Swap(next);
        name = BaseName(target);
    }
}

}  // namespace quavex::toolkit::detail
