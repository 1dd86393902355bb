/* SPDX-License-Identifier: LGPL-2.1-or-later */
/*
 * quavex_play: a command-line player over the Quavex audio engine's C interface.
 *
 *   quavex_play [--nosound] [--seconds N] FILE
 *
 * Opens FILE (MPEG audio, WAV, AIFF, FLAC, Ogg or tracker music), plays it on the default sound
 * device (on the no-sound device, which plays against the clock, with --nosound or where no sound
 * device can start), shows the position on one line, and ends at the end of the file or after N
 * seconds. Build it with
 *
 *   cc -std=c11 quavex_play.c $(pkg-config --cflags --libs quavexaudio) -o quavex_play
 */
#define _POSIX_C_SOURCE 200809L /* nanosleep */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "QuavexAudio.h"

static void sleep_ms(long ms) {
    struct timespec ts = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&ts, NULL);
}

static int fail(const char* what) {
    const int32_t code = QuavexAudio_ErrorGetCode();
    fprintf(stderr, "quavex_play: %s: %s (error %d)\n", what, QuavexAudio_ErrorGetText(code), (int)code);
    QuavexAudio_Free();
    return 1;
}

int main(int argc, char** argv) {
    int nosound = 0;
    double limit = -1.0; /* seconds; negative: the whole file */
    const char* file = NULL;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--nosound") == 0) {
            nosound = 1;
        } else if (strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            char* end = NULL;
            limit = strtod(argv[++i], &end);
            if (*end != '\0' || limit < 0.0) {
                fprintf(stderr, "quavex_play: --seconds takes a number of seconds, not %s\n", argv[i]);
                return 2;
            }
        } else if (argv[i][0] != '-' && !file) {
            file = argv[i];
        } else {
            fprintf(stderr, "usage: quavex_play [--nosound] [--seconds N] FILE\n");
            return 2;
        }
    }
    if (!file) {
        fprintf(stderr, "usage: quavex_play [--nosound] [--seconds N] FILE\n");
        return 2;
    }

    printf("audio engine version 0x%08x\n", (unsigned)QuavexAudio_GetVersion());

    if (nosound || !QuavexAudio_Init(QUAVEXAUDIO_DEVICE_DEFAULT)) {
        if (!nosound) fprintf(stderr, "quavex_play: no sound device, playing without sound\n");
        if (!QuavexAudio_Init(QUAVEXAUDIO_DEVICE_NOSOUND)) return fail("cannot start the audio engine");
    }

    /* PRESCAN: the exact length, and exact seeking in MPEG files. The name is UTF-8. */
    const QuavexAudioHandle channel = QuavexAudio_StreamCreateFile(file, QUAVEXAUDIO_STREAM_PRESCAN);
    if (!channel) return fail(file);
    const int64_t length = QuavexAudio_ChannelGetLength(channel); /* bytes */
    const double seconds = QuavexAudio_ChannelBytes2Seconds(channel, length);
    printf("%s: %.2f s (%lld bytes)\n", file, seconds, (long long)length);

    if (!QuavexAudio_ChannelPlay(channel, QUAVEXAUDIO_TRUE)) return fail("cannot play");
    double at = 0.0;
    while (QuavexAudio_ChannelIsActive(channel) == QUAVEXAUDIO_ACTIVE_PLAYING ||
           QuavexAudio_ChannelIsActive(channel) == QUAVEXAUDIO_ACTIVE_STALLED) {
        at = QuavexAudio_ChannelBytes2Seconds(channel, QuavexAudio_ChannelGetPosition(channel));
        printf("\r%7.2f / %.2f s", at, seconds);
        fflush(stdout);
        if (limit >= 0.0 && at >= limit) break;
        sleep_ms(100);
    }
    at = QuavexAudio_ChannelBytes2Seconds(channel, QuavexAudio_ChannelGetPosition(channel));
    QuavexAudio_ChannelStop(channel);
    printf("\nplayed %.2f s\n", at);
    QuavexAudio_ChannelFree(channel);
    QuavexAudio_Free();
    return 0;
}
