// SPDX-License-Identifier: LGPL-2.1-or-later
#include "Channel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace audio::detail {

namespace {
// The channel whose synchronisation procedures this thread is running (the feeder's).
thread_local const Channel* syncingChannel = nullptr;

// Source frames a sound output may ask for in one go: 256 output frames at up to 48 times the
// output's rate (384 kHz channels on an 8 kHz device), plus the interpolation's neighbours.
int64_t ScratchFramesFor(uint32_t rate) {
    const auto step = static_cast<int64_t>(std::ceil(rate / 8000.0));
    return std::max<int64_t>(Channel::kScratchFrames, 256 * std::max<int64_t>(step, 1) + 2);
}
}  // namespace

Channel::Channel(uint32_t handle_, std::unique_ptr<Decoder> decoder, uint32_t flags_, bool music_)
    : handle(handle_),
      flags(flags_),
      music(music_),
      rate(decoder->Rate()),
      chans(decoder->Channels()),
      decoder_(std::move(decoder)) {
    if (DecodeOnly()) return;
    resampleLast.assign(chans, 0.0f);
    scratch.assign(static_cast<size_t>(ScratchFramesFor(rate)) * chans, 0.0f);
    ring_.resize(kBlocks);
    for (Block& block : ring_) block.data.assign(static_cast<size_t>(kBlockFrames) * chans, 0.0f);
    history_.assign(static_cast<size_t>(kHistoryFrames) * chans, 0.0f);
}

bool Channel::InOwnSync() const { return syncingChannel == this; }

bool Channel::SetPositionFrames(int64_t frame) {
    const int64_t length = LengthFrames();
    if (frame < 0 || (length >= 0 && frame > length)) return false;
    if (!decoder_->Seek(frame)) return false;
    position_ = frame;
    bufferRead_ = bufferFill_ = 0;
    ended_ = false;
    halted_ = false;
    pendingSync_ = 0;
    if (DecodeOnly()) return true;
    if (InOwnSync()) {
        // A pause or stop made earlier in this procedure takes effect when the output gets
        // there; from then on the channel reports the position it resumes from.
        std::lock_guard lock(fast_);
        if (write_ > read_ && ring_[(write_ - 1) % kBlocks].after != kNoChange)
            ring_[(write_ - 1) % kBlocks].resumeAt = frame;
        else if (pendingAfter_ != kNoChange)
            played_ = frame;
        return true;
    }
    {
        std::lock_guard lock(fast_);
        read_ = write_;
        readOffset_ = 0;
        pendingAfter_ = kNoChange;
        ++generation_;
        primed_ = false;
        played_ = frame;
    }
    resetResampler = true;
    if (state == AUDIO_ACTIVE_PLAYING) WakeFeeder();
    return true;
}

int64_t Channel::Decode(float* out, int64_t frames) {
    int64_t got = 0;
    while (got < frames && !ended_) {
        if (bufferRead_ == bufferFill_) {
            buffer_.resize(static_cast<size_t>(kBufferFrames) * chans);
            bufferRead_ = 0;
            bufferFill_ = std::max<int64_t>(decoder_->Read(buffer_.data(), kBufferFrames), 0);
            if (bufferFill_ == 0) {
                ended_ = true;
                break;
            }
        }
        const int64_t n = std::min(frames - got, bufferFill_ - bufferRead_);
        std::copy_n(buffer_.begin() + bufferRead_ * chans, n * chans, out + got * chans);
        bufferRead_ += n;
        got += n;
    }
    position_ += got;
    return got;
}

bool Channel::Play(bool restart) {
    bool rewind = restart;
    if (!rewind && ended_) {
        // Played to the end (nothing queued is left): starts again from the beginning.
        std::lock_guard lock(fast_);
        rewind = read_ == write_;
    }
    if (rewind && !SetPositionFrames(0)) return false;
    halted_ = false;
    {
        std::lock_guard lock(fast_);
        pendingAfter_ = kNoChange;
        primed_ = false;
    }
    state = AUDIO_ACTIVE_PLAYING;
    WakeFeeder();
    return true;
}

bool Channel::Pause() {
    if (state != AUDIO_ACTIVE_PLAYING) return false;
    if (InOwnSync()) {
        HaltAfterQueued(AUDIO_ACTIVE_PAUSED);
        return true;
    }
    uint32_t playing = AUDIO_ACTIVE_PLAYING;
    return state.compare_exchange_strong(playing, AUDIO_ACTIVE_PAUSED);
}

void Channel::Stop() {
    if (InOwnSync() && state == AUDIO_ACTIVE_PLAYING) {
        HaltAfterQueued(AUDIO_ACTIVE_STOPPED);
        return;
    }
    state = AUDIO_ACTIVE_STOPPED;
}

void Channel::HaltAfterQueued(uint32_t after) {
    halted_ = true;
    std::lock_guard lock(fast_);
    if (write_ > read_)
        ring_[(write_ - 1) % kBlocks].after = after;
    else
        pendingAfter_ = after;
}

