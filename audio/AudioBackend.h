// SPDX-License-Identifier: LGPL-2.1-or-later
// The audio backend: one engine shared by every part of the process that plays or decodes audio.
//
// Decoders: libmpg123 (MPEG layers 1 to 3), libsndfile (WAV, AIFF, FLAC, Ogg), libopenmpt (MOD, MO3,
// IT, XM, S3M, MTM, UMX). Output: PortAudio (device -1, the default sound output) or a built-in
// no-sound device (device 0) whose channels play against the clock. Spectra: FFTW.
//
// Handles are 32-bit, 0 meaning failure. Positions and lengths are bytes of the decoded stream:
// sample frames x channels x 2 (16-bit samples) or x 4 (float samples, AUDIO_SAMPLE_FLOAT).
// Functions never throw (they are noexcept; ComputeSampleCache excepted, which may run out of
// memory); failures are reported by the result (0, false or -1)
// and ErrorGetCode(), AUDIO_ERROR_UNKNOWN for an unexpected one (such as running out of memory).
//
// Threads: every function may be called from any thread. Playing channels are decoded a short
// way ahead (about 190 ms at 44.1 kHz) on the engine's feeder thread; the output thread (the
// sound callback, or the no-sound device's clock thread) only mixes what was decoded, and never
// waits for a caller. Synchronisation procedures run on the feeder thread when decoding reaches
// their position, before any sample at or past it is played; they may call back into the engine.
// There, setting the position of their own channel continues seamlessly after the samples before
// the synchronisation, and pausing or stopping it takes effect once those have been played.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "QuavexAudioVersion.h"  // the library's version: QUAVEXAUDIO_VERSION and its parts
#include "SampleCache.h"

#if defined(__GNUC__)
#define AUDIO_API __attribute__((visibility("default")))
#else
#define AUDIO_API
#endif

