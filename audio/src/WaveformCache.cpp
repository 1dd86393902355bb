// SPDX-License-Identifier: LGPL-2.1-or-later
// The waveform cache of a stream: two bytes per block of 512 sample frames, from spectra; for
// short streams one pair of bytes per sample frame, from the samples themselves.
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <optional>
#include <thread>
#include <utility>

#include "AudioBackend.h"
#include "Spectrum.h"

namespace audio {

namespace {

constexpr uint32_t kMusicDecoderFlags = AUDIO_UNICODE | AUDIO_STREAM_DECODE | AUDIO_MUSIC_STOPBACK | AUDIO_STREAM_PRESCAN;
constexpr uint32_t kStreamDecoderFlags = AUDIO_UNICODE | AUDIO_STREAM_DECODE | AUDIO_STREAM_PRESCAN;
constexpr uint32_t kFloatBlockRequest = AUDIO_DATA_FLOAT | 1024;  // 256 floats
constexpr size_t kFloatBlockValues = 256;
constexpr uint32_t kShortStreamBytesPerChannel = 128000;
constexpr uint32_t kBlockFrames = 512;  // a point of a long stream

// The stream length a cache is planned for: longer streams count as just under 2 GiB (the cache's
// positions are 32-bit).
int64_t CappedLength(int64_t streamBytes) { return streamBytes > 0x7FFFFFFF ? 0x7FFFFFFE : streamBytes; }

// The length in bytes of a stream whose decoder does not know it (a FLAC whose header counts no
// samples, some Ogg files): the stream is decoded to its end, or to the cap, and rewound. -1 when
// it cannot be rewound, or the decoding was cancelled. progress gets 0 now and then meanwhile, so
// that a caller on a window's thread can handle its events (and cancel).
int64_t DecodedLength(uint32_t handle, const std::function<void(int percent)>& progress,
                      const std::atomic<bool>* cancel) {
    constexpr size_t kValues = 16384;
    std::vector<float> scratch(kValues);
    int64_t position = 0;
    for (unsigned chunk = 1; position <= 0x7FFFFFFE && !(cancel && cancel->load()); ++chunk) {
        if (ChannelGetData(handle, scratch.data(), AUDIO_DATA_FLOAT | (kValues * sizeof(float))) <= 0) break;
        if (progress && chunk % 8 == 0) progress(0);
        position = ChannelGetPosition(handle, AUDIO_POS_BYTE);
        if (position < 0) return -1;
    }
    if (cancel && cancel->load()) return -1;
    return ChannelSetPosition(handle, 0, AUDIO_POS_BYTE) ? position : -1;
}

// The stream length a cache is planned for: the decoder's, else the decoded one.
int64_t StreamLength(uint32_t handle, uint32_t chans, const std::function<void(int percent)>& progress,
                     const std::atomic<bool>* cancel) {
    const int64_t bytes = ChannelGetLength(handle, AUDIO_POS_BYTE);
    if (bytes >= 0 || chans == 0) return bytes;
    return DecodedLength(handle, progress, cancel);
}

uint8_t SpectrumByte(float sum) { return static_cast<uint8_t>(std::min(sum * 16.0f, 255.0f)); }

// A raw sample as a cache byte: |v| x 100, capped at 255.
uint8_t SampleByte(float v) { return static_cast<uint8_t>(std::min(std::fabs(v) * 100.0f, 255.0f)); }

// The decoding channel of one computation. An owned channel is freed exactly once, by the free
// function of its own kind (music or stream): the other one would fail and leave its error code
// behind for the caller.
class DecodingChannel {
public:
    // Opens fileName as tracker music, else as a stream; empty when neither decodes it.
    static DecodingChannel Open(const std::u16string& fileName) {
        if (const uint32_t music = MusicLoad(false, fileName.c_str(), 0, 0, kMusicDecoderFlags, 0))
            return DecodingChannel(music, true, true);
        return DecodingChannel(StreamCreateFile(false, fileName.c_str(), 0, 0, kStreamDecoderFlags), false, true);
    }
    // A channel the caller made; owned (freed at the end) when release is set.
    static DecodingChannel Supplied(uint32_t handle, bool release) {
        AudioChannelInfo info;
        const bool music = ChannelGetInfo(handle, &info) && info.ctype == AUDIO_CTYPE_MUSIC;
        return DecodingChannel(handle, music, release);
    }