int64_t Channel::NextSyncFrame() const {
    int64_t next = std::numeric_limits<int64_t>::max();
    for (const SyncEntry& s : syncs_)
        if (s.type == AUDIO_SYNC_POS && s.frame > position_) next = std::min(next, s.frame);
    return next;
}

void Channel::RunSyncs(uint32_t type, int64_t frame) {
    std::vector<SyncEntry> due;
    for (const SyncEntry& s : syncs_)
        if (s.type == type && (type != AUDIO_SYNC_POS || s.frame == frame)) due.push_back(s);
    const Channel* outer = syncingChannel;
    syncingChannel = this;
    for (const SyncEntry& s : due) {
        // A procedure may have removed a later one.
        const bool present = std::any_of(syncs_.begin(), syncs_.end(), [&](const SyncEntry& e) { return e.handle == s.handle; });
        if (present && s.proc) s.proc(s.handle, handle, 0, s.user);
    }
    syncingChannel = outer;
}

bool Channel::Feed() {
    if (DecodeOnly() || state != AUDIO_ACTIVE_PLAYING) return false;
    if (pendingSync_ != 0) {
        // A synchronisation set at the feeding position after the queue was cut there.
        const auto it = std::find_if(syncs_.begin(), syncs_.end(), [&](const SyncEntry& e) { return e.handle == pendingSync_; });
        pendingSync_ = 0;
        if (it != syncs_.end() && it->frame == position_) {
            const SyncEntry sync = *it;
            const Channel* outer = syncingChannel;
            syncingChannel = this;
            sync.proc(sync.handle, handle, 0, sync.user);
            syncingChannel = outer;
            return true;
        }
    }
    if (ended_ || halted_) return false;
    Block* block = nullptr;
    {
        std::lock_guard lock(fast_);
        if (write_ - read_ >= kBlocks) return false;
        block = &ring_[write_ % kBlocks];
    }
    // The slot is outside the queue: nobody else touches it until it is published. Blocks end at
    // the next position synchronisation, which runs as soon as the block before it is queued.
    const int64_t next = NextSyncFrame();
    const int64_t want = std::min<int64_t>(kBlockFrames, next - position_);
    int64_t got = 0;
    while (got < want) {
        const int64_t n = decoder_->Read(block->data.data() + got * chans, want - got);
        if (n <= 0) break;
        got += n;
    }
    if (got == 0) {
        ended_ = true;
        RunSyncs(AUDIO_SYNC_END, position_);
        // Unless a procedure moved it, the channel stops once the rest has played.
        if (ended_ && !halted_) HaltAfterQueued(AUDIO_ACTIVE_STOPPED);
        return true;
    }
    block->start = position_;
    block->count = got;
    block->after = kNoChange;
    block->resumeAt = -1;
    position_ += got;
    {
        std::lock_guard lock(fast_);
        ++write_;
    }
    if (position_ == next) RunSyncs(AUDIO_SYNC_POS, next);
    return true;
}

int64_t Channel::Pull(float* out, int64_t frames, const CaptureFn* capture, bool& starved) {
    int64_t got = 0;
    uint32_t after = kNoChange;
    int64_t resumeAt = -1;
    uint64_t generation = 0;
    {
        std::lock_guard lock(fast_);
        if (pendingAfter_ != kNoChange) {
            uint32_t playing = AUDIO_ACTIVE_PLAYING;
            state.compare_exchange_strong(playing, pendingAfter_);
            pendingAfter_ = kNoChange;
            return 0;
        }
        if (state != AUDIO_ACTIVE_PLAYING) return 0;
        generation = generation_;
        while (got < frames) {
            if (read_ == write_) {
                if (primed_) starved = true;
                break;
            }
            Block& block = ring_[read_ % kBlocks];
            const int64_t n = std::min(frames - got, block.count - readOffset_);
            std::copy_n(block.data.begin() + readOffset_ * chans, n * chans, out + got * chans);
            readOffset_ += n;
            got += n;
            played_ = block.start + readOffset_;
            if (readOffset_ == block.count) {
                after = block.after;
                resumeAt = block.resumeAt;
                ++read_;
                readOffset_ = 0;
                if (after != kNoChange) break;
            }
        }
        if (got > 0) primed_ = true;
        const float gain = VolumeLocked() / 100.0f;
        if (gain != 1.0f)
            for (int64_t i = 0; i < got * chans; ++i) out[i] *= gain;
        RememberLocked(out, got);
    }
    if (capture && *capture && got > 0) (*capture)(handle, out, static_cast<size_t>(got), chans);
    // The state changes once the frames before it have been handed on.
    if (after != kNoChange) {
        std::lock_guard lock(fast_);
        uint32_t playing = AUDIO_ACTIVE_PLAYING;
        if (generation == generation_ && state.compare_exchange_strong(playing, after) && resumeAt >= 0)
            played_ = resumeAt;
    }
    return got;
}

