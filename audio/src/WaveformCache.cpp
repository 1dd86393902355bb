// The waveform cache of a stream: two bytes per block of 512 sample frames, from spectra; for
// short streams one pair of bytes per sample frame, from the samples themselves.
#include <algorithm>
#include <cmath>

#include "AudioBackend.h"

namespace audio {

namespace {

constexpr uint32_t kMusicDecoderFlags = AUDIO_UNICODE | AUDIO_STREAM_DECODE | AUDIO_MUSIC_STOPBACK | AUDIO_STREAM_PRESCAN;
constexpr uint32_t kStreamDecoderFlags = AUDIO_UNICODE | AUDIO_STREAM_DECODE | AUDIO_STREAM_PRESCAN;
constexpr uint32_t kFloatBlock = AUDIO_DATA_FLOAT | 1024;  // 256 floats
constexpr uint32_t kShortStreamBytesPerChannel = 128000;

uint8_t SpectrumByte(float sum) { return static_cast<uint8_t>(std::min(sum * 16.0f, 255.0f)); }

// A raw sample as a cache byte: |v| x 100, capped at 255.
uint8_t SampleByte(float v) { return static_cast<uint8_t>(std::min(std::fabs(v) * 100.0f, 255.0f)); }

}  // namespace

SampleCacheResult ComputeSampleCache(const std::u16string& fileName, uint32_t decoder,
                                     const std::function<void(int percent)>& progress,
                                     const std::atomic<bool>* cancel, SampleCacheOptions options) {
    SampleCacheResult result;
    const bool supplied = decoder != 0;
    if (!supplied) {
        decoder = MusicLoad(false, fileName.c_str(), 0, 0, kMusicDecoderFlags, 0);
        if (decoder == 0) decoder = StreamCreateFile(false, fileName.c_str(), 0, 0, kStreamDecoderFlags);
    }
    if (decoder == 0) return result;
    result.hadDecoder = true;

    int64_t length = ChannelGetLength(decoder, AUDIO_POS_BYTE);
    if (length > 0x7FFFFFFF) length = 0x7FFFFFFE;
    AudioChannelInfo info;
    const uint32_t chans = ChannelGetInfo(decoder, &info) ? info.chans : 0;

    TID3v2SampleCache& cache = result.cache;
    const bool shortStream = chans > 0 && length < static_cast<int64_t>(chans * kShortStreamBytesPerChannel);
    if (chans == 0 || length <= 0) {
        cache.clear();
    } else if (shortStream) {
        cache.resize(static_cast<size_t>(length) + 10);
    } else {
        auto n = static_cast<size_t>(static_cast<float>(length) / 256.0f / 2.0f);
        if (n % 2 == 1) ++n;
        cache.resize(n);
    }
    const uint32_t o = chans > 2 ? 1 : chans - 1;
    const uint32_t request = chans > 2 ? AUDIO_DATA_FFT512 : (AUDIO_DATA_FFT512 | AUDIO_DATA_FFT_INDIVIDUAL);

    // Room for the largest answer: 256 bins per channel, or 256 floats.
    std::vector<float> a(std::max<size_t>(256u * std::max<uint32_t>(chans, 1), 258), 0.0f);
    size_t pos = 0;
    while (!cache.empty() && ChannelIsActive(decoder) != AUDIO_ACTIVE_STOPPED) {
        if (shortStream) {
            const int64_t got = ChannelGetData(decoder, a.data(), kFloatBlock);
            if (got <= 0) break;
            const size_t values = static_cast<size_t>(got) / sizeof(float);
            bool full = false;
            for (size_t frame = 0; frame + chans <= values; frame += chans) {
                if (pos + 1 >= cache.size()) {
                    full = true;
                    break;
                }
                cache[pos++] = SampleByte(a[frame]);
                cache[pos++] = SampleByte(a[frame + (chans > 1 ? 1 : 0)]);
                if (pos % 256 == 0 && progress)
                    progress(static_cast<int>(static_cast<double>(ChannelGetPosition(decoder, AUDIO_POS_BYTE)) / length * 100));
            }
            if (full) break;
        } else {
            const int64_t got = ChannelGetData(decoder, a.data(), request);
            if (got <= 0) break;
            // Values past those delivered count as 0: every request fills the same leading part of
            // the buffer (all bins of every channel), and the rest stays as it was made, cleared.
            float A = 0, B = 0;
            for (size_t j = 0; j <= 128; ++j) A += a[2 * j];
            for (size_t j = 0; j <= 127; ++j) B += a[2 * j + o];
            cache[pos] = chans == 1 ? SpectrumByte(B) : SpectrumByte(A);
            ++pos;
            if (pos < cache.size()) cache[pos] = SpectrumByte(B);
            ++pos;
            if (pos % 256 == 0 && progress)
                progress(static_cast<int>(static_cast<double>(ChannelGetPosition(decoder, AUDIO_POS_BYTE)) / length * 100));
            if (pos > cache.size() - 1) break;
        }
        if (cancel && cancel->load()) {
            result.cancelled = true;
            break;
        }
    }

    // A handle that no longer answers was freed under the computation, not played to its end.
    result.failed = !result.cancelled && !ChannelGetInfo(decoder, &info);
    if (!supplied || options.releaseSuppliedDecoder) {
        MusicFree(decoder);
        StreamFree(decoder);
    }
    if (result.failed || (result.cancelled && !options.keepPartialOnCancel)) cache.clear();
    else cache.resize(std::min(pos, cache.size()));
    return result;
}

}  // namespace audio
