/* SPDX-License-Identifier: LGPL-2.1-or-later */
/*
 * A host written in C that is not a Qt program: it makes a plain X11 window, loads the display
 * library with dlopen, binds the 23 functions with dlsym, opens a WAV file it writes itself,
 * renders until the waveform shows (checked in the window's pixels), plays the slot's channel
 * through the audio engine's C interface, selects all, exports the selection as WAV, closes the
 * slot and frees the component. It links only libdl and libX11; both libraries are bound by their
 * C names.
 *
 *   c_host WORKDIR      exit status 0 when every check held
 *
 * With --leave-open it is a hurried host instead: once the waveform shows it returns from main
 * without closing the slot, freeing the component or stopping the audio engine; with --exit it
 * calls exit() there. The library must let such a process end cleanly (status 0).
 */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "QuavexAudio.h"
#include "QuavexLibraryDefs.h"

static int failures = 0;

#define CHECK(cond)                                                              \
    do {                                                                         \
        if (!(cond)) {                                                           \
            fprintf(stderr, "c_host: check failed at line %d: %s\n", __LINE__, #cond); \
            ++failures;                                                          \
        }                                                                        \
    } while (0)

/* A function pointer from dlsym's object pointer (ISO C has no cast between the two). */
#define BIND(var, address) memcpy(&(var), &(address), sizeof(var))

static void sleep_ms(int ms) {
    struct timespec ts = {ms / 1000, (long)(ms % 1000) * 1000000L};
    nanosleep(&ts, NULL);
}

/* The audio engine's functions the host calls, bound by name from libquavexaudio.so.1. */
static struct {
    QuavexAudioBool (*Init)(int32_t);
    QuavexAudioBool (*Free)(void);
    int32_t (*ErrorGetCode)(void);
    QuavexAudioBool (*ChannelPlay)(QuavexAudioHandle, QuavexAudioBool);
    QuavexAudioBool (*ChannelPause)(QuavexAudioHandle);
    QuavexAudioBool (*ChannelStop)(QuavexAudioHandle);
    uint32_t (*ChannelIsActive)(QuavexAudioHandle);
    int64_t (*ChannelGetLength)(QuavexAudioHandle);
    int64_t (*ChannelGetPosition)(QuavexAudioHandle);
    double (*ChannelBytes2Seconds)(QuavexAudioHandle, int64_t);
} audio;

static int bind_audio(void* lib) {
    struct {
        const char* name;
        void* target;
        size_t size;
    } names[] = {
#define AUDIO_FN(f) {"QuavexAudio_" #f, &audio.f, sizeof audio.f}
        AUDIO_FN(Init), AUDIO_FN(Free), AUDIO_FN(ErrorGetCode), AUDIO_FN(ChannelPlay),
        AUDIO_FN(ChannelPause), AUDIO_FN(ChannelStop), AUDIO_FN(ChannelIsActive),
        AUDIO_FN(ChannelGetLength), AUDIO_FN(ChannelGetPosition), AUDIO_FN(ChannelBytes2Seconds),
#undef AUDIO_FN
    };
    int bound = 1;
    for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i) {
        void* address = dlsym(lib, names[i].name);
        if (!address) {
            fprintf(stderr, "c_host: missing %s\n", names[i].name);
            bound = 0;
            continue;
        }
        memcpy(names[i].target, &address, names[i].size);
    }
    return bound;
}

/* What a host does with the channel a slot plays: play it, see it advance, pause, stop. */
static void play_channel(QuavexAudioHandle channel, int64_t length) {
    CHECK(audio.ChannelGetLength(channel) == length);
    CHECK(fabs(audio.ChannelBytes2Seconds(channel, length) - 4.0) < 1e-9);
    CHECK(audio.ChannelPlay(channel, QUAVEXAUDIO_TRUE) == QUAVEXAUDIO_TRUE);
    CHECK(audio.ChannelIsActive(channel) == QUAVEXAUDIO_ACTIVE_PLAYING);
    int64_t position = 0;
    for (int i = 0; i < 200 && position <= 0; ++i) {
        sleep_ms(10);
        position = audio.ChannelGetPosition(channel);
    }
    CHECK(position > 0);
    CHECK(audio.ChannelPause(channel) == QUAVEXAUDIO_TRUE);
    CHECK(audio.ChannelIsActive(channel) == QUAVEXAUDIO_ACTIVE_PAUSED);
    CHECK(audio.ChannelStop(channel) == QUAVEXAUDIO_TRUE);
    CHECK(audio.ChannelIsActive(channel) == QUAVEXAUDIO_ACTIVE_STOPPED);
}

static void put_le(FILE* f, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) fputc((int)((v >> (8 * i)) & 0xFF), f);
}

