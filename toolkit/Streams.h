// SPDX-License-Identifier: LGPL-2.1-or-later
// Byte streams used by the tag library: a small interface with an in-memory and a file
// implementation. Reads return the number of bytes read (fewer at the end of the data, -1 on an
// I/O error); writes return the number of bytes written (-1 on an error).
#pragma once

#include <cstddef>
#include <cstdint>
#include <atomic>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace quavex::toolkit {

enum class TSeekOrigin { Beginning, Current, End };

class TStream {
public:
    virtual ~TStream() = default;
    TStream() = default;
    TStream(const TStream&) = default;
    TStream& operator=(const TStream&) = default;

    virtual int64_t Read(void* buffer, int64_t count) = 0;
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    // Returns the new position, or -1 when the position cannot be set.
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
    virtual int64_t Size() const = 0;

    int64_t Position() { return Seek(0, TSeekOrigin::Current); }
    int64_t Remaining();

    // Reads exactly count bytes; false when fewer were available or on an error.
    bool ReadExact(void* buffer, int64_t count) { return Read(buffer, count) == count; }
    bool WriteExact(const void* buffer, int64_t count) { return Write(buffer, count) == count; }

    // Copies up to count bytes from the current position of source; returns the number copied
    // (fewer when source ends first), or -1 when reading or writing failed.
    int64_t CopyFrom(TStream& source, int64_t count);
};

// A byte vector held by reference count, shared by the memory streams that copy it. (A
// std::shared_ptr would do the same, but its control block brings the standard library's own
// typeinfo objects into the dynamic symbol table of every shared object linking this code.)
class TSharedBytes {
public:
    TSharedBytes() = default;
    explicit TSharedBytes(std::vector<uint8_t> bytes) : block_(new TBlock{std::move(bytes), nullptr, 0}) {}
    TSharedBytes(const TSharedBytes& other) noexcept : block_(other.block_) {
        if (block_) block_->owners.fetch_add(1, std::memory_order_relaxed);
    }
    TSharedBytes(TSharedBytes&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
    TSharedBytes& operator=(TSharedBytes other) noexcept {
        std::swap(block_, other.block_);
        return *this;
    }
    ~TSharedBytes() {
        if (block_ && block_->owners.fetch_sub(1, std::memory_order_acq_rel) == 1) delete block_;
    }

    // count bytes left uninitialised, for a reader to fill before anybody shares them; such a
    // block is never resized and has no vector (the vector is empty).
    static TSharedBytes Uninitialised(size_t count) {
        TSharedBytes shared;
        shared.block_ = new TBlock{{}, std::make_unique_for_overwrite<uint8_t[]>(count), count};
        return shared;
    }

    explicit operator bool() const { return block_ != nullptr; }
    std::vector<uint8_t>& operator*() const { return block_->bytes; }
    std::vector<uint8_t>* operator->() const { return &block_->bytes; }
    // The bytes and their number, of either kind of block.
    uint8_t* Data() const { return block_->fixed ? block_->fixed.get() : block_->bytes.data(); }
    size_t Size() const { return block_->fixed ? block_->fixedSize : block_->bytes.size(); }
    bool Fixed() const { return block_->fixed != nullptr; }

private:
    struct TBlock {
        std::vector<uint8_t> bytes;
        std::unique_ptr<uint8_t[]> fixed;  // instead of bytes, for an uninitialised block
        size_t fixedSize = 0;
        std::atomic<size_t> owners{1};
    };
    TBlock* block_ = nullptr;
};

// A growable byte buffer with a read/write position.
//
// Copies share their bytes: a copy, a stream loaded from another memory stream and a copy of a
// part of one (CopyFrom into an empty memory stream) see the same memory until one of them
// changes, which first gives it bytes of its own. A large payload read from memory is thus
// handed on without being copied, the shared memory lives as long as some stream sees part of it.
// A reference or pointer from Bytes() or Memory() holds until the next call on this stream or on
// a stream sharing its bytes; writing through it must end before that. Like every stream, one
// object is used by one thread at a time.
class TMemoryStream final : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<uint8_t> bytes);
    TMemoryStream(const TMemoryStream& other);
    TMemoryStream& operator=(const TMemoryStream& other);
    TMemoryStream(TMemoryStream&& other) noexcept;
    TMemoryStream& operator=(TMemoryStream&& other) noexcept;
    ~TMemoryStream() override = default;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() const override { return static_cast<int64_t>(Length()); }

    void SetSize(int64_t size);
    void Clear();
    // Replaces the content with all of source, from its start; leaves the position at 0.
    bool LoadFromStream(TStream& source);
    // Replaces the content with count bytes of source from offset (fewer where source ends
    // first), sharing source's memory; leaves the position at 0.
    void Share(const TMemoryStream& source, size_t offset, size_t count);

    // The bytes, read only, without copying shared ones.
    std::span<const uint8_t> View() const { return {Data(), Length()}; }
    uint8_t* Memory();
    const uint8_t* Memory() const { return Data(); }
    // The bytes as a vector: the stream's own, so a stream that shares part of a larger buffer
    // copies its part first.
    const std::vector<uint8_t>& Bytes() const;
    std::vector<uint8_t>& Bytes();
    // Moves the bytes out and leaves the stream empty.
    std::vector<uint8_t> TakeBytes();
    // Replaces the content and sets the position to 0.
    void Assign(std::vector<uint8_t> bytes);
    // Replaces the content with count bytes left uninitialised and sets the position to 0; the
    // caller fills them through the pointer returned (a read straight from a file) before the
    // stream is used otherwise, and may then shorten them with SetSize. No zero fill first.
    uint8_t* AssignUninitialised(size_t count);

