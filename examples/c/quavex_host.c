/* SPDX-License-Identifier: LGPL-2.1-or-later */
/*
 * quavex_host: the Quavex waveform display in a plain X11 window, from C, without Qt.
 *
 *   quavex_host [--nosound] [--frames N] FILE
 *
 * Shows FILE on the display; the left mouse button sets the selection start, the right button its
 * end, the wheel zooms. Keys: space plays the selection (or all of it), p pauses and resumes,
 * a selects all, z zooms to the selection, s shows all, q or Escape ends. With --frames N the
 * program ends by itself after N frames once the waveform is there, and prints the stream's
 * length and the selection. Build it with
 *
 *   cc -std=c11 quavex_host.c $(pkg-config --cflags --libs quavexlibrary quavexaudio x11) -o quavex_host
 */
#define _POSIX_C_SOURCE 200809L /* nanosleep */
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "QuavexAudio.h"
#include "QuavexLibraryDefs.h"

static void sleep_ms(long ms) {
    struct timespec ts = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&ts, NULL);
}

/* The library takes file names as zero-terminated UTF-16. A UTF-8 name converted (never more
   UTF-16 units than UTF-8 bytes); NULL for a name that is not UTF-8. The caller frees it. */
static uint16_t* utf16_from_utf8(const char* text) {
    const unsigned char* p = (const unsigned char*)text;
    uint16_t* out = malloc((strlen(text) + 1) * sizeof *out);
    size_t o = 0;
    while (out && *p) {
        uint32_t cp;
        int extra;
        if (*p < 0x80) cp = *p, extra = 0;
        else if ((*p & 0xE0) == 0xC0) cp = *p & 0x1Fu, extra = 1;
        else if ((*p & 0xF0) == 0xE0) cp = *p & 0x0Fu, extra = 2;
        else if ((*p & 0xF8) == 0xF0) cp = *p & 0x07u, extra = 3;
        else break;
        for (++p; extra > 0 && (*p & 0xC0) == 0x80; --extra, ++p) cp = (cp << 6) | (*p & 0x3Fu);
        if (extra > 0) break;
        if (cp >= 0x10000) {
            out[o++] = (uint16_t)(0xD800 + ((cp - 0x10000) >> 10));
            out[o++] = (uint16_t)(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out[o++] = (uint16_t)cp;
        }
    }
    if (out && *p) { /* stopped at a byte that is not UTF-8 */
        free(out);
        return NULL;
    }
    if (out) out[o] = 0;
    return out;
}

int main(int argc, char** argv) {
    int nosound = 0;
    long frames = -1; /* negative: until the window is closed */
    const char* file = NULL;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--nosound") == 0) nosound = 1;
        else if (strcmp(argv[i], "--frames") == 0 && i + 1 < argc) frames = strtol(argv[++i], NULL, 10);
        else if (argv[i][0] != '-' && !file) file = argv[i];
        else file = NULL, i = argc;
    }
    if (!file) {
        fprintf(stderr, "usage: quavex_host [--nosound] [--frames N] FILE\n");
        return 2;
    }

    Display* dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fprintf(stderr, "quavex_host: cannot open the X display\n");
        return 1;
    }
    Window win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 800, 300, 0, 0,
                                     BlackPixel(dpy, DefaultScreen(dpy)));
    XStoreName(dpy, win, "quavex_host");
    XSelectInput(dpy, win, StructureNotifyMask | KeyPressMask);
    Atom closing = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(dpy, win, &closing, 1);
    XMapWindow(dpy, win);
    for (XEvent e;;) { /* the display is made inside a mapped window */
        XNextEvent(dpy, &e);
        if (e.type == MapNotify) break;
    }

    /* The host starts the audio engine; the display plays through it. */
    if (nosound || !QuavexAudio_Init(QUAVEXAUDIO_DEVICE_DEFAULT)) QuavexAudio_Init(QUAVEXAUDIO_DEVICE_NOSOUND);

    TQuavexHandle h = Quavex_Create((QuavexWindow)win);
    if (!h) {
        fprintf(stderr, "quavex_host: the display cannot be made in the window\n");
        return 1;
    }
    TQuavexSettings settings;
    Quavex_GetSettings(h, &settings);
    settings.FollowCursor = QUAVEX_TRUE; /* scroll with the playing position */
    Quavex_SetSettings(h, &settings);

    uint16_t* name = utf16_from_utf8(file);
    if (!name) {
        fprintf(stderr, "quavex_host: the file name is not UTF-8\n");
        return 1;
    }
    Quavex_Open(h, name, 0, QUAVEX_STREAM_PRESCAN); /* slot 0; the file is read in the background */
    free(name);
    Quavex_SetActiveIndex(h, 0);

    /* Opening goes on in the library's worker thread: the slot's length stays 0 until the file is
       read, and stays 0 for a file that cannot be read (Quavex_GetProgress shows the work). */
    int running = 1, paused = 0;
    long shown = 0;
    for (long waited = 0; running; ++waited) {
        while (XPending(dpy)) {
            XEvent e;
            XNextEvent(dpy, &e);
            if (e.type == ConfigureNotify) {
                Quavex_ReAlign(h, (QuavexWindow)win); /* follow the window's new size */
            } else if (e.type == ClientMessage && (Atom)e.xclient.data.l[0] == closing) {
                running = 0;
            } else if (e.type == KeyPress) {
                switch (XLookupKeysym(&e.xkey, 0)) {
                case XK_space: Quavex_PlaySelection(h); paused = 0; break;
                case XK_p: Quavex_Pause(h, 0); paused = !paused; break;
                case XK_a: Quavex_SelectAll(h); break;
                case XK_z: Quavex_Zoom(h); break;
                case XK_s: Quavex_ShowAll(h); break;
                case XK_q: case XK_Escape: running = 0; break;
                default: break;
                }
            }
        }
        Quavex_Render(h, 0);
        sleep_ms(33);
        const int64_t length = Quavex_GetStreamLength(h, 0);
        if (length > 0) ++shown;
        if (frames >= 0 && (shown >= frames || waited > 30L * 60)) break; /* 60 s at most */
    }

    const int64_t length = Quavex_GetStreamLength(h, 0);
    int64_t start = 0, end = 0;
    Quavex_SelectAll(h);
    Quavex_GetSelectionPosition(h, 0, &start, &end);
    printf("%s: %lld bytes, selection %lld to %lld, %d frames shown\n", file, (long long)length,
           (long long)start, (long long)end, (int)shown);
    Quavex_Close(h, 0);
    Quavex_Free(h);
    QuavexAudio_Free();
    XDestroyWindow(dpy, win);
    XCloseDisplay(dpy);
    return length > 0 ? 0 : 1;
}