    DecodingChannel(DecodingChannel&& other) noexcept
        : handle_(std::exchange(other.handle_, 0)), music_(other.music_), owned_(other.owned_) {}
    DecodingChannel& operator=(DecodingChannel&&) = delete;
    DecodingChannel(const DecodingChannel&) = delete;
    DecodingChannel& operator=(const DecodingChannel&) = delete;
    ~DecodingChannel() { Release(); }

    uint32_t Handle() const { return handle_; }
    explicit operator bool() const { return handle_ != 0; }

    // Frees an owned channel (once); a channel the caller keeps is only let go of.
    void Release() {
        const uint32_t handle = std::exchange(handle_, 0);
        if (handle == 0 || !owned_) return;
        if (music_) MusicFree(handle);
        else StreamFree(handle);
    }

private:
    DecodingChannel(uint32_t handle, bool music, bool owned) : handle_(handle), music_(music), owned_(owned) {}

    uint32_t handle_;
    bool music_;
    bool owned_;
};

// How the cache of a stream is made: its size in bytes, and whether the points come from the
// samples (short streams) or from spectra.
struct CacheLayout {
    size_t bytes = 0;
    bool fromSamples = false;
};

CacheLayout PlanCache(int64_t streamBytes, uint32_t chans) {
    CacheLayout layout;
    layout.fromSamples = chans > 0 && streamBytes < static_cast<int64_t>(chans * kShortStreamBytesPerChannel);
    if (chans == 0 || streamBytes <= 0) return layout;
    if (layout.fromSamples) {
        layout.bytes = static_cast<size_t>(streamBytes) + 10;
    } else {
        // Two bytes per 512-frame block of 16-bit samples, rounded up to whole points.
        layout.bytes = static_cast<size_t>(static_cast<float>(streamBytes) / 256.0f / 2.0f);
        if (layout.bytes % 2 == 1) ++layout.bytes;
    }
    return layout;
}

// The bytes the filling loops write for a stream of streamBytes (16-bit samples) into a cache
// planned as layout: a point per sample frame for short streams, per 512-frame block (the last one
// completed with silence) otherwise, never more than the cache holds.
size_t FilledBytes(const CacheLayout& layout, int64_t streamBytes, uint32_t chans) {
    if (layout.bytes == 0) return 0;
    const auto frames = static_cast<size_t>(streamBytes) / (size_t{chans} * 2);
    const size_t points = layout.fromSamples ? frames : (frames + 511) / 512;
    // The sample loop stops short of the cache's last byte, the spectrum loop at its end.
    const size_t room = layout.fromSamples ? (layout.bytes - 1) & ~size_t{1} : layout.bytes;
    return std::min(2 * points, room);
}

// Sleeping on a word until another thread changes it, on the futex directly: std::atomic's wait
// first yields the processor a dozen times, and on a loaded machine every yield hands it to
// another process for a whole time slice.
void SleepWhile(std::atomic<uint32_t>& word, uint32_t seen) {
    static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free);
    ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
}
void WakeOne(std::atomic<uint32_t>& word) {
    ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

// The state the two filling loops share: where the next byte goes, progress and cancellation.
class CacheFill {
public:
    CacheFill(uint32_t decoder, int64_t streamBytes, TID3v2SampleCache& cache,
              const std::function<void(int percent)>& progress, const std::atomic<bool>* cancel)
        : decoder_(decoder), streamBytes_(streamBytes), cache_(cache), progress_(progress), cancel_(cancel) {}

    // One point per sample frame: the first channel's sample and the second's (the first again
    // for mono), until the stream ends or the cache is full.
    void FromSamples(uint32_t chans) {
        const size_t secondChannel = chans > 1 ? 1 : 0;
        std::vector<float> samples(kFloatBlockValues);
        while (Decoding()) {
            const int64_t gotBytes = ChannelGetData(decoder_, samples.data(), kFloatBlockRequest);
            if (gotBytes <= 0) break;
            const size_t values = static_cast<size_t>(gotBytes) / sizeof(float);
            for (size_t frame = 0; frame + chans <= values; frame += chans) {
                if (written_ + 1 >= cache_.size()) return;  // full
                cache_[written_++] = SampleByte(samples[frame]);
                cache_[written_++] = SampleByte(samples[frame + secondChannel]);
                ReportProgress();
            }
            if (Cancelled()) return;
        }
    }

    // One point per 512-frame block, from its spectrum: per channel for mono and stereo, mixed
    // for more channels. This thread decodes; a second one transforms the blocks, handed over
    // through a short ring, so that the time taken is the decoding's.
    void FromSpectra(uint32_t chans) {
        BlockRing ring(chans);
        // At most one block for each point the cache holds, and no more than the planned length
        // needs: a stream longer than the cap (hours of a tracker module that loops at its
        // slowest tempo) is decoded only as far as its cache reaches.
        const auto plannedFrames = static_cast<size_t>(streamBytes_) / (size_t{chans} * 2);
        const size_t maxBlocks = std::min(cache_.size() / 2, (plannedFrames + kBlockFrames - 1) / kBlockFrames);
        std::exception_ptr failure;
        std::thread transformer([&] {
            try {
                Transform(ring, chans);
            } catch (...) {
                failure = std::current_exception();
                ring.Abandon();
            }
        });
        // Also when a progress handler throws: the transformer ends before the ring goes.
        struct Joiner {
            BlockRing& ring;
            std::thread& thread;
            ~Joiner() {
                ring.Close();
                if (thread.joinable()) thread.join();
            }
        } joiner{ring, transformer};
        size_t blocks = 0;
        while (Decoding() && blocks < maxBlocks) {
            float* frames = ring.Reserve();
            if (!frames) break;  // the transformer failed
            // Float samples whatever the channel's format: the frames a spectrum request takes.
            const int64_t gotBytes = ChannelGetData(decoder_, frames, AUDIO_DATA_FLOAT | (kBlockFrames * chans * 4));
            if (gotBytes <= 0) break;
            // A short last block is completed with silence.
            std::fill(frames + gotBytes / sizeof(float), frames + size_t{kBlockFrames} * chans, 0.0f);
            ring.Publish();
            ++blocks;
            if (2 * blocks % 256 == 0) ReportProgress(2 * blocks);
            if (blocks < maxBlocks && Cancelled()) break;
        }
        ring.Close();
        transformer.join();
        if (failure) std::rethrow_exception(failure);
    }
    size_t Written() const { return written_; }
    bool WasCancelled() const { return cancelled_; }

private:
    // Decoded blocks on their way from the decoding thread to the transforming one: slots of one
    // block each, taken in turn. The decoder fills a slot and publishes it with one atomic store;
    // the transformer takes what is published and releases it the same way: no lock is taken a
    // block. Each side sleeps only for a large part of the ring: the transformer until wakeAt_
    // blocks are ready (or the decoding ended), the decoder, when the ring is full, until wakeAt_
    // slots are free again; so for three minutes of stereo the two wake each other about 500
    // times, not 15,500 (once a block) (every wake-up is a system call and a switch of threads, which cost
    // more CPU time than the transforms themselves). A side about to sleep says so first and
    // checks again; the other wakes it only when it said so.
    class BlockRing {
    public:
        explicit BlockRing(uint32_t chans)
            : blockValues_(size_t{kBlockFrames} * chans),
              slots_(std::max<size_t>(kRingValues / blockValues_, 4)),
              wakeAt_(slots_ / 2),
              data_(slots_ * blockValues_) {}

        // Decoder: the next free slot, after waiting for one; null once the transformer gave up.
        float* Reserve() {
            const size_t published = published_.load(std::memory_order_relaxed);
            Await(decoderSleeps_, decoderWake_,
                  [&] { return published - taken_.load() <= slots_ - wakeAt_ || abandoned_.load(); },
                  [&] { return published - taken_.load(std::memory_order_acquire) < slots_ || abandoned_.load(); });
            return abandoned_.load() ? nullptr : &data_[(published % slots_) * blockValues_];
        }
        void Publish() {
            const size_t published = published_.load(std::memory_order_relaxed) + 1;
            published_.store(published);  // sequentially consistent: ordered before the look at the sleeper
            if (published - taken_.load() >= wakeAt_) Wake(transformerSleeps_, transformerWake_);
        }
        // Decoder: no more blocks.
        void Close() {
            closed_.store(true);
            Wake(transformerSleeps_, transformerWake_);
        }

        // Transformer: the blocks ready (first slot and count, all in one pass of the ring
        // without wrapping), after waiting for enough of them; 0 at the end.
        size_t Take(const float*& first) {
            const size_t taken = taken_.load(std::memory_order_relaxed);
            Await(transformerSleeps_, transformerWake_,
                  [&] { return published_.load() - taken >= wakeAt_ || closed_.load(); },
                  [&] { return published_.load() - taken >= wakeAt_ || closed_.load(); });
            const size_t ready = published_.load(std::memory_order_acquire) - taken;
            const size_t slot = taken % slots_;
            const size_t count = std::min(ready, slots_ - slot);
            first = &data_[slot * blockValues_];
            return count;
        }
        void Release(size_t count) {
            const size_t taken = taken_.load(std::memory_order_relaxed) + count;
            taken_.store(taken);
            if (published_.load() - taken <= slots_ - wakeAt_) Wake(decoderSleeps_, decoderWake_);
        }
        // Transformer: it failed; the decoder stops.
        void Abandon() {
            abandoned_.store(true);
            Wake(decoderSleeps_, decoderWake_);
        }

        size_t BlockValues() const { return blockValues_; }

    private:
        // 256 KB of samples: 64 blocks of stereo, 128 of mono. A larger ring wakes less often but
        // costs more CPU time, its blocks no longer in the cache when they are transformed.
        static constexpr size_t kRingValues = size_t{1} << 16;

        // Returns at once when proceed() holds (this side can go on); otherwise sleeps until go()
        // holds (the other side, having made it hold, sees sleeps set and bumps wake).
        template <typename Go, typename Proceed>
        static void Await(std::atomic<bool>& sleeps, std::atomic<uint32_t>& wake, Go go, Proceed proceed) {
            if (proceed()) return;
            for (;;) {
                const uint32_t seen = wake.load();
                sleeps.store(true);
                if (go()) break;
                SleepWhile(wake, seen);
                if (go()) break;
            }
            sleeps.store(false);
        }
        static void Wake(std::atomic<bool>& sleeps, std::atomic<uint32_t>& wake) {
            if (!sleeps.load()) return;
            wake.fetch_add(1);
            WakeOne(wake);
        }

        const size_t blockValues_;
        const size_t slots_;
        const size_t wakeAt_;  // the blocks ready, or slots free, that wake the side waiting for them
        std::vector<float> data_;  // each slot is touched by one side at a time, as the counts say
        std::atomic<size_t> published_{0}, taken_{0};
        std::atomic<bool> closed_{false}, abandoned_{false};
        std::atomic<bool> decoderSleeps_{false}, transformerSleeps_{false};
        std::atomic<uint32_t> decoderWake_{0}, transformerWake_{0};
    };

    // The transforming thread: a point (two bytes) per block, in the order decoded.
    void Transform(BlockRing& ring, uint32_t chans) {
        detail::Spectrum spectrum(kBlockFrames);
        // A mixed spectrum of more than two channels: the first sum takes the even bins 0 to 256
        // (the 257th is past the 256 delivered and counts as 0), the second the odd bins to 255.
        std::vector<float> mixed(kBlockFrames / 2 + 2, 0.0f);
        size_t at = 0;
        const float* blocks = nullptr;
        while (const size_t count = ring.Take(blocks)) {
            for (size_t b = 0; b < count; ++b) {
                const float* frames = blocks + b * ring.BlockValues();
                float firstSum = 0, secondSum = 0;
                if (chans <= 2) {
                    spectrum.CacheSums(frames, chans, firstSum, secondSum);
                } else {
                    spectrum.Compute(frames, chans, false, mixed.data());
                    for (size_t j = 0; j <= 128; ++j) firstSum += mixed[2 * j];
                    for (size_t j = 0; j <= 127; ++j) secondSum += mixed[2 * j + 1];
                }
                cache_[at] = SpectrumByte(firstSum);
                cache_[at + 1] = SpectrumByte(secondSum);
                at += 2;
            }
            ring.Release(count);
        }
        written_ = at;
    }

    bool Decoding() const { return ChannelIsActive(decoder_) != AUDIO_ACTIVE_STOPPED; }

    // Percent of the stream decoded, every 256 cache bytes (written counts them).
    void ReportProgress() { ReportProgress(written_); }
    void ReportProgress(size_t written) {
        if (written % 256 != 0 || !progress_) return;
        const auto decodedBytes = static_cast<double>(ChannelGetPosition(decoder_, AUDIO_POS_BYTE));
        progress_(static_cast<int>(decodedBytes / static_cast<double>(streamBytes_) * 100));
    }

    bool Cancelled() {
        cancelled_ = cancel_ && cancel_->load();
        return cancelled_;
    }

    uint32_t decoder_;
    int64_t streamBytes_;
    TID3v2SampleCache& cache_;
    const std::function<void(int percent)>& progress_;
    const std::atomic<bool>* cancel_;
    size_t written_ = 0;
    bool cancelled_ = false;
};

}  // namespace

SampleCacheResult ComputeSampleCache(const std::u16string& fileName, uint32_t decoder,
                                     const std::function<void(int percent)>& progress,
                                     const std::atomic<bool>* cancel, SampleCacheOptions options) {
    SampleCacheResult result;
    DecodingChannel channel = decoder != 0 ? DecodingChannel::Supplied(decoder, options.releaseSuppliedDecoder)
                                           : DecodingChannel::Open(fileName);
    if (!channel) return result;
    result.hadDecoder = true;

    AudioChannelInfo info;
    const uint32_t chans = ChannelGetInfo(channel.Handle(), &info) ? info.chans : 0;
    const int64_t streamBytes = CappedLength(StreamLength(channel.Handle(), chans, progress, cancel));
    if (streamBytes < 0 && cancel && cancel->load()) {
        result.cancelled = true;
        return result;
    }

    const CacheLayout layout = PlanCache(streamBytes, chans);
    TID3v2SampleCache& cache = result.cache;
    std::optional<CacheFill> fill;
    try {
        cache.resize(layout.bytes);
        fill.emplace(channel.Handle(), streamBytes, cache, progress, cancel);
        if (!cache.empty()) {
            if (layout.fromSamples) fill->FromSamples(chans);
            else fill->FromSpectra(chans);
        }
    } catch (...) {
        if (!options.keepPartialOnError) throw;
        result.error = std::current_exception();
        channel.Release();
        cache.resize(fill ? std::min(fill->Written(), cache.size()) : 0);
        return result;
    }
    result.cancelled = fill->WasCancelled();

    // A handle that no longer answers was freed under the computation, not played to its end.
    result.failed = !result.cancelled && !ChannelGetInfo(channel.Handle(), &info);
    channel.Release();
    if (result.failed || (result.cancelled && !options.keepPartialOnCancel)) cache.clear();
    else cache.resize(std::min(fill->Written(), cache.size()));
    return result;
}

namespace {

// A decoding channel's length in bytes and its channel count, without decoding the stream unless
// its decoder does not know the length.
struct StreamShape {
    bool decodes = false;
    int64_t bytes = 0;
    uint32_t chans = 0;
};

StreamShape MeasureStream(const std::u16string& fileName) {
    StreamShape shape;
    const DecodingChannel channel = DecodingChannel::Open(fileName);
    if (!channel) return shape;
    shape.decodes = true;
    AudioChannelInfo info;
    if (ChannelGetInfo(channel.Handle(), &info)) shape.chans = info.chans;
    shape.bytes = StreamLength(channel.Handle(), shape.chans, nullptr, nullptr);
    return shape;
}

}  // namespace

size_t SampleCacheLimit(const std::u16string& fileName) noexcept {
    try {
        const StreamShape shape = MeasureStream(fileName);
        if (shape.bytes <= 0 || shape.chans == 0) return 0;
        size_t limit = 0;
        for (const int64_t bytes : {shape.bytes, shape.bytes * 2})
            limit = std::max(limit, PlanCache(CappedLength(bytes), shape.chans).bytes);
        return limit;
    } catch (...) {
        return 0;
    }
}

SampleCacheSize PlanSampleCache(const std::u16string& fileName) noexcept {
    SampleCacheSize size;
    try {
        const StreamShape shape = MeasureStream(fileName);
        size.hadDecoder = shape.decodes;
        if (!shape.decodes) return size;
        const CacheLayout layout = PlanCache(CappedLength(shape.bytes), shape.chans);
        size.bytes = FilledBytes(layout, CappedLength(shape.bytes), shape.chans);
    } catch (...) {
        size = {};
    }
    return size;
}

}  // namespace audio
