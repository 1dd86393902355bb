// One channel: a decoder with a position, a playback state, volume, synchronisations and the
// history of the frames it played last (for spectra of a playing channel).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "AudioBackend.h"
#include "Decoder.h"

namespace audio::detail {

struct SyncEntry {
    uint32_t handle;
    uint32_t type;
    int64_t frame;  // position syncs: the frame before which the procedure runs
    SYNCPROC* proc;
    void* user;
};

using CaptureFn = std::function<void(uint32_t channel, const float* frames, size_t count, uint32_t chans)>;

class Channel {
public:
    Channel(uint32_t handle, std::unique_ptr<Decoder> decoder, uint32_t flags, bool music);

    // Held while the channel is read, mixed or changed; recursive so that synchronisation
    // procedures can call back into their own channel.
    std::recursive_mutex mutex;

    const uint32_t handle;
    const uint32_t flags;
    const bool music;
    const uint32_t rate;
    const uint32_t chans;

    bool DecodeOnly() const { return (flags & AUDIO_STREAM_DECODE) != 0; }
    bool FloatSamples() const { return (flags & AUDIO_SAMPLE_FLOAT) != 0; }
    uint32_t BytesPerFrame() const { return chans * (FloatSamples() ? 4u : 2u); }
    const Decoder& Source() const { return *decoder_; }

    int64_t LengthFrames() const { return decoder_->LengthFrames(); }
    int64_t PositionFrames() const { return position_; }
    bool SetPositionFrames(int64_t frame);
    bool Ended() const { return ended_; }

    // Decoding: reads up to frames frames from the position on (fewer at the end).
    int64_t Decode(float* out, int64_t frames);

    // Playback.
    std::atomic<uint32_t> state{AUDIO_ACTIVE_STOPPED};
    bool Play(bool restart);
    // Renders up to frames frames of playback into out (interleaved, chans channels), running the
    // synchronisations it reaches; returns the frames rendered (fewer when the channel stopped).
    int64_t Render(float* out, int64_t frames, const CaptureFn& capture);
    // The last frames played (zeros where there are none yet).
    void History(float* out, int64_t frames) const;

    void SetVolume(float percent);
    void SlideVolume(float percent, uint32_t ms);
    float Volume();  // percent, following a slide in progress

    uint32_t AddSync(uint32_t syncHandle, uint32_t type, int64_t frame, SYNCPROC* proc, void* user);
    bool RemoveSync(uint32_t syncHandle);

    // Clock carry of the no-sound device, resampler state of a sound output.
    double clockCarry = 0;
    double resamplePhase = 0;
    std::vector<float> resampleLast;

private:
    int64_t NextSyncFrame() const;
    void RunSyncs(uint32_t type, int64_t frame);
    void Remember(const float* frames, int64_t count);

    std::unique_ptr<Decoder> decoder_;
    // Frames decoded ahead in large reads (few system calls and decoder calls), not yet delivered.
    static constexpr int64_t kBufferFrames = 8192;
    std::vector<float> buffer_;
    int64_t bufferRead_ = 0, bufferFill_ = 0;
    int64_t position_ = 0;
    bool ended_ = false;
    std::vector<SyncEntry> syncs_;

    static constexpr int64_t kHistoryFrames = 8192;
    std::vector<float> history_;
    int64_t historyWrite_ = 0;  // frames written in total

    float volume_ = 100;
    float slideFrom_ = 100, slideTo_ = 100;
    uint32_t slideMs_ = 0;
    std::chrono::steady_clock::time_point slideStart_;
};

}  // namespace audio::detail
