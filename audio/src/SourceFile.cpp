// SPDX-License-Identifier: LGPL-2.1-or-later
#include "SourceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace audio::detail {

// Opens a regular file and passes its descriptor between owners, with -1 standing for none. Open
// holds the new descriptor in a local owner and moves it into the result only after the checks
// pass, so an early return closes it and gives back an empty object. Share duplicates it and
// rewinds the common position, which ReadAt neither uses nor moves.
FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    // Without this test a self-move would close the descriptor and then keep its number.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
}

int FileDescriptor::Release() { return std::exchange(fd_, -1); }

SourceFile SourceFile::Open(const std::string& path, int& error) {
    SourceFile file;
    // Without blocking: opening a FIFO would otherwise wait for a writer.
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = errno;
        return file;
    }
    FileDescriptor owned(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = errno;
        return file;
    }
    if (!S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
        return file;
    }
    // A regular file never blocks; the decoders' reads go without the flag all the same.
    const int flags = ::fcntl(fd, F_GETFL);
    // Status flags belong to the opening, so clearing this one here also covers the duplicates
    // Share makes.
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        error = errno;
        return file;
    }
    file.fd_ = std::move(owned);
    file.size_ = static_cast<int64_t>(st.st_size);
    error = 0;
    return file;
}

FileDescriptor SourceFile::Share() const {
    if (!fd_) return {};
    FileDescriptor shared(::fcntl(fd_.Get(), F_DUPFD_CLOEXEC, 0));
    if (shared && ::lseek(shared.Get(), 0, SEEK_SET) != 0) return {};
    return shared;
}

bool SourceFile::ReadAt(int64_t offset, size_t bytes, std::vector<uint8_t>& out) const {
    out.resize(bytes);
    size_t got = 0;
    while (fd_ && got < bytes) {
        // A read may come back short: 1000 of 4096 bytes from offset 100 leaves 3096 to ask for
        // from 1100.
        const ssize_t n = ::pread(fd_.Get(), out.data() + got, bytes - got, static_cast<off_t>(offset) + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    out.resize(got);
    // End of file gives true even with no bytes; an empty object gives false.
    return static_cast<bool>(fd_);
}

}  // namespace audio::detail
