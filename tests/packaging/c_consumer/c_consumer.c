/* SPDX-License-Identifier: LGPL-2.1-or-later */
/*
 * A C program linked against the installed display library and audio engine: it starts the
 * engine on the no-sound device, opens WAVFILE as a channel, checks its length and plays it a
 * little, and calls the display library with a nil handle (which answers with the failure values).
 *
 *   c_consumer WAVFILE BYTES    exit status 0 when the channel is BYTES long and everything held
 */
#define _POSIX_C_SOURCE 200809L
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "QuavexAudio.h"
#include "QuavexLibraryDefs.h"

static int failures = 0;
#define CHECK(cond)                                                                        \
    do {                                                                                   \
        if (!(cond)) {                                                                     \
            fprintf(stderr, "c_consumer: check failed at line %d: %s\n", __LINE__, #cond); \
            ++failures;                                                                    \
        }                                                                                  \
    } while (0)

int main(int argc, char** argv) {
    if (argc != 3) {
        fputs("usage: c_consumer WAVFILE BYTES\n", stderr);
        return 2;
    }
    CHECK(Quavex_GetStreamLength(NULL, 0) == 0);
    CHECK(Quavex_Render(NULL, 0) == QUAVEX_FAILED);
    CHECK(Quavex_SetActiveIndex(NULL, 0) == QUAVEX_FALSE);

    if (!QuavexAudio_Init(QUAVEXAUDIO_DEVICE_NOSOUND)) {
        fprintf(stderr, "c_consumer: %s\n", QuavexAudio_ErrorGetText(QuavexAudio_ErrorGetCode()));
        return 1;
    }
    const QuavexAudioHandle channel = QuavexAudio_StreamCreateFile(argv[1], QUAVEXAUDIO_STREAM_PRESCAN);
    CHECK(channel != 0);
    CHECK(QuavexAudio_ChannelGetLength(channel) == atoll(argv[2]));
    CHECK(QuavexAudio_ChannelPlay(channel, QUAVEXAUDIO_TRUE));
    int64_t position = 0;
    for (int i = 0; i < 200 && position <= 0; ++i) {
        const struct timespec ten_ms = {0, 10000000L};
        nanosleep(&ten_ms, NULL);
        position = QuavexAudio_ChannelGetPosition(channel);
    }
    CHECK(position > 0);
    CHECK(QuavexAudio_ChannelFree(channel));
    CHECK(!QuavexAudio_ChannelIsActive(channel));
    CHECK(QuavexAudio_ErrorGetCode() == QUAVEXAUDIO_ERROR_HANDLE);
    CHECK(QuavexAudio_Free());
    printf("c_consumer: %s\n", failures ? "FAILED" : "ok");
    return failures ? 1 : 0;
}
