// SPDX-License-Identifier: LGPL-2.1-or-later
// The flat C interface (QuavexAudio.h): each function hands on to the engine's C++ interface, so
// both share the one engine, its handles and its per-thread error code. What the C++ interface
// lacks (opening any format by one call, seconds to bytes, error texts) is made here from it.
#include "QuavexAudio.h"

#include <cmath>
#include <type_traits>

#include "AudioBackend.h"
#include "Engine.h"

namespace {

using namespace audio;

// Carries a host's calls into the engine and its results back, reshaping only what C cannot share:
// bool becomes 1 or 0, the two file name forms become one flag, and channel details are copied
// into the host's own struct. Constants cross without translation, so the assertions below stop
// the build if the two headers drift apart. Checks made here record their failure through
// detail::SetError, so the host reads it with QuavexAudio_ErrorGetCode just like an error of the
// engine. Channels of either decoder family come from one opening path, which tries a stream first
// and tracker music second.
static_assert(QUAVEXAUDIO_DEVICE_DEFAULT == AUDIO_DEVICE_DEFAULT && QUAVEXAUDIO_DEVICE_NOSOUND == AUDIO_DEVICE_NOSOUND);
static_assert(QUAVEXAUDIO_STREAM_PRESCAN == AUDIO_STREAM_PRESCAN && QUAVEXAUDIO_SAMPLE_FLOAT == AUDIO_SAMPLE_FLOAT);
static_assert(QUAVEXAUDIO_ACTIVE_STOPPED == AUDIO_ACTIVE_STOPPED && QUAVEXAUDIO_ACTIVE_PLAYING == AUDIO_ACTIVE_PLAYING &&
              QUAVEXAUDIO_ACTIVE_STALLED == AUDIO_ACTIVE_STALLED && QUAVEXAUDIO_ACTIVE_PAUSED == AUDIO_ACTIVE_PAUSED);
// Codes reach the host unconverted, and QuavexAudio_ErrorGetText compares the host's number with
// the engine's enumerators, so a value that differed would give the wrong text.
static_assert(QUAVEXAUDIO_OK == AUDIO_OK && QUAVEXAUDIO_ERROR_FILEOPEN == AUDIO_ERROR_FILEOPEN &&
              QUAVEXAUDIO_ERROR_HANDLE == AUDIO_ERROR_HANDLE && QUAVEXAUDIO_ERROR_FORMAT == AUDIO_ERROR_FORMAT &&
              QUAVEXAUDIO_ERROR_POSITION == AUDIO_ERROR_POSITION && QUAVEXAUDIO_ERROR_INIT == AUDIO_ERROR_INIT &&
              QUAVEXAUDIO_ERROR_ALREADY == AUDIO_ERROR_ALREADY && QUAVEXAUDIO_ERROR_ILLPARAM == AUDIO_ERROR_ILLPARAM &&
              QUAVEXAUDIO_ERROR_DEVICE == AUDIO_ERROR_DEVICE && QUAVEXAUDIO_ERROR_DECODE == AUDIO_ERROR_DECODE &&
              QUAVEXAUDIO_ERROR_ENDED == AUDIO_ERROR_ENDED && QUAVEXAUDIO_ERROR_UNKNOWN == AUDIO_ERROR_UNKNOWN);
static_assert(QUAVEXAUDIO_TYPE_MPEG == AUDIO_CTYPE_STREAM_MPEG && QUAVEXAUDIO_TYPE_SNDFILE == AUDIO_CTYPE_STREAM_SNDFILE &&
              QUAVEXAUDIO_TYPE_MUSIC == AUDIO_CTYPE_MUSIC);
static_assert(QUAVEXAUDIO_SYNC_POS == AUDIO_SYNC_POS && QUAVEXAUDIO_SYNC_END == AUDIO_SYNC_END);
// A C procedure is called as the engine's own: the same parameters (language linkage is not part
// of a function type here).
static_assert(std::is_same_v<QuavexAudioSyncProc, SYNCPROC*>);

// The flags a host may pass; the name's form is the function's own.
constexpr uint32_t kHostFlags = AUDIO_STREAM_PRESCAN | AUDIO_SAMPLE_FLOAT;

QuavexAudioBool Bool(bool value) { return value ? QUAVEXAUDIO_TRUE : QUAVEXAUDIO_FALSE; }

// A file stream, else tracker music, as the display opens its playback channels.
QuavexAudioHandle CreateFile(const void* fileName, uint32_t flags) {
    // AUDIO_UNICODE is let through because both callers have already forced it to match their
    // name's type. Any other bit outside kHostFlags fails: 0x20100 (prescan and float) passes,
    // while 0x200000 (AUDIO_STREAM_DECODE) is refused, so a host cannot make a decode-only channel
    // here.
    if (!fileName || (flags & ~(kHostFlags | AUDIO_UNICODE)) != 0) {
        detail::SetError(AUDIO_ERROR_ILLPARAM);
        return 0;
    }
    const uint32_t stream = StreamCreateFile(false, fileName, 0, 0, flags);
    // Only a format error leads to the second attempt. A file that could not be opened keeps its
    // own error code, which a call to MusicLoad could replace. The code must be read before any
    // other engine call on this thread.
    if (stream != 0 || ErrorGetCode() != AUDIO_ERROR_FORMAT) return stream;
    // The stop-back flag is added after the check above because hosts may not pass it themselves;
    // with it, a module that jumps backward ends instead of looping on.
    return MusicLoad(false, fileName, 0, 0, flags | AUDIO_MUSIC_STOPBACK, 0);
}

}  // namespace

