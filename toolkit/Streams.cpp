// SPDX-License-Identifier: LGPL-2.1-or-later
#include "Streams.h"
#include "FilePin.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace quavex::toolkit {

namespace {
constexpr int64_t kCopyChunk = 1 << 20;
// The read buffer starts small (a tag header and its text frames fit) and doubles while reads
// go on in sequence, so a tag of many small frames costs few calls; reads at least as large as
// the current fill bypass it.
constexpr int64_t kFirstFill = 4 * 1024;
constexpr int64_t kLargestFill = 64 * 1024;
}  // namespace

int64_t TStream::Remaining() {
    const int64_t pos = Position();
    const int64_t size = Size();
    if (pos < 0 || size < 0) return -1;
    return std::max<int64_t>(0, size - pos);
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
    if (count <= 0) return 0;
    // Never trust a count from outside: copy at most what the source really holds.
    const int64_t remaining = source.Remaining();
    if (remaining >= 0) count = std::min(count, remaining);
    if (count <= 0) return 0;
    if (auto* from = dynamic_cast<TMemoryStream*>(&source); from && from != this) {
        const int64_t start = from->Position();
        if (start < 0) return -1;
        auto* target = dynamic_cast<TMemoryStream*>(this);
        if (target && target->Size() == 0 && target->Position() == 0) {
            // An empty memory stream takes the bytes by sharing them: no copy at all.
            target->Share(*from, static_cast<size_t>(start), static_cast<size_t>(count));
            target->Seek(count, TSeekOrigin::Beginning);
            from->Seek(start + count, TSeekOrigin::Beginning);
            return count;
        }
        // The bytes are in memory already: one write of them, no staging buffer.
        if (!WriteExact(from->View().data() + start, count)) return -1;
        from->Seek(start + count, TSeekOrigin::Beginning);
        return count;
    }
    if (auto* target = dynamic_cast<TMemoryStream*>(this)) {
        // Straight into the buffer: one allocation, one copy; an empty stream without memory
        // (one that keeps its memory reuses it) takes an uninitialised buffer, which the read
        // fills without a zero fill first.
        if (target->Size() == 0 && target->Position() == 0 && target->View().data() == nullptr) {
            uint8_t* bytes = target->AssignUninitialised(static_cast<size_t>(count));
            const int64_t got = source.Read(bytes, count);
            target->SetSize(std::max<int64_t>(got, 0));
            if (got < 0) return -1;
            target->Seek(got, TSeekOrigin::Beginning);
            return got;
        }
        const int64_t start = target->Position();
        if (start + count > target->Size()) target->SetSize(start + count);
        const int64_t got = source.Read(target->Memory() + start, count);
        if (got < 0) return -1;
        if (got < count) target->SetSize(std::max(start + got, static_cast<int64_t>(0)));
        target->Seek(start + got, TSeekOrigin::Beginning);
        return got;
    }
    std::vector<uint8_t> chunk(static_cast<size_t>(std::min(count, kCopyChunk)));
    int64_t copied = 0;
    while (copied < count) {
        const int64_t want = std::min<int64_t>(count - copied, static_cast<int64_t>(chunk.size()));
        const int64_t got = source.Read(chunk.data(), want);
        if (got < 0) return -1;
        if (got == 0) break;
        if (!WriteExact(chunk.data(), got)) return -1;
        copied += got;
        if (got < want) break;
    }
    return copied;
}

// --- TMemoryStream ---

TMemoryStream::TMemoryStream(std::vector<uint8_t> bytes) : buffer_(TSharedBytes(std::move(bytes))) {}

TMemoryStream::TMemoryStream(const TMemoryStream& other) : TStream(other) { *this = other; }

TMemoryStream& TMemoryStream::operator=(const TMemoryStream& other) {
    if (this == &other) return *this;
    other.MarkShared();
    buffer_ = other.buffer_;
    begin_ = other.begin_;
    size_ = other.size_;
    shared_ = other.shared_;
    position_ = other.position_;
    return *this;
}

TMemoryStream::TMemoryStream(TMemoryStream&& other) noexcept : TStream(other) { *this = std::move(other); }

