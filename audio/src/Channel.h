// SPDX-License-Identifier: LGPL-2.1-or-later
// One channel: a decoder with a position, a playback state, volume, synchronisations and the
// history of the frames it played last (for spectra of a playing channel).
//
// Playing channels are fed ahead: the engine's feeder thread decodes blocks into a short ring
// (Feed), and the output only takes frames out of it (Pull). Three kinds of threads meet here:
// - the callers and the feeder, serialised by `mutex` (decoding, seeking, synchronisations);
// - the output, which never takes `mutex`; what it shares with the others (the ring's indices,
//   the played position, volume, the history) is guarded by a spin lock held for short, bounded
//   sections only.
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
#include "SpinLock.h"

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

    // Held by callers and the feeder while the decoder, the decode position or the
    // synchronisations are used; recursive so that synchronisation procedures can call back into
    // their own channel. The output never takes it.
    std::recursive_mutex mutex;

    const uint32_t handle;
    const uint32_t flags;
    const bool music;
    const uint32_t rate;
    const uint32_t chans;

    // True on the feeder while it runs this channel's synchronisation procedures.
    bool InOwnSync() const;
    bool DecodeOnly() const { return (flags & AUDIO_STREAM_DECODE) != 0; }
    bool FloatSamples() const { return (flags & AUDIO_SAMPLE_FLOAT) != 0; }
    uint32_t BytesPerFrame() const { return chans * (FloatSamples() ? 4u : 2u); }
    const Decoder& Source() const { return *decoder_; }

    int64_t LengthFrames() const { return decoder_->LengthFrames(); }
    // The decode position of a decoding channel, the played position of a playing one (no lock);
    // inside its own synchronisation procedure the position the procedure runs at.
    int64_t PositionFrames() const { return DecodeOnly() || InOwnSync() ? position_ : played_.load(); }
    // Under mutex. From a synchronisation procedure of this channel (on the feeder), the decoder
    // moves and what is queued still plays: the jump is seamless. Elsewhere what is queued is
    // dropped and playback goes on from frame at once.
    bool SetPositionFrames(int64_t frame);
    bool Ended() const { return ended_; }

    // Decoding (decode-only channels, under mutex): reads up to frames frames from the position
    // on (fewer at the end).
    int64_t Decode(float* out, int64_t frames);

    // Playback control, under mutex. Pause and Stop from a synchronisation procedure of this
    // channel take effect where the feeder is, once what is queued has played.
    std::atomic<uint32_t> state{AUDIO_ACTIVE_STOPPED};
    bool Play(bool restart);
    bool Pause();
    void Stop();

    // Feeder, under mutex: decodes one block into the ring when there is room, running the
    // synchronisations it reaches. False when there was nothing to do.
    bool Feed();

    // Output: takes up to frames played frames (after volume) into out, interleaved; returns the
    // frames taken (fewer when the channel stopped or paused, or its ring ran dry: then starved
    // is set). capture (may be null) sees them. Takes only the spin lock.
    int64_t Pull(float* out, int64_t frames, const CaptureFn* capture, bool& starved);

    // The last frames played (zeros where there are none yet).
    void History(float* out, int64_t frames) const;

    void SetVolume(float percent);
    void SlideVolume(float percent, uint32_t ms);
    float Volume();  // percent, following a slide in progress

    // Under mutex.
    uint32_t AddSync(uint32_t syncHandle, uint32_t type, int64_t frame, SYNCPROC* proc, void* user);
    bool RemoveSync(uint32_t syncHandle);

    // Owned by the output thread alone: clock carry of the no-sound device, resampler state and
    // scratch of a sound output, sized here so that the output never allocates.
    static constexpr int64_t kScratchFrames = 1024;
    double clockCarry = 0;
    double resamplePhase = 0;
    bool resampleStarted = false;
    std::vector<float> resampleLast;
    std::vector<float> scratch;
    int64_t ScratchFrames() const { return static_cast<int64_t>(scratch.size() / chans); }
    // Set when the position jumped: the resampler starts afresh.
    std::atomic<bool> resetResampler{false};

private:
    static constexpr uint32_t kNoChange = 0xFFFFFFFF;  // no state to take
    struct Block {
        std::vector<float> data;
        int64_t start = 0;   // the frame of data[0]
        int64_t count = 0;   // frames in data
        uint32_t after = kNoChange;  // the state the channel takes once the block has played
        int64_t resumeAt = -1;       // with after: the position reported from then on, when moved
    };
    static constexpr int64_t kBlockFrames = 1024;
    static constexpr uint64_t kBlocks = 8;

    int64_t NextSyncFrame() const;
    void RunSyncs(uint32_t type, int64_t frame);
    // Feeding stops; the channel takes state once everything queued so far has played.
    void HaltAfterQueued(uint32_t state);
    void RefeedFor(const SyncEntry& sync);
    float VolumeLocked();
    void RememberLocked(const float* frames, int64_t count);

    std::unique_ptr<Decoder> decoder_;
    // Decode-only channels: frames decoded ahead in large reads (few system calls and decoder
    // calls), not yet delivered.
    static constexpr int64_t kBufferFrames = 8192;
    std::vector<float> buffer_;
    int64_t bufferRead_ = 0, bufferFill_ = 0;
    int64_t position_ = 0;  // decode position (under mutex)
    bool ended_ = false;    // the decoder is exhausted (under mutex)
    bool halted_ = false;   // feeding stopped by a pause or stop from a synchronisation (under mutex)
    uint32_t pendingSync_ = 0;  // a synchronisation to run at the feeding position first (under mutex)
    std::vector<SyncEntry> syncs_;

    // Shared with the output, under fast_.
    mutable SpinLock fast_;
    std::vector<Block> ring_;
    uint64_t read_ = 0, write_ = 0;  // blocks taken, blocks queued
    int64_t readOffset_ = 0;         // frames taken of the block at read_
    uint64_t generation_ = 0;        // changes when the queue is dropped
    uint32_t pendingAfter_ = kNoChange;  // a state to take at the next pull (nothing left queued)
    bool primed_ = false;            // frames arrived since the last start or jump
    std::atomic<int64_t> played_{0};

    static constexpr int64_t kHistoryFrames = 8192;
    std::vector<float> history_;
    int64_t historyWrite_ = 0;  // frames written in total

    float volume_ = 100;
    float slideFrom_ = 100, slideTo_ = 100;
    uint32_t slideMs_ = 0;
    std::chrono::steady_clock::time_point slideStart_;
};

// Wakes the feeder (a channel started or jumped). Defined by the engine.
void WakeFeeder();

}  // namespace audio::detail
