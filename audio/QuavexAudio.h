/* SPDX-License-Identifier: LGPL-2.1-or-later */
/*
 * QuavexAudio: the flat C interface of the audio engine (libquavexaudio.so.1), for hosts in any
 * language. C (C11) and C++ compile it; the engine's C++ interface (AudioBackend.h) sits beside it
 * in the same library, and both drive the one engine of the process.
 *
 * A host starts the engine (QuavexAudio_Init), opens files as channels or takes the channel a
 * display slot plays (Quavex_GetBASSChannel of QuavexLibraryDefs.h), plays, pauses, stops and
 * seeks them, and frees the engine at the end (QuavexAudio_Free frees every channel too).
 *
 * Forms:
 *   handle       QuavexAudioHandle, 32 bits; 0 means failure. A handle that was freed, or one the
 *                engine never gave out, gets the failure value and touches nothing.
 *   Boolean      QuavexAudioBool, 1 (QUAVEXAUDIO_TRUE) on success, 0 on failure
 *   position     int64_t, bytes of the decoded stream: sample frames x channels x 2 (16-bit
 *                samples) or x 4 (float samples, QUAVEXAUDIO_SAMPLE_FLOAT); -1 on failure
 *   volume       float, percent: 0 silent, 100 full (the default)
 *
 * After a failure QuavexAudio_ErrorGetCode tells why (QUAVEXAUDIO_ERROR_*), for the calling thread;
 * QuavexAudio_ErrorGetText gives that code as English text. No function lets an error reach the
 * caller; every function may be called from any thread.
 *
 * Threads of the engine: a feeder decodes playing channels a short way ahead (8 blocks of 1024
 * frames, about 190 ms at 44.1 kHz) and runs the host's synchronisation procedures
 * (QuavexAudio_ChannelSetSync); the sound output's thread only mixes and never calls the host.
 */
#ifndef QUAVEX_AUDIO_H
#define QUAVEX_AUDIO_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define QUAVEXAUDIO_API __attribute__((visibility("default")))
#else
#define QUAVEXAUDIO_API
#endif

#ifdef __cplusplus
#define QUAVEXAUDIO_NOEXCEPT noexcept
#else
#define QUAVEXAUDIO_NOEXCEPT
#endif

/* The version of this interface: QUAVEXAUDIO_VERSION and its parts. */
#include "QuavexAudioVersion.h"

/* The file name a host loads at run time (the library's soname). */
#define QUAVEXAUDIO_LIBRARY_FILE "libquavexaudio.so.1"

typedef uint32_t QuavexAudioHandle;
typedef int32_t QuavexAudioBool;
#define QUAVEXAUDIO_TRUE 1
#define QUAVEXAUDIO_FALSE 0

/* Devices for QuavexAudio_Init. */
#define QUAVEXAUDIO_DEVICE_DEFAULT (-1) /* the default sound output */
#define QUAVEXAUDIO_DEVICE_NOSOUND 0    /* no output: playing channels advance with the clock */

/* Creation flags. */
#define QUAVEXAUDIO_STREAM_PRESCAN 0x20000u /* scan the whole file: exact length and seeking */
#define QUAVEXAUDIO_SAMPLE_FLOAT 0x100u     /* 32-bit float samples instead of 16-bit integers */

/* QuavexAudio_ChannelIsActive results. */
#define QUAVEXAUDIO_ACTIVE_STOPPED 0u
#define QUAVEXAUDIO_ACTIVE_PLAYING 1u
#define QUAVEXAUDIO_ACTIVE_STALLED 2u
#define QUAVEXAUDIO_ACTIVE_PAUSED 3u

/* QuavexAudioChannelInfo.format: the samples a channel's positions and lengths count. */
#define QUAVEXAUDIO_FORMAT_INT16 1u /* 16-bit signed integers: a frame is channels x 2 bytes */
#define QUAVEXAUDIO_FORMAT_FLOAT 2u /* 32-bit IEEE floats (QUAVEXAUDIO_SAMPLE_FLOAT): channels x 4 bytes */

/* QuavexAudioChannelInfo.type: the decoder behind a channel. */
#define QUAVEXAUDIO_TYPE_MPEG 0x10005u    /* MPEG layers 1 to 3 (libmpg123) */
#define QUAVEXAUDIO_TYPE_SNDFILE 0x10006u /* WAV, AIFF, FLAC, Ogg (libsndfile) */
#define QUAVEXAUDIO_TYPE_MUSIC 0x20000u   /* tracker music (libopenmpt) */

/* Synchronisation types (QuavexAudio_ChannelSetSync). */
#define QUAVEXAUDIO_SYNC_POS 0u /* playback reaches a byte position */
#define QUAVEXAUDIO_SYNC_END 2u /* playback reaches the end of the channel */