/* Four seconds of stereo 16-bit sound: a decaying tone on every half second. */
static int write_wav(const char* path) {
    const uint32_t rate = 44100, frames = rate * 4;
    FILE* f = fopen(path, "wb");
    if (!f) return 0;
    fwrite("RIFF", 1, 4, f);
    put_le(f, 36 + frames * 4, 4);
    fwrite("WAVEfmt ", 1, 8, f);
    put_le(f, 16, 4);
    put_le(f, 1, 2);
    put_le(f, 2, 2);
    put_le(f, rate, 4);
    put_le(f, rate * 4, 4);
    put_le(f, 4, 2);
    put_le(f, 16, 2);
    fwrite("data", 1, 4, f);
    put_le(f, frames * 4, 4);
    for (uint32_t i = 0; i < frames; ++i) {
        const double t = (double)(i % (rate / 2)) / rate;
        const double s = sin(2.0 * 3.14159265358979 * 330.0 * (double)i / rate) * exp(-t * 6.0) * 0.8;
        const int16_t v = (int16_t)lround(s * 32000.0);
        put_le(f, (uint16_t)v, 2);
        put_le(f, (uint16_t)v, 2);
    }
    return fclose(f) == 0;
}

/* UTF-16 copy of an ASCII path. */
static uint16_t* utf16(const char* text) {
    size_t n = strlen(text);
    uint16_t* out = calloc(n + 1, sizeof(uint16_t));
    for (size_t i = 0; i < n; ++i) out[i] = (unsigned char)text[i];
    return out;
}

/* Pixels of the window whose colour is the waveform's green (0x00BB00 up colour). */
static long green_pixels(Display* dpy, Window win, unsigned w, unsigned h) {
    XImage* img = XGetImage(dpy, win, 0, 0, w, h, AllPlanes, ZPixmap);
    if (!img) return -1;
    long count = 0;
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) {
            const unsigned long p = XGetPixel(img, (int)x, (int)y);
            const int r = (int)((p >> 16) & 0xFF), g = (int)((p >> 8) & 0xFF), b = (int)(p & 0xFF);
            if (g > 60 && g > r + 40 && g > b + 40) ++count;
        }
    XDestroyImage(img);
    return count;
}

/* What a hurried host leaves behind stays reachable to the end (the leak checker's view). */
static Display* left_display = NULL;

