// Byte streams used by the tag library: a small interface with an in-memory and a file
// implementation. Reads return the number of bytes read (fewer at the end of the data, -1 on an
// I/O error); writes return the number of bytes written (-1 on an error).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tagwell {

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

// A growable byte buffer with a read/write position.
class TMemoryStream final : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<uint8_t> bytes) : data_(std::move(bytes)) {}

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() const override { return static_cast<int64_t>(data_.size()); }

    void SetSize(int64_t size);
    void Clear() { data_.clear(); position_ = 0; }
    // Replaces the content with all of source, from its start; leaves the position at 0.
    bool LoadFromStream(TStream& source);

    uint8_t* Memory() { return data_.data(); }
    const uint8_t* Memory() const { return data_.data(); }
    const std::vector<uint8_t>& Bytes() const { return data_; }
    std::vector<uint8_t>& Bytes() { return data_; }
    // Replaces the content and sets the position to 0.
    void Assign(std::vector<uint8_t> bytes) { data_ = std::move(bytes); position_ = 0; }

private:
    std::vector<uint8_t> data_;
    size_t position_ = 0;
};

enum class TFileMode {
    Read,       // existing file, read only
    ReadWrite,  // existing file, read and write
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

}  // namespace tagwell