extern "C" {

QuavexAudioBool QuavexAudio_Init(int32_t device) noexcept { return Bool(Init(device)); }
QuavexAudioBool QuavexAudio_Free() noexcept { return Bool(Free()); }
QuavexAudioBool QuavexAudio_Stop() noexcept { return Bool(Stop()); }
// This is the packed library version, not the interface level that audio::GetVersion reports:
// 1.0.0 gives 0x00010000, and shifting that right by 16 gives major version 1.
uint32_t QuavexAudio_GetVersion() noexcept { return QUAVEXAUDIO_VERSION; }
int32_t QuavexAudio_ErrorGetCode() noexcept { return ErrorGetCode(); }

const char* QuavexAudio_ErrorGetText(int32_t code) noexcept {
    switch (code) {
    case AUDIO_OK: return "no error";
    case AUDIO_ERROR_FILEOPEN: return "the file could not be opened";
    case AUDIO_ERROR_HANDLE: return "not a valid handle";
    case AUDIO_ERROR_FORMAT: return "not an audio format the engine decodes";
    case AUDIO_ERROR_POSITION: return "invalid position";
    case AUDIO_ERROR_INIT: return "the audio engine is not started";
    case AUDIO_ERROR_ALREADY: return "the audio engine is started already";
    case AUDIO_ERROR_ILLPARAM: return "invalid parameter";
    case AUDIO_ERROR_DEVICE: return "no such sound device";
    case AUDIO_ERROR_DECODE: return "not possible on this kind of channel (decoding or playing)";
    case AUDIO_ERROR_ENDED: return "the channel has ended";
    case AUDIO_ERROR_UNKNOWN: return "unknown error";
    default: return "not an error code of the audio engine";
    }
}

QuavexAudioHandle QuavexAudio_StreamCreateFile(const char* fileName, uint32_t flags) noexcept {
    // Clearing the bit keeps a host's stray 0x80000000 from having these bytes read as 16-bit
    // units.
    return detail::Api<QuavexAudioHandle>(0, [&] { return CreateFile(fileName, flags & ~AUDIO_UNICODE); });
}

QuavexAudioHandle QuavexAudio_StreamCreateFileW(const uint16_t* fileName, uint32_t flags) noexcept {
    // The name travels as an untyped pointer, so this bit alone tells the engine that it is
    // UTF-16.
    return detail::Api<QuavexAudioHandle>(0, [&] { return CreateFile(fileName, flags | AUDIO_UNICODE); });
}

QuavexAudioBool QuavexAudio_ChannelFree(QuavexAudioHandle handle) noexcept {
    // The handle does not tell this function which opener made it, so both are tried. MusicFree
    // runs only when StreamFree fails.
    return Bool(StreamFree(handle) || MusicFree(handle));
}

QuavexAudioBool QuavexAudio_ChannelPlay(QuavexAudioHandle handle, QuavexAudioBool restart) noexcept {
    return Bool(ChannelPlay(handle, restart != 0));
}
QuavexAudioBool QuavexAudio_ChannelPause(QuavexAudioHandle handle) noexcept { return Bool(ChannelPause(handle)); }
QuavexAudioBool QuavexAudio_ChannelStop(QuavexAudioHandle handle) noexcept { return Bool(ChannelStop(handle)); }
uint32_t QuavexAudio_ChannelIsActive(QuavexAudioHandle handle) noexcept { return ChannelIsActive(handle); }

int64_t QuavexAudio_ChannelGetLength(QuavexAudioHandle handle) noexcept {
    return ChannelGetLength(handle, AUDIO_POS_BYTE);
}
int64_t QuavexAudio_ChannelGetPosition(QuavexAudioHandle handle) noexcept {
    return ChannelGetPosition(handle, AUDIO_POS_BYTE);
}
QuavexAudioBool QuavexAudio_ChannelSetPosition(QuavexAudioHandle handle, int64_t position) noexcept {
    return Bool(ChannelSetPosition(handle, position, AUDIO_POS_BYTE));
}

double QuavexAudio_ChannelBytes2Seconds(QuavexAudioHandle handle, int64_t position) noexcept {
    return ChannelBytes2Seconds(handle, position);
}

int64_t QuavexAudio_ChannelSeconds2Bytes(QuavexAudioHandle handle, double seconds) noexcept {
    // The return type is spelled out because a bare -1 is an int and the last return is an
    // int64_t, which deduction would reject.
    return detail::Api<int64_t>(-1, [&]() -> int64_t {
        AudioChannelInfo info;
        if (!ChannelGetInfo(handle, &info)) return -1;
        const int64_t frameBytes = int64_t{info.chans} * ((info.flags & AUDIO_SAMPLE_FLOAT) ? 4 : 2);
        // Rounding down keeps the result on a whole frame: 1.00001 s at 44100 Hz is 44100.441
        // frames, so 44100, which is byte 176400 in 16-bit stereo.
        const double frames = std::floor(seconds * info.freq);
        // NaN fails both comparisons; the bound keeps frames x frameBytes within 64 bits.
        if (!(frames >= 0 && frames < 0x1p62 / static_cast<double>(frameBytes))) {
            // Even a slightly negative time ends here, since floor turns -0.4 frames into -1.
            detail::SetError(AUDIO_ERROR_ILLPARAM);
            return -1;
        }
        detail::SetError(AUDIO_OK);
        // The product is formed in integers, because a double could lose low bits above 2^53 and
        // leave the frame boundary.
        return static_cast<int64_t>(frames) * frameBytes;
    });
}

QuavexAudioBool QuavexAudio_ChannelSetVolume(QuavexAudioHandle handle, float volume) noexcept {
    return Bool(ChannelSetAttribute(handle, AUDIO_ATTRIB_VOL, volume));
}

float QuavexAudio_ChannelGetVolume(QuavexAudioHandle handle) noexcept {
    float volume = 0;
    // Silence is a valid 0, so failure needs a negative value.
    return ChannelGetAttribute(handle, AUDIO_ATTRIB_VOL, &volume) ? volume : -1.0f;
}

QuavexAudioBool QuavexAudio_ChannelGetInfo(QuavexAudioHandle handle, QuavexAudioChannelInfo* info) noexcept {
    AudioChannelInfo channel;
    // The engine fills a local copy, so a failure leaves the host's struct untouched. The handle
    // is tested first: a bad handle with a null info reports the handle.
    if (!ChannelGetInfo(handle, &channel)) return QUAVEXAUDIO_FALSE;
    if (!info) {
        detail::SetError(AUDIO_ERROR_ILLPARAM);
        return QUAVEXAUDIO_FALSE;
    }
    info->rate = channel.freq;
    info->channels = channel.chans;
    // The format follows the channel's flags, not the source's bit depth: a 24-bit FLAC opened
    // without the float flag reports INT16 here and 24 in bits.
    info->format = (channel.flags & AUDIO_SAMPLE_FLOAT) ? QUAVEXAUDIO_FORMAT_FLOAT : QUAVEXAUDIO_FORMAT_INT16;
    info->bits = channel.origres;
    info->type = channel.ctype;
    return QUAVEXAUDIO_TRUE;
}

QuavexAudioHandle QuavexAudio_ChannelSetSync(QuavexAudioHandle handle, uint32_t type, int64_t position,
                                             QuavexAudioSyncProc proc, void* user) noexcept {
    // An end synchronisation has its position replaced by 0, so a leftover value such as -1 is not
    // judged as a position.
    return ChannelSetSync(handle, type, type == AUDIO_SYNC_END ? 0 : position, proc, user);
}

QuavexAudioBool QuavexAudio_ChannelRemoveSync(QuavexAudioHandle handle, QuavexAudioHandle sync) noexcept {
    return Bool(ChannelRemoveSync(handle, sync));
}

}  // extern "C"
