// SPDX-License-Identifier: LGPL-2.1-or-later
// MPEG audio layers 1 to 3 through libmpg123: gapless (encoder delay and padding removed), float
// output, and with a pre-scan an exact length and sample-accurate seeking, also for VBR files.
#include <mpg123.h>

#include <cstdio>
#include <vector>

#include "AudioBackend.h"
#include "Decoder.h"

namespace audio::detail {
namespace {

struct HandleDeleter {
    void operator()(mpg123_handle* h) const {
        mpg123_close(h);
        mpg123_delete(h);
    }
};
using HandlePtr = std::unique_ptr<mpg123_handle, HandleDeleter>;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// libmpg123 reads a frame header and a frame body with a system call each, on the pre-scan and
// again on decoding; a stream with a large buffer turns those into a few large reads.
class BufferedFile {
public:
    explicit BufferedFile(FileDescriptor fd) : buffer_(new char[kBuffer]) {
        if (!fd) return;
        file_.reset(::fdopen(fd.Get(), "rb"));
        if (file_) fd.Release();  // the stream closes it now
        if (file_ && std::setvbuf(file_.get(), buffer_.get(), _IOFBF, kBuffer) != 0) file_.reset();
    }
    std::FILE* get() const { return file_.get(); }

private:
    static constexpr size_t kBuffer = 1 << 16;
    std::unique_ptr<char[]> buffer_;  // declared first: the stream uses it until it is closed
    std::unique_ptr<std::FILE, FileCloser> file_;
};
using FilePtr = std::unique_ptr<BufferedFile>;

mpg123_ssize_t ReadFile(void* file, void* out, size_t bytes) {
    auto* f = static_cast<std::FILE*>(file);
    const size_t got = std::fread(out, 1, bytes, f);
    return got == 0 && std::ferror(f) ? -1 : static_cast<mpg123_ssize_t>(got);
}

off_t SeekFile(void* file, off_t offset, int whence) {
    auto* f = static_cast<std::FILE*>(file);
    if (fseeko(f, offset, whence) != 0) return -1;
    return ftello(f);
}

class MpegDecoder final : public Decoder {
public:
    MpegDecoder(FilePtr file, HandlePtr handle, uint32_t rate, uint32_t channels)
        : file_(std::move(file)), handle_(std::move(handle)), rate_(rate), channels_(channels) {
        const off_t length = mpg123_length(handle_.get());
        length_ = length < 0 ? -1 : static_cast<int64_t>(length);
    }

    uint32_t Rate() const override { return rate_; }
    uint32_t Channels() const override { return channels_; }
    uint32_t Type() const override { return AUDIO_CTYPE_STREAM_MPEG; }
    uint32_t SourceBits() const override { return 0; }
    int64_t LengthFrames() const override { return length_; }

    int64_t Read(float* out, int64_t frames) override {
        const size_t frameBytes = sizeof(float) * channels_;
        auto* bytes = reinterpret_cast<unsigned char*>(out);
        size_t wanted = static_cast<size_t>(frames) * frameBytes;
        size_t got = 0;
        while (got < wanted && !done_) {
            size_t done = 0;
            const int rc = mpg123_read(handle_.get(), bytes + got, wanted - got, &done);
            got += done;
            if (rc == MPG123_NEW_FORMAT) {
                // A change of format in mid-stream is not followed: the stream ends here.
                long rate = 0;
                int channels = 0, encoding = 0;
                mpg123_getformat(handle_.get(), &rate, &channels, &encoding);
                if (static_cast<uint32_t>(rate) != rate_ || static_cast<uint32_t>(channels) != channels_) done_ = true;
            } else if (rc == MPG123_DONE || (rc != MPG123_OK && done == 0)) {
                done_ = true;
            }
        }
        return static_cast<int64_t>(got / frameBytes);
    }

    bool Seek(int64_t frame) override {
        const off_t result = mpg123_seek(handle_.get(), static_cast<off_t>(frame), SEEK_SET);
        done_ = false;
        return result >= 0;
    }

private:
    FilePtr file_;      // read through handle_, so it outlives it
    HandlePtr handle_;
    uint32_t rate_;
    uint32_t channels_;
    int64_t length_ = -1;
    bool done_ = false;
};

}  // namespace

bool StartsLikeMpeg(const SourceFile& source) {
    std::vector<uint8_t> head;
    if (!source.ReadAt(0, 10, head) || head.size() < 10) return false;
    if (head[0] == 0xFF && (head[1] & 0xE0) == 0xE0) return true;  // a frame header's sync
    if (head[0] != 'I' || head[1] != 'D' || head[2] != '3') return false;
    // Past the tag (its size is syncsafe, plus a footer when flagged): what the tag stands in front of.
    int64_t size = 10 + ((head[6] & 0x7F) << 21 | (head[7] & 0x7F) << 14 | (head[8] & 0x7F) << 7 | (head[9] & 0x7F));
    if (head[5] & 0x10) size += 10;
    std::vector<uint8_t> next;
    if (!source.ReadAt(size, 4, next) || next.size() < 4) return true;
    const std::string container(next.begin(), next.end());
    return container != "RIFF" && container != "FORM" && container != "fLaC" && container != "OggS";
}

std::unique_ptr<Decoder> OpenMpegDecoder(const SourceFile& source, bool prescan) {
    auto file = std::make_unique<BufferedFile>(source.Share());
    if (!file->get()) return nullptr;
    int error = MPG123_OK;
    HandlePtr handle(mpg123_new(nullptr, &error));
    if (!handle) return nullptr;
    mpg123_handle* h = handle.get();
    if (mpg123_replace_reader_handle(h, ReadFile, SeekFile, nullptr) != MPG123_OK) return nullptr;
    mpg123_param(h, MPG123_FLAGS, MPG123_QUIET | MPG123_GAPLESS | MPG123_FORCE_FLOAT, 0.0);
    // A file must show a frame soon: garbage is not searched through for something that looks like one.
    mpg123_param(h, MPG123_RESYNC_LIMIT, 4096, 0.0);
    mpg123_format_none(h);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i) mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    if (mpg123_open_handle(h, file->get()) != MPG123_OK) return nullptr;
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(h, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 || channels <= 0) return nullptr;
    mpg123_format_none(h);
    mpg123_format(h, rate, channels, MPG123_ENC_FLOAT_32);
    if (prescan && mpg123_scan(h) != MPG123_OK) return nullptr;
    return std::make_unique<MpegDecoder>(std::move(file), std::move(handle), static_cast<uint32_t>(rate), static_cast<uint32_t>(channels));
}

}  // namespace audio::detail
