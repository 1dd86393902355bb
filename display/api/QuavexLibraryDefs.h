/* SPDX-License-Identifier: LGPL-2.1-or-later */
/*
 * QuavexLibrary: the flat interface of the waveform display library (libQuavexLibrary.so.1).
 *
 * Shared by the library and its hosts; C (C11) and C++ compile it. A host creates a display
 * component inside one of its windows, opens audio files into numbered stream slots, renders from
 * a timer, calls the view, selection, playback and export functions, and finally closes the slots
 * it opened and frees the component. Hosts usually load the library at run time and bind the 23
 * functions by name (dlopen/dlsym); the QUAVEX_FN_* types below are the pointer types to bind to.
 *
 * Parameter forms:
 *   handle          TQuavexHandle, the value Quavex_Create returned; valid until Quavex_Free.
 *                   Opaque and pointer-sized, but no address: a host never dereferences it.
 *                   No value is handed out twice in a process, so a freed handle stays dead
 *                   even after later Quavex_Create calls.
 *   window          QuavexWindow, the native window id (an X11 window id; QWidget::winId())
 *   stream index    int32_t, a slot number (0 for the first slot)
 *   byte position   int64_t, bytes of the decoded stream
 *   audio flags     uint32_t, handed on unchanged to the audio backend
 *   text            QuavexText, a zero-terminated UTF-16 string; the library copies it
 *   Boolean arg     int32_t, 0 false, any other value true
 *
 * Results (three conventions side by side):
 *   status          int32_t, QUAVEX_DONE (0) done, QUAVEX_FAILED (1) failed or no handle
 *   Boolean         int32_t, QUAVEX_TRUE (-1, all bits set) or QUAVEX_FALSE (0)
 *   plain number    the value, 0 on failure or for no handle
 *
 * Every function first checks its handle: nil, a value Quavex_Create never returned, or a handle
 * already freed gives the failure value and does nothing. A stream index outside the component's
 * slot list does the same. No function lets an error reach the caller.
 *
 * Threads: every function must be called on the thread that called Quavex_Create and runs the
 * hosting window's event loop. A host that is not a Qt program may call Quavex_Create before any
 * Qt application object exists: the library then makes one on the calling thread and handles
 * pending window events whenever the host calls in.
 *
 * The host initialises and frees the audio engine itself (QuavexAudio.h, libquavexaudio.so.1,
 * or its C++ interface AudioBackend.h), and plays a slot's channel there (Quavex_GetBASSChannel).
 */
#ifndef QUAVEX_LIBRARY_DEFS_H
#define QUAVEX_LIBRARY_DEFS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define QUAVEX_EXPORT __attribute__((visibility("default")))
#else
#define QUAVEX_EXPORT
#endif

/* No export lets an exception out: to C++ callers they are noexcept. */
#ifdef __cplusplus
#define QUAVEX_NOEXCEPT noexcept
#else
#define QUAVEX_NOEXCEPT
#endif

/* The file name a host loads: the library's soname, which the runtime package installs (the
   unversioned name is the development package's link for the linker). */
#define QUAVEX_LIBRARY_FILE "libQuavexLibrary.so.1"

/* Status results. */
#define QUAVEX_DONE 0
#define QUAVEX_FAILED 1
/* Boolean results (and what the settings record holds for its Boolean fields). */
#define QUAVEX_TRUE (-1)
#define QUAVEX_FALSE 0

/* The audio backend's pre-scan flag, as the demo passes it to Quavex_Open. */
#define QUAVEX_STREAM_PRESCAN 0x20000u

typedef void* TQuavexHandle;
typedef uintptr_t QuavexWindow;
typedef const uint16_t* QuavexText;
typedef int32_t QuavexBool;
typedef uint32_t QuavexColor; /* 0x00BBGGRR, red in the low byte */

/*
 * The settings record: 144 bytes, natural alignment, little-endian. Quavex_GetSettings fills every
 * field and leaves the two padding gaps (offsets 4 and 44) as they were; Quavex_SetSettings reads
 * the fields (never the padding) and applies them all. Boolean fields read any non-zero value as
 * true and are written as -1 or 0.
 *
 * Direct3D9 is the component's shared render system (the object every slot's drawing device is
 * made from). Quavex_GetSettings writes it as it is, without taking a reference (NULL while none
 * exists); Quavex_SetSettings makes the given one the component's, taking a reference on it and
 * releasing the old one; NULL releases the component's. A value that did not come from
 * Quavex_GetSettings of a live component is refused (status 1, nothing applied). Handing back
 * what Quavex_GetSettings gave changes nothing.
 */
