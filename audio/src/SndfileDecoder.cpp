// WAV, AIFF, FLAC, Ogg and the other containers of libsndfile (MPEG audio goes to libmpg123).
#include <sndfile.h>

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
    SndfileDecoder(FilePtr file, const SF_INFO& info) : file_(std::move(file)), info_(info) {}

    uint32_t Rate() const override { return static_cast<uint32_t>(info_.samplerate); }
    uint32_t Channels() const override { return static_cast<uint32_t>(info_.channels); }
    uint32_t Type() const override { return AUDIO_CTYPE_STREAM_SNDFILE; }
    uint32_t SourceBits() const override { return BitsOf(info_.format); }
    int64_t LengthFrames() const override { return info_.frames; }
    int64_t Read(float* out, int64_t frames) override {
        const sf_count_t got = sf_readf_float(file_.get(), out, frames);
        return got < 0 ? 0 : got;
    }
    bool Seek(int64_t frame) override { return sf_seek(file_.get(), frame, SEEK_SET) == frame; }

private:
    FilePtr file_;
    SF_INFO info_;
};

}  // namespace

std::unique_ptr<Decoder> OpenSndfileDecoder(const std::string& path) {
    SF_INFO info{};
    FilePtr file(sf_open(path.c_str(), SFM_READ, &info));
    if (!file) return nullptr;
    if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG) return nullptr;
    if (info.channels <= 0 || info.samplerate <= 0 || info.frames < 0) return nullptr;
    return std::make_unique<SndfileDecoder>(std::move(file), info);
}

}  // namespace audio::detail