TMemoryStream& TMemoryStream::operator=(TMemoryStream&& other) noexcept {
    if (this == &other) return *this;
    buffer_ = std::move(other.buffer_);
    begin_ = std::exchange(other.begin_, 0);
    size_ = std::exchange(other.size_, 0);
    shared_ = std::exchange(other.shared_, false);
    position_ = std::exchange(other.position_, 0);
    return *this;
}

void TMemoryStream::MarkShared() const {
    if (!buffer_ || shared_) return;
    size_ = buffer_->size();
    shared_ = true;
}

void TMemoryStream::MakeOwn() const {
    if (!buffer_) {
        buffer_ = TSharedBytes(std::vector<uint8_t>{});
    } else if (shared_) {
        const uint8_t* from = buffer_.Data() + begin_;
        buffer_ = TSharedBytes(std::vector<uint8_t>(from, from + size_));
    }
    begin_ = 0;
    size_ = 0;
    shared_ = false;
}

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
    const size_t length = Length();
    if (count <= 0 || position_ >= length) return 0;
    const size_t n = std::min(static_cast<size_t>(count), length - position_);
    std::memcpy(buffer, Data() + position_, n);
    position_ += n;
    return static_cast<int64_t>(n);
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
    if (count <= 0) return 0;
    const size_t n = static_cast<size_t>(count);
    const auto* in = static_cast<const uint8_t*>(buffer);
    MakeOwn();
    std::vector<uint8_t>& data = *buffer_;
    // A position past the end leaves a gap of zero bytes.
    if (position_ > data.size()) data.resize(position_);
    // Overwrite what lies under the position, append the rest (appending copies once, where a
    // resize would first fill the new room with zeros).
    const size_t overwrite = std::min(n, data.size() - position_);
    if (overwrite > 0) std::memcpy(data.data() + position_, in, overwrite);
    data.insert(data.end(), in + overwrite, in + n);
    position_ += n;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    int64_t base = 0;
    if (origin == TSeekOrigin::Current) base = static_cast<int64_t>(position_);
    if (origin == TSeekOrigin::End) base = static_cast<int64_t>(Length());
    const int64_t target = base + offset;
    if (target < 0) return -1;
    position_ = static_cast<size_t>(target);
    return target;
}

void TMemoryStream::SetSize(int64_t size) {
    const auto wanted = static_cast<size_t>(std::max<int64_t>(0, size));
    if (shared_ && wanted <= size_) {
        // A shorter window onto the same bytes: nothing to copy.
        size_ = wanted;
    } else {
        MakeOwn();
        buffer_->resize(wanted);
    }
    position_ = std::min(position_, wanted);
}

void TMemoryStream::Clear() {
    buffer_ = {};
    begin_ = size_ = position_ = 0;
    shared_ = false;
}

bool TMemoryStream::LoadFromStream(TStream& source) {
    if (&source == this) return true;
    if (source.Seek(0, TSeekOrigin::Beginning) != 0) return false;
    if (auto* memory = dynamic_cast<TMemoryStream*>(&source)) {
        Share(*memory, 0, memory->Length());
        memory->Seek(0, TSeekOrigin::End);  // where reading it all leaves it
        return true;
    }
    Clear();
    const int64_t size = source.Size();
    const bool ok = size < 0 ? false : CopyFrom(source, size) == size;
    position_ = 0;
    return ok;
}

void TMemoryStream::Share(const TMemoryStream& source, size_t offset, size_t count) {
    const size_t length = source.Length();
    offset = std::min(offset, length);
    count = std::min(count, length - offset);
    if (count == 0) {
        Clear();
        return;
    }
    source.MarkShared();
    const size_t begin = source.begin_ + offset;
    buffer_ = source.buffer_;
    begin_ = begin;
    size_ = count;
    shared_ = true;
    position_ = 0;
}

uint8_t* TMemoryStream::Memory() {
    if (!buffer_) return nullptr;
    MakeOwn();
    return buffer_->data();
}

const std::vector<uint8_t>& TMemoryStream::Bytes() const {
    static const std::vector<uint8_t> kEmpty;
    if (!buffer_) return kEmpty;
    // A window onto part of a shared buffer has no vector of its own to show.
    if (shared_ && (buffer_.Fixed() || begin_ != 0 || size_ != buffer_->size())) MakeOwn();
    return *buffer_;
}