typedef struct TQuavexSettings {
    QuavexBool AllowSelect;                 /*   0 */
    uint8_t Padding0[4];                    /*   4, padding */
    int64_t SampleResolution;               /*   8 */
    QuavexColor SampleUpColor;              /*  16 */
    QuavexColor SampleDownColor;            /*  20 */
    QuavexColor SampleBackColor;            /*  24 */
    QuavexColor SampleFFTTopColor;          /*  28 */
    QuavexColor SampleFFTBottomColor;       /*  32 */
    QuavexBool SampleAnim;                  /*  36 */
    QuavexBool SampleFFT;                   /*  40 */
    uint8_t Padding1[4];                    /*  44, padding */
    int64_t BaseStreamCount;                /*  48 */
    int64_t SelectionRepeat;                /*  56 */
    QuavexBool WriteSESC;                   /*  64 */
    QuavexBool AlwaysWriteSESC;             /*  68 */
    QuavexBool WriteSubsongs;               /*  72 */
    int32_t ScrollBarHeight;                /*  76, pixels */
    double SampleAmplitude;                 /*  80 */
    QuavexBool AutoReInit;                  /*  88 */
    QuavexBool ShowSubsongs;                /*  92 */
    QuavexBool SuppressErrors;              /*  96 */
    QuavexBool FollowCursor;                /* 100 */
    QuavexColor Panel3DColor;               /* 104 */
    QuavexBool UpdateSelectionPlayOnMove;   /* 108 */
    QuavexBool CacheSampleInSeparateThread; /* 112 */
    QuavexBool SampleScroll;                /* 116 */
    QuavexBool AllowQuickPlay;              /* 120 */
    QuavexBool AllowWheelZoom;              /* 124 */
    QuavexBool ShowCursor;                  /* 128 */
    QuavexBool AllowAmplitudeChangeWithKey; /* 132 */
    void* Direct3D9;                        /* 136 */
} TQuavexSettings;

#ifdef __cplusplus
#define QUAVEX_STATIC_ASSERT(cond, text) static_assert(cond, text)
#else
#define QUAVEX_STATIC_ASSERT(cond, text) _Static_assert(cond, text)
#endif

QUAVEX_STATIC_ASSERT(sizeof(void*) == 8, "the interface is 64-bit");
QUAVEX_STATIC_ASSERT(sizeof(TQuavexSettings) == 144, "TQuavexSettings is 144 bytes");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, AllowSelect) == 0, "AllowSelect at 0");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, Padding0) == 4, "padding at 4");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, SampleResolution) == 8, "SampleResolution at 8");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, SampleUpColor) == 16, "SampleUpColor at 16");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, SampleDownColor) == 20, "SampleDownColor at 20");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, SampleBackColor) == 24, "SampleBackColor at 24");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, SampleFFTTopColor) == 28, "SampleFFTTopColor at 28");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, SampleFFTBottomColor) == 32, "SampleFFTBottomColor at 32");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, SampleAnim) == 36, "SampleAnim at 36");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, SampleFFT) == 40, "SampleFFT at 40");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, Padding1) == 44, "padding at 44");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, BaseStreamCount) == 48, "BaseStreamCount at 48");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, SelectionRepeat) == 56, "SelectionRepeat at 56");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, WriteSESC) == 64, "WriteSESC at 64");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, AlwaysWriteSESC) == 68, "AlwaysWriteSESC at 68");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, WriteSubsongs) == 72, "WriteSubsongs at 72");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, ScrollBarHeight) == 76, "ScrollBarHeight at 76");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, SampleAmplitude) == 80, "SampleAmplitude at 80");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, AutoReInit) == 88, "AutoReInit at 88");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, ShowSubsongs) == 92, "ShowSubsongs at 92");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, SuppressErrors) == 96, "SuppressErrors at 96");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, FollowCursor) == 100, "FollowCursor at 100");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, Panel3DColor) == 104, "Panel3DColor at 104");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, UpdateSelectionPlayOnMove) == 108, "UpdateSelectionPlayOnMove at 108");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, CacheSampleInSeparateThread) == 112, "CacheSampleInSeparateThread at 112");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, SampleScroll) == 116, "SampleScroll at 116");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, AllowQuickPlay) == 120, "AllowQuickPlay at 120");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, AllowWheelZoom) == 124, "AllowWheelZoom at 124");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, ShowCursor) == 128, "ShowCursor at 128");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, AllowAmplitudeChangeWithKey) == 132, "AllowAmplitudeChangeWithKey at 132");
QUAVEX_STATIC_ASSERT(offsetof(TQuavexSettings, Direct3D9) == 136, "Direct3D9 at 136");