int main(int argc, char** argv) {
    const int leave = argc == 3 && strcmp(argv[1], "--leave-open") == 0;
    const int hurried_exit = argc == 3 && strcmp(argv[1], "--exit") == 0;
    if (argc != 2 && !leave && !hurried_exit) {
        fprintf(stderr, "usage: c_host [--leave-open|--exit] WORKDIR\n");
        return 2;
    }
    const char* workdir = argv[argc - 1];
    char wav[4096], out[4096];
    snprintf(wav, sizeof wav, "%s/c_host_in.wav", workdir);
    snprintf(out, sizeof out, "%s/c_host_out.wav", workdir);
    if (!write_wav(wav)) {
        perror(wav);
        return 2;
    }

    Display* dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fprintf(stderr, "c_host: no X display\n");
        return 2;
    }
    const unsigned width = 683, height = 263;
    Window win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, width, height, 0, 0,
                                     WhitePixel(dpy, DefaultScreen(dpy)));
    XSelectInput(dpy, win, StructureNotifyMask);
    XMapWindow(dpy, win);
    for (XEvent e;;) {
        XNextEvent(dpy, &e);
        if (e.type == MapNotify) break;
    }

    /* Mesa's software driver is unloaded at exit before the leak checker runs, which then cannot
       name the driver's one-time allocations; kept loaded, the suppressions match them. */
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE);

    void* audio_lib = dlopen(QUAVEXAUDIO_LIBRARY_FILE, RTLD_NOW | RTLD_GLOBAL);
    CHECK(audio_lib != NULL);
    if (!audio_lib || !bind_audio(audio_lib)) return 1;
    CHECK(audio.Init(QUAVEXAUDIO_DEVICE_NOSOUND) == QUAVEXAUDIO_TRUE);

    void* lib = dlopen(QUAVEX_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        fprintf(stderr, "c_host: %s\n", dlerror());
        return 1;
    }
    static const char* names[QUAVEX_EXPORT_COUNT] = {QUAVEX_EXPORT_NAMES};
    void* fn[QUAVEX_EXPORT_COUNT];
    for (int i = 0; i < QUAVEX_EXPORT_COUNT; ++i) {
        fn[i] = dlsym(lib, names[i]);
        if (!fn[i]) fprintf(stderr, "c_host: missing %s\n", names[i]);
        CHECK(fn[i] != NULL);
    }
    if (failures) return 1;
    QUAVEX_FN_Create Create;
    BIND(Create, fn[0]);
    QUAVEX_FN_Open Open;
    BIND(Open, fn[1]);
    QUAVEX_FN_Render Render;
    BIND(Render, fn[2]);
    QUAVEX_FN_Free Free;
    BIND(Free, fn[3]);
    QUAVEX_FN_Close Close;
    BIND(Close, fn[4]);
    QUAVEX_FN_GetSettings GetSettings;
    BIND(GetSettings, fn[6]);
    QUAVEX_FN_GetSelectionPosition GetSelectionPosition;
    BIND(GetSelectionPosition, fn[7]);
    QUAVEX_FN_StreamSaveWAV StreamSaveWAV;
    BIND(StreamSaveWAV, fn[8]);
    QUAVEX_FN_SelectAll SelectAll;
    BIND(SelectAll, fn[13]);
    QUAVEX_FN_GetStreamLength GetStreamLength;
    BIND(GetStreamLength, fn[15]);
    QUAVEX_FN_ReAlign ReAlign;
    BIND(ReAlign, fn[16]);
    QUAVEX_FN_GetBASSChannel GetBASSChannel;
    BIND(GetBASSChannel, fn[20]);
    QUAVEX_FN_SetActiveIndex SetActiveIndex;
    BIND(SetActiveIndex, fn[22]);

    /* Nil handles answer with the failure values. */
    CHECK(Render(NULL, 0) == QUAVEX_FAILED);
    CHECK(GetStreamLength(NULL, 0) == 0);
    CHECK(SetActiveIndex(NULL, 0) == QUAVEX_FALSE);

    TQuavexHandle h = Create((QuavexWindow)win);
    CHECK(h != NULL);
    if (!h) return 1;
    TQuavexSettings settings;
    memset(&settings, 0x5A, sizeof settings);
    CHECK(GetSettings(h, &settings) == QUAVEX_DONE);
    CHECK(settings.AllowSelect == QUAVEX_TRUE && settings.SampleResolution == 300000);

    uint16_t* name = utf16(wav);
    CHECK(Open(h, name, 0, QUAVEX_STREAM_PRESCAN) == QUAVEX_DONE);
    free(name);
    CHECK(SetActiveIndex(h, 0) == QUAVEX_TRUE);

    /* The waveform is computed in the library's worker thread; the render calls let the library
       handle its events meanwhile. */
    int64_t length = 0;
    for (int i = 0; i < 1800 && length == 0; ++i) {
        Render(h, 0);
        length = GetStreamLength(h, 0);
        sleep_ms(33);
    }
    CHECK(length == 44100LL * 4 * 4);
    long green = 0;
    for (int i = 0; i < 60; ++i) { /* the start-up turn, then a settled frame */
        Render(h, 0);
        sleep_ms(33);
    }
    XSync(dpy, False);
    green = green_pixels(dpy, win, width, height);
    printf("c_host: stream length %lld bytes, %ld waveform pixels\n", (long long)length, green);
    CHECK(green > 500);

    if (leave || hurried_exit) {
        /* No Quavex_Close, Quavex_Free or QuavexAudio_Free: the process simply ends. */
        left_display = dpy;
        printf("c_host: leaving with the stream open\n");
        if (hurried_exit) exit(failures ? 1 : 0);
        return failures ? 1 : 0;
    }

    const QuavexAudioHandle channel = GetBASSChannel(h, 0);
    CHECK(channel != 0);
    play_channel(channel, length);

    CHECK(ReAlign(h, (QuavexWindow)win) == QUAVEX_TRUE);
    CHECK(SelectAll(h) == QUAVEX_DONE);
    int64_t start = -1, end = -1;
    CHECK(GetSelectionPosition(h, 0, &start, &end) == QUAVEX_DONE);
    CHECK(start == 0 && end == length);
    uint16_t* outName = utf16(out);
    CHECK(StreamSaveWAV(h, outName, start, end) == QUAVEX_DONE);
    free(outName);
    FILE* f = fopen(out, "rb");
    CHECK(f != NULL);
    if (f) {
        fseek(f, 0, SEEK_END);
        const long size = ftell(f);
        fclose(f);
        printf("c_host: exported %ld bytes\n", size);
        CHECK(size == 44 + length);
    }

    CHECK(Close(h, 0) == QUAVEX_DONE);
    /* The closed slot's channel is gone: the engine answers its handle with the failure value. */
    CHECK(audio.ChannelPlay(channel, QUAVEXAUDIO_FALSE) == QUAVEXAUDIO_FALSE);
    CHECK(audio.ErrorGetCode() == QUAVEXAUDIO_ERROR_HANDLE);
    CHECK(Free(h) == QUAVEX_DONE);
    /* A freed handle reaches nothing. */
    CHECK(Free(h) == QUAVEX_FAILED);
    CHECK(GetStreamLength(h, 0) == 0);
    CHECK(Render(h, 0) == QUAVEX_FAILED);

    CHECK(audio.Free() == QUAVEXAUDIO_TRUE);
    /* The libraries stay loaded to the end of the process: unloading them would also unload Qt
       and ICU, and the leak checker could no longer tell their one-time allocations apart. */
    (void)lib;
    (void)audio_lib;
    XDestroyWindow(dpy, win);
    XCloseDisplay(dpy);
    if (failures) fprintf(stderr, "c_host: %d check(s) failed\n", failures);
    else printf("c_host: all checks held\n");
    return failures ? 1 : 0;
}
