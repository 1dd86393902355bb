// SPDX-License-Identifier: LGPL-2.1-or-later
// The file a channel is made from: opened once, read-only, and kept only when it is a regular
// file. A FIFO would hold the opening thread until some writer came, a device (/dev/zero,
// /dev/urandom) would decode without end, a folder cannot be read: each is refused before a byte
// is read. Decoders read from this one opening, never from the name again, so the file that was
// checked is the file that is decoded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace audio::detail {

// An owned file descriptor, closed once.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept;
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();

    int Get() const { return fd_; }
    // Gives up ownership: the caller closes the descriptor.
    int Release();
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

class SourceFile {
public:
    // Opens path for reading; an empty object, with error set to the reason (errno: EISDIR for a
    // folder, ENODEV for anything else that is not a regular file), when it cannot be used.
    static SourceFile Open(const std::string& path, int& error);

    explicit operator bool() const { return static_cast<bool>(fd_); }
    int64_t Size() const { return size_; }

    // A descriptor of the same opening for a decoder to keep, positioned at the file's start;
    // empty when the system refuses one. All of them share one position: decoders are tried one
    // after the other, and only the one that takes the file goes on reading it.
    FileDescriptor Share() const;

    // Reads up to bytes bytes from offset; fewer at the end of the file, false on a read error.
    bool ReadAt(int64_t offset, size_t bytes, std::vector<uint8_t>& out) const;

private:
    FileDescriptor fd_;
    int64_t size_ = 0;
};

}  // namespace audio::detail