void Channel::RememberLocked(const float* frames, int64_t count) {
    if (count > kHistoryFrames) {
        frames += (count - kHistoryFrames) * chans;
        historyWrite_ += count - kHistoryFrames;
        count = kHistoryFrames;
    }
    while (count > 0) {
        const int64_t slot = historyWrite_ % kHistoryFrames;
        const int64_t n = std::min(count, kHistoryFrames - slot);
        std::copy_n(frames, n * chans, history_.begin() + slot * chans);
        frames += n * chans;
        historyWrite_ += n;
        count -= n;
    }
}

void Channel::History(float* out, int64_t frames) const {
    if (DecodeOnly()) {
        std::fill_n(out, frames * chans, 0.0f);
        return;
    }
    std::lock_guard lock(fast_);
    const int64_t available = std::min(historyWrite_, kHistoryFrames);
    for (int64_t i = 0; i < frames; ++i) {
        const int64_t back = frames - i;  // frames before the newest one + 1
        if (back > available) {
            std::fill_n(out + i * chans, chans, 0.0f);
            continue;
        }
        const int64_t slot = (historyWrite_ - back) % kHistoryFrames;
        std::copy_n(history_.begin() + slot * chans, chans, out + i * chans);
    }
}

void Channel::SetVolume(float percent) {
    std::lock_guard lock(fast_);
    volume_ = std::clamp(percent, 0.0f, 1000.0f);
    slideMs_ = 0;
}

void Channel::SlideVolume(float percent, uint32_t ms) {
    if (ms == 0) {
        SetVolume(percent);
        return;
    }
    std::lock_guard lock(fast_);
    slideFrom_ = VolumeLocked();
    slideTo_ = std::clamp(percent, 0.0f, 1000.0f);
    slideStart_ = std::chrono::steady_clock::now();
    slideMs_ = ms;
}

float Channel::Volume() {
    std::lock_guard lock(fast_);
    return VolumeLocked();
}

float Channel::VolumeLocked() {
    if (slideMs_ == 0) return volume_;
    const double elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - slideStart_).count();
    if (elapsed >= slideMs_) {
        volume_ = slideTo_;
        slideMs_ = 0;
        return volume_;
    }
    volume_ = static_cast<float>(slideFrom_ + (slideTo_ - slideFrom_) * (elapsed / slideMs_));
    return volume_;
}

uint32_t Channel::AddSync(uint32_t syncHandle, uint32_t type, int64_t frame, SYNCPROC* proc, void* user) {
    syncs_.push_back({syncHandle, type, frame, proc, user});
    if (type == AUDIO_SYNC_POS && !DecodeOnly() && !InOwnSync()) RefeedFor(syncs_.back());
    return syncHandle;
}

// A position synchronisation set on a playing channel may fall into what the feeder has already
// queued: the queue is cut at its position and feeding goes on from there, so that it runs before
// that frame is played. Not when a synchronisation already ran in the part that would be dropped
// (it would run twice); then this one first runs the next time playback reaches its position.
void Channel::RefeedFor(const SyncEntry& sync) {
    const int64_t frame = sync.frame;
    {
        std::lock_guard lock(fast_);
        uint64_t cut = write_;
        for (uint64_t i = read_; i < write_ && cut == write_; ++i) {
            const Block& b = ring_[i % kBlocks];
            const int64_t from = b.start + (i == read_ ? readOffset_ : 0), end = b.start + b.count;
            // At a block's end only when nothing (no jump) follows it.
            if (frame > from && (frame < end || (frame == end && i + 1 == write_ && frame == position_))) cut = i;
        }
        if (cut == write_) return;
        for (uint64_t i = cut; i < write_; ++i) {
            const Block& b = ring_[i % kBlocks];
            for (const SyncEntry& s : syncs_) {
                const int64_t low = i == cut ? frame : b.start;
                if (s.handle != sync.handle && s.type == AUDIO_SYNC_POS && s.frame > low && s.frame <= b.start + b.count)
                    return;
            }
        }
        Block& b = ring_[cut % kBlocks];
        b.count = frame - b.start;
        b.after = kNoChange;
        write_ = cut + 1;
        pendingAfter_ = kNoChange;
    }
    // The feeder is not running (the caller holds the channel's lock): the decoder moves to the
    // cut, and the new synchronisation runs there before anything past it is queued.
    const bool moved = decoder_->Seek(frame);
    position_ = moved ? frame : position_;
    ended_ = false;
    halted_ = false;
    if (moved) pendingSync_ = sync.handle;
    if (state == AUDIO_ACTIVE_PLAYING) WakeFeeder();
}

bool Channel::RemoveSync(uint32_t syncHandle) {
    const auto it = std::find_if(syncs_.begin(), syncs_.end(), [&](const SyncEntry& s) { return s.handle == syncHandle; });
    if (it == syncs_.end()) return false;
    syncs_.erase(it);
    return true;
}

}  // namespace audio::detail
