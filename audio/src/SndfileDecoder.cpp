// SPDX-License-Identifier: LGPL-2.1-or-later
// WAV, AIFF, FLAC, Ogg and the other containers of libsndfile (MPEG audio goes to libmpg123).
#include <sndfile.h>

#include <vector>

#include "AudioBackend.h"
#include "Decoder.h"

namespace audio::detail {
namespace {

struct FileDeleter {
    void operator()(SNDFILE* f) const { sf_close(f); }
};
using FilePtr = std::unique_ptr<SNDFILE, FileDeleter>;

uint32_t BitsOf(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8: return 8;
        case SF_FORMAT_PCM_16: return 16;
        case SF_FORMAT_PCM_24: return 24;
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_FLOAT: return 32;
        case SF_FORMAT_DOUBLE: return 64;
        default: return 0;
    }
}

class SndfileDecoder final : public Decoder {
public:
    SndfileDecoder(FileDescriptor fd, FilePtr file, const SF_INFO& info)
        : fd_(std::move(fd)), file_(std::move(file)), info_(info) {}

    uint32_t Rate() const override { return static_cast<uint32_t>(info_.samplerate); }
    uint32_t Channels() const override { return static_cast<uint32_t>(info_.channels); }
    uint32_t Type() const override { return AUDIO_CTYPE_STREAM_SNDFILE; }
    uint32_t SourceBits() const override { return BitsOf(info_.format); }
    // libsndfile gives SF_COUNT_MAX for a stream that does not say its length (a FLAC whose
    // STREAMINFO counts 0 samples, an Ogg file whose last page it cannot find).
    int64_t LengthFrames() const override { return info_.frames == SF_COUNT_MAX ? -1 : info_.frames; }
    int64_t Read(float* out, int64_t frames) override {
        // 16 and 32-bit PCM: libsndfile reads integers straight from the file in one call, where
        // floats go through its small conversion buffer a few kilobytes at a time. The conversion
        // below is the one libsndfile makes (the integer as a float, times an exact power of two),
        // so the values are the same.
        switch (info_.format & SF_FORMAT_SUBMASK) {
            case SF_FORMAT_PCM_16: return ReadScaled(shorts_, sf_readf_short, 1.0f / 32768.0f, out, frames);
            case SF_FORMAT_PCM_32: return ReadScaled(ints_, sf_readf_int, 1.0f / 2147483648.0f, out, frames);
            default: {
                const sf_count_t got = sf_readf_float(file_.get(), out, frames);
                return got < 0 ? 0 : got;
            }
        }
    }
    bool Seek(int64_t frame) override { return sf_seek(file_.get(), frame, SEEK_SET) == frame; }

private:
    template <typename T>
    int64_t ReadScaled(std::vector<T>& buffer, sf_count_t (*read)(SNDFILE*, T*, sf_count_t), float scale, float* out,
                       int64_t frames) {
        const auto chans = static_cast<size_t>(info_.channels);
        if (buffer.size() < static_cast<size_t>(frames) * chans) buffer.resize(static_cast<size_t>(frames) * chans);
        const sf_count_t got = read(file_.get(), buffer.data(), frames);
        if (got <= 0) return 0;
        const size_t count = static_cast<size_t>(got) * chans;
        const T* in = buffer.data();
        for (size_t i = 0; i < count; ++i) out[i] = static_cast<float>(in[i]) * scale;
        return got;
    }

    FileDescriptor fd_;  // read through file_, so it outlives it
    FilePtr file_;
    SF_INFO info_;
    std::vector<short> shorts_;
    std::vector<int> ints_;
};

}  // namespace

std::unique_ptr<Decoder> OpenSndfileDecoder(const SourceFile& source) {
    // MPEG audio is the MPEG decoder's. libsndfile would open it through a libmpg123 handle of its
    // own, which prints the warnings of tag parsing on the terminal (an unknown ID3v2 frame, our
    // own waveform cache frame among them).
    if (StartsLikeMpeg(source)) return nullptr;
    FileDescriptor fd = source.Share();
    if (!fd) return nullptr;
    SF_INFO info{};
    // The descriptor stays ours (closed after sf_close), whether libsndfile takes the file or not.
    FilePtr file(sf_open_fd(fd.Get(), SFM_READ, &info, SF_FALSE));
    if (!file) return nullptr;
    if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG) return nullptr;
    if (info.channels <= 0 || info.samplerate <= 0 || info.frames < 0) return nullptr;
    return std::make_unique<SndfileDecoder>(std::move(fd), std::move(file), info);
}

}  // namespace audio::detail
