/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* The version of the audio engine library a program is compiled against (QuavexAudio.h and
   AudioBackend.h include it): the project's version. QUAVEXAUDIO_VERSION packs it as
   (major << 16) | (minor << 8) | patch, the form QuavexAudio_GetVersion gives at run time.
   The build checks that it says the project's version. */
#ifndef QUAVEXAUDIO_VERSION_H
#define QUAVEXAUDIO_VERSION_H

#include <stdint.h>

#define QUAVEXAUDIO_VERSION_MAJOR 1
#define QUAVEXAUDIO_VERSION_MINOR 0
#define QUAVEXAUDIO_VERSION_PATCH 0
#define QUAVEXAUDIO_VERSION_STRING "1.0.0"
#define QUAVEXAUDIO_VERSION \
    ((uint32_t)((QUAVEXAUDIO_VERSION_MAJOR << 16) | (QUAVEXAUDIO_VERSION_MINOR << 8) | QUAVEXAUDIO_VERSION_PATCH))

#endif