std::vector<uint8_t>& TMemoryStream::Bytes() {
    MakeOwn();
    return *buffer_;
}

std::vector<uint8_t> TMemoryStream::TakeBytes() {
    std::vector<uint8_t> bytes;
    if (buffer_) {
        MakeOwn();
        bytes = std::move(*buffer_);
    }
    Clear();
    return bytes;
}

uint8_t* TMemoryStream::AssignUninitialised(size_t count) {
    if (count == 0) {
        Clear();
        return nullptr;
    }
    buffer_ = TSharedBytes::Uninitialised(count);
    begin_ = position_ = 0;
    size_ = count;
    shared_ = true;
    return buffer_.Data();
}

void TMemoryStream::Assign(std::vector<uint8_t> bytes) {
    buffer_ = TSharedBytes(std::move(bytes));
    begin_ = size_ = position_ = 0;
    shared_ = false;
}

// --- TFileStream ---

TFileStream::~TFileStream() { Close(); }

TFileStream::TFileStream(TFileStream&& other) noexcept { *this = std::move(other); }

TFileStream& TFileStream::operator=(TFileStream&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
        lastError_ = other.lastError_;
        position_ = other.position_;
        buffer_ = std::move(other.buffer_);
        bufferStart_ = other.bufferStart_;
        bufferSize_ = other.bufferSize_;
        size_ = other.size_;
    }
    return *this;
}

bool TFileStream::Open(const std::string& path, TFileMode mode, unsigned permissions) {
    Close();
    // Without blocking: opening a FIFO would otherwise wait for a writer. Anything but a regular
    // file is refused below before a byte is read or written.
    int flags = O_CLOEXEC | O_NONBLOCK;
    switch (mode) {
        case TFileMode::Read: flags |= O_RDONLY; break;
        case TFileMode::ReadWrite: flags |= O_RDWR; break;
        case TFileMode::Create: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
        case TFileMode::CreateNew: flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW; break;
    }
    // A file pinned by this thread is opened through its pin, never by its name again.
    if (const std::optional<int> pinned = detail::OpenPinned(path, flags)) {
        fd_ = *pinned >= 0 ? *pinned : -1;
        if (*pinned < 0) errno = -*pinned;
    } else {
        do {
            fd_ = ::open(path.c_str(), flags, permissions);
        } while (fd_ < 0 && errno == EINTR);
    }
    if (fd_ < 0) {
        lastError_ = errno;
        return false;
    }
    struct stat st {};
    const bool statted = ::fstat(fd_, &st) == 0;
    if (!statted || !S_ISREG(st.st_mode)) {
        // A device reports size 0, so a write "at the end" would land at its start.
        const int error = !statted ? errno : S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
        Close();
        lastError_ = error;
        return false;
    }
    // The permission bits are the owner's stated wish: an existing file that grants nobody write
    // permission is not written, not even by a privileged process that the system would let through.
    if (mode == TFileMode::ReadWrite && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        Close();
        lastError_ = EACCES;
        return false;
    }
    // Reading a regular file never blocks, so a file opened for reading keeps the flag (two
    // system calls less for every file a listing reads); writes go without it.
    if (mode != TFileMode::Read) ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    size_ = st.st_size;
    position_ = 0;
    DropBuffer();
    return true;
}

void TFileStream::Adopt(int fd) {
    Close();
    fd_ = fd;
    lastError_ = 0;
    position_ = 0;
    DropBuffer();
}

bool TFileStream::Close() {
    if (fd_ < 0) return true;
    const bool ok = ::close(fd_) == 0;
    if (!ok) lastError_ = errno;
    fd_ = -1;
    DropBuffer();
    return ok;
}

void TFileStream::DropBuffer() {
    bufferStart_ = 0;
    bufferSize_ = 0;
}

namespace {
int64_t PreadAll(int fd, uint8_t* out, int64_t count, int64_t offset, int& error) {
    int64_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(fd, out + done, static_cast<size_t>(count - done), offset + done);
        if (got < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return -1;
        }
        if (got == 0) break;
        done += got;
    }
    return done;
}
}  // namespace