/* Function types, one per export, in the order hosts bind them. */
typedef TQuavexHandle (*QUAVEX_FN_Create)(QuavexWindow ParentWindow);
typedef int32_t (*QUAVEX_FN_Open)(TQuavexHandle Handle, QuavexText FileName, int32_t Index, uint32_t BASSFlags);
typedef int32_t (*QUAVEX_FN_Render)(TQuavexHandle Handle, int32_t Index);
typedef int32_t (*QUAVEX_FN_Free)(TQuavexHandle Handle);
typedef int32_t (*QUAVEX_FN_Close)(TQuavexHandle Handle, uint32_t Index);
typedef int32_t (*QUAVEX_FN_SetSettings)(TQuavexHandle Handle, const TQuavexSettings* Settings);
typedef int32_t (*QUAVEX_FN_GetSettings)(TQuavexHandle Handle, TQuavexSettings* Settings);
typedef int32_t (*QUAVEX_FN_GetSelectionPosition)(TQuavexHandle Handle, int32_t Index, int64_t* StartPos, int64_t* EndPos);
typedef int32_t (*QUAVEX_FN_StreamSaveWAV)(TQuavexHandle Handle, QuavexText OutFileName, int64_t StartPos, int64_t EndPos);
typedef int32_t (*QUAVEX_FN_StreamSaveWAV32)(TQuavexHandle Handle, QuavexText OutFileName, int64_t StartPos, int64_t EndPos);
typedef int32_t (*QUAVEX_FN_Clear)(TQuavexHandle Handle);
typedef int32_t (*QUAVEX_FN_Zoom)(TQuavexHandle Handle);
typedef int32_t (*QUAVEX_FN_ShowAll)(TQuavexHandle Handle);
typedef int32_t (*QUAVEX_FN_SelectAll)(TQuavexHandle Handle);
typedef int32_t (*QUAVEX_FN_PlaySelection)(TQuavexHandle Handle);
typedef int64_t (*QUAVEX_FN_GetStreamLength)(TQuavexHandle Handle, int32_t Index);
typedef QuavexBool (*QUAVEX_FN_ReAlign)(TQuavexHandle Handle, QuavexWindow ParentWindow);
typedef int32_t (*QUAVEX_FN_GetProgress)(TQuavexHandle Handle);
typedef QuavexBool (*QUAVEX_FN_Play)(TQuavexHandle Handle, int32_t Index, int64_t StartPos, int64_t EndPos, QuavexBool FadeIn);
typedef QuavexBool (*QUAVEX_FN_Pause)(TQuavexHandle Handle, int32_t Index);
typedef uint32_t (*QUAVEX_FN_GetBASSChannel)(TQuavexHandle Handle, int32_t Index);
typedef QuavexBool (*QUAVEX_FN_AddSubsong)(TQuavexHandle Handle, int32_t Index, QuavexText Artist, QuavexText Title, QuavexText AlbumTitle);
typedef QuavexBool (*QUAVEX_FN_SetActiveIndex)(TQuavexHandle Handle, int32_t Index);