/* Error codes (QuavexAudio_ErrorGetCode). */
#define QUAVEXAUDIO_OK 0
#define QUAVEXAUDIO_ERROR_FILEOPEN 2  /* the file could not be opened */
#define QUAVEXAUDIO_ERROR_HANDLE 5    /* not a valid handle */
#define QUAVEXAUDIO_ERROR_FORMAT 6    /* not a format the engine decodes */
#define QUAVEXAUDIO_ERROR_POSITION 7  /* invalid position */
#define QUAVEXAUDIO_ERROR_INIT 8      /* the engine is not started */
#define QUAVEXAUDIO_ERROR_ALREADY 14  /* the engine is started already */
#define QUAVEXAUDIO_ERROR_ILLPARAM 20 /* invalid parameter */
#define QUAVEXAUDIO_ERROR_DEVICE 23   /* no such device, or no sound hardware */
#define QUAVEXAUDIO_ERROR_DECODE 38   /* not possible on a decoding channel (or only on one) */
#define QUAVEXAUDIO_ERROR_ENDED 45    /* the channel has ended */
#define QUAVEXAUDIO_ERROR_UNKNOWN (-1)

/* The engine. */
QUAVEXAUDIO_API QuavexAudioBool QuavexAudio_Init(int32_t device) QUAVEXAUDIO_NOEXCEPT;
/* Stops output and frees every channel; fails (QUAVEXAUDIO_ERROR_ILLPARAM) in a synchronisation
   procedure. */
QUAVEXAUDIO_API QuavexAudioBool QuavexAudio_Free(void) QUAVEXAUDIO_NOEXCEPT;
QUAVEXAUDIO_API QuavexAudioBool QuavexAudio_Stop(void) QUAVEXAUDIO_NOEXCEPT; /* stops every playing channel */
/* The version of the library loaded, in QUAVEXAUDIO_VERSION's form: a host built against this
   header may check (QuavexAudio_GetVersion() >> 16) == QUAVEXAUDIO_VERSION_MAJOR. Never fails;
   the engine need not be started. */
QUAVEXAUDIO_API uint32_t QuavexAudio_GetVersion(void) QUAVEXAUDIO_NOEXCEPT;
QUAVEXAUDIO_API int32_t QuavexAudio_ErrorGetCode(void) QUAVEXAUDIO_NOEXCEPT;   /* of the last call on this thread */
/* The text of an error code: a static, zero-terminated English string, never NULL. */
QUAVEXAUDIO_API const char* QuavexAudio_ErrorGetText(int32_t code) QUAVEXAUDIO_NOEXCEPT;

/* A playable channel from an audio file: MPEG layers 1 to 3, WAV, AIFF, FLAC, Ogg, or tracker
   music (MOD, XM, IT, S3M, MTM, UMX, MO3). fileName is UTF-8, or UTF-16 for the W form (both
   zero-terminated); flags are QUAVEXAUDIO_STREAM_PRESCAN and QUAVEXAUDIO_SAMPLE_FLOAT. */
QUAVEXAUDIO_API QuavexAudioHandle QuavexAudio_StreamCreateFile(const char* fileName, uint32_t flags) QUAVEXAUDIO_NOEXCEPT;
QUAVEXAUDIO_API QuavexAudioHandle QuavexAudio_StreamCreateFileW(const uint16_t* fileName, uint32_t flags) QUAVEXAUDIO_NOEXCEPT;
/* Frees a channel made by QuavexAudio_StreamCreateFile(W). A display's channels belong to the
   display: a host plays them but never frees them. */
QUAVEXAUDIO_API QuavexAudioBool QuavexAudio_ChannelFree(QuavexAudioHandle handle) QUAVEXAUDIO_NOEXCEPT;

/* Channels: those made above, and those a display slot plays (Quavex_GetBASSChannel). */
QUAVEXAUDIO_API QuavexAudioBool QuavexAudio_ChannelPlay(QuavexAudioHandle handle, QuavexAudioBool restart) QUAVEXAUDIO_NOEXCEPT;
QUAVEXAUDIO_API QuavexAudioBool QuavexAudio_ChannelPause(QuavexAudioHandle handle) QUAVEXAUDIO_NOEXCEPT;
QUAVEXAUDIO_API QuavexAudioBool QuavexAudio_ChannelStop(QuavexAudioHandle handle) QUAVEXAUDIO_NOEXCEPT;
/* QUAVEXAUDIO_ACTIVE_*; QUAVEXAUDIO_ACTIVE_STOPPED also for an invalid handle (see ErrorGetCode). */
QUAVEXAUDIO_API uint32_t QuavexAudio_ChannelIsActive(QuavexAudioHandle handle) QUAVEXAUDIO_NOEXCEPT;
QUAVEXAUDIO_API int64_t QuavexAudio_ChannelGetLength(QuavexAudioHandle handle) QUAVEXAUDIO_NOEXCEPT;
QUAVEXAUDIO_API int64_t QuavexAudio_ChannelGetPosition(QuavexAudioHandle handle) QUAVEXAUDIO_NOEXCEPT;
QUAVEXAUDIO_API QuavexAudioBool QuavexAudio_ChannelSetPosition(QuavexAudioHandle handle, int64_t position) QUAVEXAUDIO_NOEXCEPT;
/* Seconds of a byte position; negative on failure. */
QUAVEXAUDIO_API double QuavexAudio_ChannelBytes2Seconds(QuavexAudioHandle handle, int64_t position) QUAVEXAUDIO_NOEXCEPT;
/* The byte position of the sample frame at or before a time in seconds; -1 on failure. */
QUAVEXAUDIO_API int64_t QuavexAudio_ChannelSeconds2Bytes(QuavexAudioHandle handle, double seconds) QUAVEXAUDIO_NOEXCEPT;
QUAVEXAUDIO_API QuavexAudioBool QuavexAudio_ChannelSetVolume(QuavexAudioHandle handle, float volume) QUAVEXAUDIO_NOEXCEPT;
/* The volume in percent; negative on failure. */
QUAVEXAUDIO_API float QuavexAudio_ChannelGetVolume(QuavexAudioHandle handle) QUAVEXAUDIO_NOEXCEPT;

