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
QUAVEXAUDIO_API QuavexAudioBool QuavexAudio_Free(void) QUAVEXAUDIO_NOEXCEPT; /* stops output, frees every channel */
QUAVEXAUDIO_API QuavexAudioBool QuavexAudio_Stop(void) QUAVEXAUDIO_NOEXCEPT; /* stops every playing channel */
QUAVEXAUDIO_API uint32_t QuavexAudio_GetVersion(void) QUAVEXAUDIO_NOEXCEPT;   /* high 16 bits 0x0204 */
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

#ifdef __cplusplus
}
#endif

#endif /* QUAVEX_AUDIO_H */