/* The exports themselves, for hosts that link the library directly. */
QUAVEX_EXPORT TQuavexHandle Quavex_Create(QuavexWindow ParentWindow) QUAVEX_NOEXCEPT;
QUAVEX_EXPORT int32_t Quavex_Open(TQuavexHandle Handle, QuavexText FileName, int32_t Index, uint32_t BASSFlags) QUAVEX_NOEXCEPT;
QUAVEX_EXPORT int32_t Quavex_Render(TQuavexHandle Handle, int32_t Index) QUAVEX_NOEXCEPT;
QUAVEX_EXPORT int32_t Quavex_Free(TQuavexHandle Handle) QUAVEX_NOEXCEPT;
QUAVEX_EXPORT int32_t Quavex_Close(TQuavexHandle Handle, uint32_t Index) QUAVEX_NOEXCEPT;
QUAVEX_EXPORT int32_t Quavex_SetSettings(TQuavexHandle Handle, const TQuavexSettings* Settings) QUAVEX_NOEXCEPT;
QUAVEX_EXPORT int32_t Quavex_GetSettings(TQuavexHandle Handle, TQuavexSettings* Settings) QUAVEX_NOEXCEPT;
QUAVEX_EXPORT int32_t Quavex_GetSelectionPosition(TQuavexHandle Handle, int32_t Index, int64_t* StartPos, int64_t* EndPos) QUAVEX_NOEXCEPT;
QUAVEX_EXPORT int32_t Quavex_StreamSaveWAV(TQuavexHandle Handle, QuavexText OutFileName, int64_t StartPos, int64_t EndPos) QUAVEX_NOEXCEPT;
QUAVEX_EXPORT int32_t Quavex_StreamSaveWAV32(TQuavexHandle Handle, QuavexText OutFileName, int64_t StartPos, int64_t EndPos) QUAVEX_NOEXCEPT;
QUAVEX_EXPORT int32_t Quavex_Clear(TQuavexHandle Handle) QUAVEX_NOEXCEPT;
QUAVEX_EXPORT int32_t Quavex_Zoom(TQuavexHandle Handle) QUAVEX_NOEXCEPT;
QUAVEX_EXPORT int32_t Quavex_ShowAll(TQuavexHandle Handle) QUAVEX_NOEXCEPT;
QUAVEX_EXPORT int32_t Quavex_SelectAll(TQuavexHandle Handle) QUAVEX_NOEXCEPT;
QUAVEX_EXPORT int32_t Quavex_PlaySelection(TQuavexHandle Handle) QUAVEX_NOEXCEPT;
QUAVEX_EXPORT int64_t Quavex_GetStreamLength(TQuavexHandle Handle, int32_t Index) QUAVEX_NOEXCEPT;
QUAVEX_EXPORT QuavexBool Quavex_ReAlign(TQuavexHandle Handle, QuavexWindow ParentWindow) QUAVEX_NOEXCEPT;
QUAVEX_EXPORT int32_t Quavex_GetProgress(TQuavexHandle Handle) QUAVEX_NOEXCEPT;
QUAVEX_EXPORT QuavexBool Quavex_Play(TQuavexHandle Handle, int32_t Index, int64_t StartPos, int64_t EndPos, QuavexBool FadeIn) QUAVEX_NOEXCEPT;
QUAVEX_EXPORT QuavexBool Quavex_Pause(TQuavexHandle Handle, int32_t Index) QUAVEX_NOEXCEPT;
QUAVEX_EXPORT uint32_t Quavex_GetBASSChannel(TQuavexHandle Handle, int32_t Index) QUAVEX_NOEXCEPT;
QUAVEX_EXPORT QuavexBool Quavex_AddSubsong(TQuavexHandle Handle, int32_t Index, QuavexText Artist, QuavexText Title, QuavexText AlbumTitle) QUAVEX_NOEXCEPT;
QUAVEX_EXPORT QuavexBool Quavex_SetActiveIndex(TQuavexHandle Handle, int32_t Index) QUAVEX_NOEXCEPT;

/* The 23 names in binding order. */
#define QUAVEX_EXPORT_COUNT 23
#define QUAVEX_EXPORT_NAMES                                                                    \
    "Quavex_Create", "Quavex_Open", "Quavex_Render", "Quavex_Free", "Quavex_Close",            \
        "Quavex_SetSettings", "Quavex_GetSettings", "Quavex_GetSelectionPosition",             \
        "Quavex_StreamSaveWAV", "Quavex_StreamSaveWAV32", "Quavex_Clear", "Quavex_Zoom",        \
        "Quavex_ShowAll", "Quavex_SelectAll", "Quavex_PlaySelection", "Quavex_GetStreamLength", \
        "Quavex_ReAlign", "Quavex_GetProgress", "Quavex_Play", "Quavex_Pause",                  \
        "Quavex_GetBASSChannel", "Quavex_AddSubsong", "Quavex_SetActiveIndex"

#ifdef __cplusplus
}
#endif

#endif /* QUAVEX_LIBRARY_DEFS_H */
