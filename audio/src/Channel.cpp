#include "Channel.h"

#include <algorithm>
#include <limits>

namespace audio::detail {

Channel::Channel(uint32_t handle_, std::unique_ptr<Decoder> decoder, uint32_t flags_, bool music_)
    : handle(handle_),
      flags(flags_),
      music(music_),
      rate(decoder->Rate()),
      chans(decoder->Channels()),
      decoder_(std::move(decoder)),
      history_(static_cast<size_t>(kHistoryFrames) * chans) {}

bool Channel::SetPositionFrames(int64_t frame) {
    const int64_t length = LengthFrames();
    if (frame < 0 || (length >= 0 && frame > length)) return false;
    if (!decoder_->Seek(frame)) return false;
    position_ = frame;
    bufferRead_ = bufferFill_ = 0;
    ended_ = false;
    resamplePhase = 0;
    resampleLast.clear();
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
    if (restart || ended_) {
        if (!SetPositionFrames(0)) return false;
    }
    clockCarry = 0;
    state = AUDIO_ACTIVE_PLAYING;
    return true;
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
    for (const SyncEntry& s : due) {
        // A procedure may have removed a later one.
        const bool present = std::any_of(syncs_.begin(), syncs_.end(), [&](const SyncEntry& e) { return e.handle == s.handle; });
        if (present && s.proc) s.proc(s.handle, handle, 0, s.user);
    }
}

void Channel::Remember(const float* frames, int64_t count) {
    for (int64_t i = 0; i < count; ++i) {
        const int64_t slot = (historyWrite_ + i) % kHistoryFrames;
        std::copy_n(frames + i * chans, chans, history_.begin() + slot * chans);
    }
    historyWrite_ += count;
}

void Channel::History(float* out, int64_t frames) const {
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

int64_t Channel::Render(float* out, int64_t frames, const CaptureFn& capture) {
    int64_t filled = 0;
    while (filled < frames && state == AUDIO_ACTIVE_PLAYING) {
        int64_t chunk = frames - filled;
        const int64_t next = NextSyncFrame();
        if (next - position_ < chunk) chunk = next - position_;
        float* dest = out + filled * chans;
        const int64_t got = Decode(dest, chunk);
        const float gain = Volume() / 100.0f;
        if (gain != 1.0f)
            for (int64_t i = 0; i < got * chans; ++i) dest[i] *= gain;
        Remember(dest, got);
        if (capture && got > 0) capture(handle, dest, static_cast<size_t>(got), chans);
        filled += got;
        if (got < chunk) {
            state = AUDIO_ACTIVE_STOPPED;
            RunSyncs(AUDIO_SYNC_END, position_);
        } else if (position_ == next) {
            RunSyncs(AUDIO_SYNC_POS, next);
        }
    }
    return filled;
}

void Channel::SetVolume(float percent) {
    volume_ = std::clamp(percent, 0.0f, 1000.0f);
    slideMs_ = 0;
}

void Channel::SlideVolume(float percent, uint32_t ms) {
    slideFrom_ = Volume();
    slideTo_ = std::clamp(percent, 0.0f, 1000.0f);
    slideStart_ = std::chrono::steady_clock::now();
    slideMs_ = ms;
    if (ms == 0) SetVolume(percent);
}

float Channel::Volume() {
    if (slideMs_ == 0) return volume_;
    const double elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - slideStart_).count();
    if (elapsed >= slideMs_) {
        SetVolume(slideTo_);
        return volume_;
    }
    volume_ = static_cast<float>(slideFrom_ + (slideTo_ - slideFrom_) * (elapsed / slideMs_));
    return volume_;
}

uint32_t Channel::AddSync(uint32_t syncHandle, uint32_t type, int64_t frame, SYNCPROC* proc, void* user) {
    syncs_.push_back({syncHandle, type, frame, proc, user});
    return syncHandle;
}

bool Channel::RemoveSync(uint32_t syncHandle) {
    const auto it = std::find_if(syncs_.begin(), syncs_.end(), [&](const SyncEntry& s) { return s.handle == syncHandle; });
    if (it == syncs_.end()) return false;
    syncs_.erase(it);
    return true;
}

}  // namespace audio::detail