private:
    const uint8_t* Data() const { return buffer_ ? buffer_.Data() + begin_ : nullptr; }
    size_t Length() const { return !buffer_ ? 0 : shared_ ? size_ : buffer_->size(); }
    // Gives the stream a buffer of its own that holds exactly its bytes.
    void MakeOwn() const;
    void MarkShared() const;

    // A buffer is written only by a stream that never shared it; once shared it stays as it is
    // and the streams see the windows [begin_, begin_ + size_) of it. A stream of its own sees
    // the whole buffer. An uninitialised (fixed) buffer is seen as a window from the start. Bytes() const may have to take a buffer of its own: hence mutable.
    mutable TSharedBytes buffer_;
    mutable size_t begin_ = 0;
    mutable size_t size_ = 0;  // used while shared_
    mutable bool shared_ = false;
    size_t position_ = 0;
};

enum class TFileMode {
    Read,       // existing file, read only
    ReadWrite,  // existing file, read and write; refused (EACCES) when its mode grants nobody write permission
    Create,     // create or truncate, read and write
    CreateNew,  // create; fails when the name exists (also as a link)
};

// A file over a POSIX descriptor. Small reads are served from a read buffer, so parsing a header
// field by field costs no system call per field.
class TFileStream final : public TStream {
public:
    TFileStream() = default;
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;
    TFileStream(TFileStream&& other) noexcept;
    TFileStream& operator=(TFileStream&& other) noexcept;

    // Opens path (UTF-8 file-system name). On failure returns false and LastError() tells errno.
    bool Open(const std::string& path, TFileMode mode, unsigned permissions = 0644);
    // Takes ownership of an open descriptor, positioned at 0.
    void Adopt(int fd);
    bool IsOpen() const { return fd_ >= 0; }
    // Closes the descriptor; false when closing reported an error (data may be lost).
    bool Close();
    int LastError() const { return lastError_; }
    int Handle() const { return fd_; }

    int64_t Read(void* buffer, int64_t count) override;
    // Reads up to count bytes from offset, leaving the position and the read buffer as they
    // are; the number read (fewer at the end of the file), or -1 on an error.
    int64_t ReadAt(void* buffer, int64_t count, int64_t offset);
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    // The size known to this stream: the file's size when opened, grown by its own writes.
    int64_t Size() const override;
    // Takes the size from the file again, after it was written by other means (copy_file_range).
    bool RefreshSize();

    bool Truncate(int64_t size);
    // Flushes the file's data to the disk.
    bool Sync();

private:
    void DropBuffer();

    int fd_ = -1;
    int lastError_ = 0;
    int64_t position_ = 0;  // logical position
    int64_t size_ = 0;
    std::unique_ptr<uint8_t[]> buffer_;  // bufferSize_ bytes of the file from bufferStart_
    int64_t bufferStart_ = 0;
    int64_t bufferSize_ = 0;
    int64_t fill_ = 0;  // bytes the last refill asked for
};

}  // namespace quavex::toolkit