namespace audio {

// The interface's level in the form the display's hosts check (GetVersion): high 16 bits 0x0204,
// low 16 bits this layer's revision. The library's own version is QUAVEXAUDIO_VERSION above.
constexpr uint32_t AUDIO_VERSION = 0x02040001;

// Devices for Init.
constexpr int AUDIO_DEVICE_DEFAULT = -1;  // the default sound output
constexpr int AUDIO_DEVICE_NOSOUND = 0;   // no output; playing channels advance with the clock

// Creation flags.
constexpr uint32_t AUDIO_UNICODE = 0x80000000;          // the file name is a NUL-terminated char16_t string (else UTF-8 char)
constexpr uint32_t AUDIO_STREAM_DECODE = 0x200000;      // decode only: read with ChannelGetData, never played
constexpr uint32_t AUDIO_STREAM_PRESCAN = 0x20000;      // scan the whole file for an exact length and exact seeking
constexpr uint32_t AUDIO_MUSIC_STOPBACK = 0x80000;      // tracker music stops on a backward jump
constexpr uint32_t AUDIO_SAMPLE_FLOAT = 0x100;          // 32-bit float samples instead of 16-bit integers

// Position mode: bytes (the only one).
constexpr uint32_t AUDIO_POS_BYTE = 0;

// Data requests for ChannelGetData. A plain value is a byte count in the channel's own sample format.
constexpr uint32_t AUDIO_DATA_FLOAT = 0x40000000;       // | byte count: float samples whatever the channel's format
constexpr uint32_t AUDIO_DATA_FFT256 = 0x80000000;      // 256-sample FFT: 128 magnitudes
constexpr uint32_t AUDIO_DATA_FFT512 = 0x80000001;      // 512-sample FFT: 256 magnitudes
constexpr uint32_t AUDIO_DATA_FFT1024 = 0x80000002;
constexpr uint32_t AUDIO_DATA_FFT2048 = 0x80000003;
constexpr uint32_t AUDIO_DATA_FFT_INDIVIDUAL = 0x10;    // | FFT: one spectrum per channel, interleaved bin by bin
//
// Spectra (AUDIO_DATA_FFT*): N sample frames are taken, multiplied by a Hann window
// w[n] = 0.5 - 0.5 cos(2 pi n / N), transformed, and bins 0 to N/2 - 1 are returned as magnitudes
//     m[k] = |X[k]| * 8 / N.
// A full-scale sine at the centre of a bin reads 2.0 in that bin (the window halves the peak, the
// factor 8 / N makes the unwindowed peak 4.0) and about 1.0 in each neighbour. This scale makes the
// waveform cache (sum of the magnitudes of bins 0 to 128 times 16, capped at 255) fill the byte range
// well for normal music: loud mastered music sits near the top, quiet passages in the lower half.
// Without AUDIO_DATA_FFT_INDIVIDUAL the channels are averaged before the transform.
// On a decoding channel a request consumes N frames (the last block is padded with silence) and
// returns the bytes consumed; on a playing channel it reads the N most recently played frames
// without consuming anything.
//
// The float request AUDIO_DATA_FLOAT | 1024 (0x40000400) gives 1024 bytes: 256 floats, channels
// interleaved.

// ChannelIsActive results.
constexpr uint32_t AUDIO_ACTIVE_STOPPED = 0;
constexpr uint32_t AUDIO_ACTIVE_PLAYING = 1;
constexpr uint32_t AUDIO_ACTIVE_STALLED = 2;
constexpr uint32_t AUDIO_ACTIVE_PAUSED = 3;

// Attributes.
constexpr uint32_t AUDIO_ATTRIB_VOL = 2;  // volume in percent: 0 silent, 100 full (the default)

// Synchronisation types.
constexpr uint32_t AUDIO_SYNC_POS = 0;  // playback reaches a byte position
constexpr uint32_t AUDIO_SYNC_END = 2;  // playback reaches the end of the channel

// Channel types (AudioChannelInfo::ctype).
constexpr uint32_t AUDIO_CTYPE_STREAM_MPEG = 0x10005;
constexpr uint32_t AUDIO_CTYPE_STREAM_SNDFILE = 0x10006;
constexpr uint32_t AUDIO_CTYPE_MUSIC = 0x20000;

// Error codes (ErrorGetCode).
enum AudioError : int {
    AUDIO_OK = 0,
    AUDIO_ERROR_INIT = 8,      // the engine is not initialised
    AUDIO_ERROR_ALREADY = 14,  // already initialised
    AUDIO_ERROR_DEVICE = 23,   // no such device / no sound hardware
    AUDIO_ERROR_FILEOPEN = 2,  // the file could not be opened
    AUDIO_ERROR_FORMAT = 6,    // not a format this layer decodes
    AUDIO_ERROR_HANDLE = 5,    // not a valid handle
    AUDIO_ERROR_DECODE = 38,   // the channel is decode only (or not decode only, for a consuming request)
    AUDIO_ERROR_POSITION = 7,  // invalid position
    AUDIO_ERROR_ILLPARAM = 20, // invalid parameter
    AUDIO_ERROR_ENDED = 45,    // the channel has ended
    AUDIO_ERROR_UNKNOWN = -1,
};

struct AudioChannelInfo {
    uint32_t freq = 0;     // sample rate
    uint32_t chans = 0;    // channel count
    uint32_t flags = 0;    // creation flags that apply
    uint32_t ctype = 0;    // AUDIO_CTYPE_*
    uint32_t origres = 0;  // bits per sample of the source, 0 when not known
};

using SYNCPROC = void(uint32_t sync, uint32_t channel, uint32_t data, void* user);

// Engine.
AUDIO_API bool Init(int device) noexcept;
// Stops output and frees every channel; fails (AUDIO_ERROR_ILLPARAM) when called from a
// synchronisation procedure, whose feeder thread it would have to wait for.
AUDIO_API bool Free() noexcept;
AUDIO_API bool Stop() noexcept;       // stops every playing channel
AUDIO_API uint32_t GetVersion() noexcept;
AUDIO_API int ErrorGetCode() noexcept;  // error of the last call on this thread

// Channels. file is const char16_t* with AUDIO_UNICODE, else a UTF-8 const char*.
AUDIO_API uint32_t StreamCreateFile(bool mem, const void* file, uint64_t offset, uint64_t length, uint32_t flags) noexcept;
AUDIO_API uint32_t MusicLoad(bool mem, const void* file, uint64_t offset, uint32_t length, uint32_t flags, uint32_t freq) noexcept;
AUDIO_API bool StreamFree(uint32_t handle) noexcept;
AUDIO_API bool MusicFree(uint32_t handle) noexcept;

AUDIO_API int64_t ChannelGetLength(uint32_t handle, uint32_t mode) noexcept;    // -1 on error
AUDIO_API int64_t ChannelGetPosition(uint32_t handle, uint32_t mode) noexcept;  // -1 on error
AUDIO_API bool ChannelSetPosition(uint32_t handle, int64_t pos, uint32_t mode) noexcept;
AUDIO_API double ChannelBytes2Seconds(uint32_t handle, int64_t pos) noexcept;  // negative on error
AUDIO_API bool ChannelGetInfo(uint32_t handle, AudioChannelInfo* info) noexcept;
// Bytes delivered (consumed, for spectra); 0 when the channel is exhausted; -1 on an error.
AUDIO_API int64_t ChannelGetData(uint32_t handle, void* buffer, uint32_t length) noexcept;

AUDIO_API uint32_t ChannelIsActive(uint32_t handle) noexcept;
AUDIO_API bool ChannelPlay(uint32_t handle, bool restart) noexcept;
AUDIO_API bool ChannelPause(uint32_t handle) noexcept;
AUDIO_API bool ChannelStop(uint32_t handle) noexcept;
AUDIO_API bool ChannelUpdate(uint32_t handle, uint32_t length) noexcept;
AUDIO_API bool ChannelSetAttribute(uint32_t handle, uint32_t attrib, float value) noexcept;
AUDIO_API bool ChannelGetAttribute(uint32_t handle, uint32_t attrib, float* value) noexcept;
AUDIO_API bool ChannelSlideAttribute(uint32_t handle, uint32_t attrib, float value, uint32_t timeMs) noexcept;
// Returns the synchronisation handle, 0 on failure. A position synchronisation fires every time
// playback reaches pos (in bytes), before any sample at or past pos is played.
AUDIO_API uint32_t ChannelSetSync(uint32_t handle, uint32_t type, int64_t param, SYNCPROC* proc, void* user) noexcept;
AUDIO_API bool ChannelRemoveSync(uint32_t handle, uint32_t sync) noexcept;

// Test hooks of the no-sound device.
struct NoSoundHooks {
    // Called on the engine thread with the samples each channel plays (after volume), as float
    // frames with that channel's own channel count and sample rate.
    std::function<void(uint32_t channel, const float* frames, size_t count, uint32_t chans)> capture;
    // How fast the clock runs: 1 is real time.
    double speed = 1.0;
};
// The capture hook must not call SetNoSoundHooks.
AUDIO_API void SetNoSoundHooks(NoSoundHooks hooks) noexcept;

// How the output thread keeps up (any device). A pass is one output callback (one clock tick of
// the no-sound device). Late: passes in which a playing channel's buffer ran dry (its decoding
// fell behind), so that it played fewer frames than were due. Missed: clock ticks of the no-sound
// device that came more than 20 ms after the one before (four periods: the thread was held up),
// or underflows the sound device reported.
struct AudioMixStats {
    uint64_t passes = 0;
    uint64_t late = 0;
    uint64_t missed = 0;
    double longestPassMs = 0;  // the longest pass
};
// reset: start counting afresh.
AUDIO_API AudioMixStats GetMixStats(bool reset = false) noexcept;

// ---------------------------------------------------------------------------------------------
// Waveform cache: two bytes (first channel, second channel) for each block of 512 sample frames.
using quavex::toolkit::TID3v2SampleCache;

struct SampleCacheOptions {
    // Free the decoder at the end even when the caller supplied it.
    bool releaseSuppliedDecoder = true;
    // On cancellation keep the part computed so far (else the result is empty).
    bool keepPartialOnCancel = false;
    // When an exception stops the computation (the progress callback's, or memory running out),
    // return the part computed so far with the exception in SampleCacheResult::error instead of
    // letting it pass.
    bool keepPartialOnError = false;
};

struct SampleCacheResult {
    TID3v2SampleCache cache;
    bool cancelled = false;
    bool hadDecoder = false;
    // The decoder went away before the stream ended (the engine was freed meanwhile); the cache
    // is then empty, as on cancellation, since a truncated one would pass for the whole stream.
    bool failed = false;
    // What stopped the computation, with keepPartialOnError; null otherwise.
    std::exception_ptr error;
};

// Computes the cache of fileName (or of decoder, when non-zero: a decoding channel at its start).
// Long streams (at least channels x 128000 bytes): per block a 512-sample spectrum, per channel for
// mono and stereo, mixed for more channels; each byte is 16 x the sum of the block's bins, capped at
// 255. Short streams: one point per sample frame, each byte |sample| x 100 capped at 255 (the first
// channel and the second, the first twice for mono). progress gets percent every 256 cache bytes
// (and 0 now and then while a stream that does not tell its length is decoded to count it);
// cancel is tested after every block.
AUDIO_API SampleCacheResult ComputeSampleCache(const std::u16string& fileName, uint32_t decoder,
                                               const std::function<void(int percent)>& progress,
                                               const std::atomic<bool>* cancel,
                                               SampleCacheOptions options = {});

// The most bytes a waveform cache of fileName can hold: what ComputeSampleCache makes of the stream,
// also from a decoder that delivers float samples (a host's, twice the bytes of the 16-bit
// decoding here); 0 when the file does not decode. A stored cache larger than this belongs to
// another stream, or was crafted.
AUDIO_API size_t SampleCacheLimit(const std::u16string& fileName) noexcept;

struct SampleCacheSize {
    bool hadDecoder = false;
    size_t bytes = 0;
};

// The size of the cache ComputeSampleCache gives for fileName, told from the decoder's length and
// channel count without decoding the stream (one whose decoder does not know its length is decoded
// to count it): what a stored cache measures when it was computed
// from this stream with these blocks and this layout. hadDecoder is false when nothing decodes it.
AUDIO_API SampleCacheSize PlanSampleCache(const std::u16string& fileName) noexcept;

}  // namespace audio
