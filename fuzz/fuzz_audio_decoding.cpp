// SPDX-License-Identifier: LGPL-2.1-or-later
// Opens arbitrary bytes as a file through the audio engine, as a stream and as tracker music,
// and decodes a bounded stretch of what opens: length, samples, spectra, a seek and its
// position, all on the no-sound device.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "AudioBackend.h"

namespace {

std::string InputPath() {
    static const std::string path = "/tmp/fuzz_audio_decoding-" + std::to_string(::getpid());
    return path;
}

bool WriteInput(const uint8_t* data, size_t size) {
    const int fd = ::open(InputPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = true;
    for (size_t done = 0; ok && done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    ::close(fd);
    return ok;
}

// Up to 64 requests of each kind: a few seconds of sound at most, whatever length is claimed.
void Decode(uint32_t handle) {
    using namespace audio;
    std::array<float, 4096> buffer{};
    const int64_t length = ChannelGetLength(handle, AUDIO_POS_BYTE);
    AudioChannelInfo info{};
    ChannelGetInfo(handle, &info);
    for (int i = 0; i < 64; ++i)
        if (ChannelGetData(handle, buffer.data(), AUDIO_DATA_FLOAT | sizeof(buffer)) <= 0) break;
    for (int i = 0; i < 8; ++i)
        if (ChannelGetData(handle, buffer.data(), AUDIO_DATA_FFT1024) <= 0) break;
    if (length > 0) ChannelSetPosition(handle, length / 2, AUDIO_POS_BYTE);
    ChannelBytes2Seconds(handle, ChannelGetPosition(handle, AUDIO_POS_BYTE));
    for (int i = 0; i < 8; ++i)
        if (ChannelGetData(handle, buffer.data(), sizeof(buffer) / 2) <= 0) break;
}

}  // namespace

// libvorbis keeps what it read of a malformed Ogg Vorbis stream's headers when libsndfile gives up
// on the stream (5,784 bytes a file, freed by nobody): a known leak of the system libraries.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbis.so\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return audio::Init(audio::AUDIO_DEVICE_NOSOUND) ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace audio;
    if (!WriteInput(data, size)) return 0;
    const std::string path = InputPath();
    if (const uint32_t music = MusicLoad(false, path.c_str(), 0, 0, AUDIO_STREAM_DECODE | AUDIO_MUSIC_STOPBACK | AUDIO_STREAM_PRESCAN, 0)) {
        Decode(music);
        MusicFree(music);
    }
    if (const uint32_t stream = StreamCreateFile(false, path.c_str(), 0, 0, AUDIO_STREAM_DECODE | AUDIO_STREAM_PRESCAN)) {
        Decode(stream);
        StreamFree(stream);
    }
    ::unlink(path.c_str());
    return 0;
}