int64_t TFileStream::Read(void* buffer, int64_t count) {
    if (fd_ < 0) return -1;
    if (count <= 0) return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    // Serve what the buffer holds.
    const int64_t bufferEnd = bufferStart_ + bufferSize_;
    if (position_ >= bufferStart_ && position_ < bufferEnd) {
        const int64_t n = std::min(count, bufferEnd - position_);
        std::memcpy(out, buffer_.get() + (position_ - bufferStart_), static_cast<size_t>(n));
        done = n;
        position_ += n;
    }
    if (done == count) return done;
    const int64_t rest = count - done;
    if (!buffer_) buffer_ = std::make_unique_for_overwrite<uint8_t[]>(kLargestFill);
    // Sequential reads grow the fill; a jump elsewhere starts small again.
    fill_ = position_ == bufferEnd && bufferSize_ > 0 ? std::min(2 * fill_, kLargestFill) : kFirstFill;
    if (rest >= fill_) {
        // Large reads go straight to the caller's memory, and the same call fills the buffer
        // with what follows: the small reads that come next (a frame header) need no call.
        iovec parts[2] = {{out + done, static_cast<size_t>(rest)}, {buffer_.get(), static_cast<size_t>(fill_)}};
        ssize_t got;
        do {
            got = ::preadv(fd_, parts, 2, position_);
        } while (got < 0 && errno == EINTR);
        if (got < 0) {
            lastError_ = errno;
            return done > 0 ? done : -1;
        }
        if (got > rest) {
            bufferStart_ = position_ + rest;
            bufferSize_ = got - rest;
            position_ += rest;
            return count;
        }
        position_ += got;
        done += got;
        if (got == rest || got == 0) return done;
        // A short read before the end: the rest comes without the buffer.
        const int64_t more = PreadAll(fd_, out + done, rest - got, position_, lastError_);
        if (more < 0) return done;
        position_ += more;
        return done + more;
    }
    // Not past the end the file had, so that a read near the end costs one call, not a second
    // one that finds nothing; what was asked for is read in any case.
    const int64_t want = std::max(rest, std::min(fill_, size_ - position_));
    const int64_t got = PreadAll(fd_, buffer_.get(), want, position_, lastError_);
    if (got < 0) {
        DropBuffer();
        return done > 0 ? done : -1;
    }
    bufferStart_ = position_;
    bufferSize_ = got;
    const int64_t n = std::min(rest, got);
    std::memcpy(out + done, buffer_.get(), static_cast<size_t>(n));
    position_ += n;
    return done + n;
}

int64_t TFileStream::ReadAt(void* buffer, int64_t count, int64_t offset) {
    if (fd_ < 0 || offset < 0) return -1;
    if (count <= 0) return 0;
    return PreadAll(fd_, static_cast<uint8_t*>(buffer), count, offset, lastError_);
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
    if (fd_ < 0) return -1;
    if (count <= 0) return 0;
    DropBuffer();
    const auto* in = static_cast<const uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const ssize_t put = ::pwrite(fd_, in + done, static_cast<size_t>(count - done), position_ + done);
        if (put < 0) {
            if (errno == EINTR) continue;
            lastError_ = errno;
            position_ += done;
            size_ = std::max(size_, position_);
            return -1;
        }
        done += put;
    }
    position_ += done;
    size_ = std::max(size_, position_);
    return done;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    if (fd_ < 0) return -1;
    int64_t base = 0;
    if (origin == TSeekOrigin::Current) base = position_;
    if (origin == TSeekOrigin::End) {
        base = Size();
        if (base < 0) return -1;
    }
    const int64_t target = base + offset;
    if (target < 0) return -1;
    position_ = target;
    return target;
}

int64_t TFileStream::Size() const { return fd_ < 0 ? -1 : size_; }

bool TFileStream::RefreshSize() {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) {
        if (fd_ >= 0) lastError_ = errno;
        return false;
    }
    size_ = st.st_size;
    DropBuffer();
    return true;
}

bool TFileStream::Truncate(int64_t size) {
    if (fd_ < 0) return false;
    DropBuffer();
    if (::ftruncate(fd_, size) != 0) {
        lastError_ = errno;
        return false;
    }
    size_ = size;
    return true;
}

bool TFileStream::Sync() {
    if (fd_ < 0) return false;
    if (::fsync(fd_) != 0) {
        lastError_ = errno;
        return false;
    }
    return true;
}

}  // namespace quavex::toolkit