/* What a channel plays: all values as the engine delivers them, whatever the file stores. */
typedef struct QuavexAudioChannelInfo {
    uint32_t rate;     /* sample frames a second (Hz) */
    uint32_t channels; /* samples a frame: 1 mono, 2 stereo (left, right), more for multichannel files */
    uint32_t format;   /* QUAVEXAUDIO_FORMAT_*: the sample format positions and lengths count */
    uint32_t bits;     /* bits a sample of the source file (8, 16, 24, 32); 0 where the source has
                          none (MPEG, tracker music) */
    uint32_t type;     /* QUAVEXAUDIO_TYPE_* */
} QuavexAudioChannelInfo;
/* Fills *info for a channel. Fails (QUAVEXAUDIO_FALSE) on an invalid handle
   (QUAVEXAUDIO_ERROR_HANDLE) or a NULL info (QUAVEXAUDIO_ERROR_ILLPARAM), leaving *info as it was.
   A frame's bytes are channels x 2 (QUAVEXAUDIO_FORMAT_INT16) or x 4; seconds = bytes / (rate x that). */
QUAVEXAUDIO_API QuavexAudioBool QuavexAudio_ChannelGetInfo(QuavexAudioHandle handle, QuavexAudioChannelInfo* info) QUAVEXAUDIO_NOEXCEPT;

/* A synchronisation procedure: sync is the handle QuavexAudio_ChannelSetSync gave, channel the
   channel, data 0 (reserved), user the host's value given with it. */
typedef void (*QuavexAudioSyncProc)(QuavexAudioHandle sync, QuavexAudioHandle channel, uint32_t data, void* user);
/* Registers proc to be called when playback of a channel reaches a point; returns the
   synchronisation's handle (non-zero), or 0 on failure (QUAVEXAUDIO_ERROR_HANDLE;
   QUAVEXAUDIO_ERROR_ILLPARAM for an unknown type, a NULL proc or a negative position).
   type QUAVEXAUDIO_SYNC_POS: position is a byte position (as QuavexAudio_ChannelGetPosition
     counts; rounded down to a whole frame). proc is called every time playback reaches it: also
     again after a seek back before it.
   type QUAVEXAUDIO_SYNC_END: position is ignored (pass 0). proc is called when the channel's
     decoding reaches its end; the channel stops by itself once the samples before the end have
     played, unless proc moves it (QuavexAudio_ChannelSetPosition) to play on.
   Thread: proc runs on the engine's feeder thread, never on the host's own threads nor the sound
   output's, when decoding reaches the point: before any sample at or past it is played, so up to
   about 190 ms before it is heard. It may call every function of this interface on any channel
   but QuavexAudio_Free (which then fails with QUAVEXAUDIO_ERROR_ILLPARAM); on its own channel,
   QuavexAudio_ChannelSetPosition continues seamlessly after the samples before the point, and
   pausing or stopping takes effect once those have played. It should return soon (other channels
   wait for it) and must not wait for a thread of its own that calls into the same channel.
   Synchronisations are kept until QuavexAudio_ChannelRemoveSync, the channel is freed, or the
   engine is freed; no proc is running or called after QuavexAudio_ChannelFree of its channel
   returns (unless called from that proc itself). */
QUAVEXAUDIO_API QuavexAudioHandle QuavexAudio_ChannelSetSync(QuavexAudioHandle handle, uint32_t type, int64_t position,
                                                             QuavexAudioSyncProc proc, void* user) QUAVEXAUDIO_NOEXCEPT;
/* Removes a synchronisation: proc is not called for it once this returns (unless called from a
   procedure of the same channel, where one already running finishes). */
QUAVEXAUDIO_API QuavexAudioBool QuavexAudio_ChannelRemoveSync(QuavexAudioHandle handle, QuavexAudioHandle sync) QUAVEXAUDIO_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* QUAVEX_AUDIO_H */
