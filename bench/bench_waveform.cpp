// Cost of the waveform cache against decoding alone: a 3-minute stereo MP3 (against `mpg123 -t`
// and our own decode loop) and the same music as WAV (against `sox FILE -n`), in CPU seconds.
// Goal: at most 1.15.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "AudioBackend.h"

namespace fs = std::filesystem;

namespace {

// CPU seconds (this process and its finished children, user + system) of the best of runs: the
// machine is shared, so wall time says more about the neighbours than about the work.
double CpuSeconds() {
    double total = 0;
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        getrusage(who, &usage);
        total += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    return total;
}

double Seconds(const std::function<void()>& work, int runs = 5) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const double start = CpuSeconds();
        work();
        best = std::min(best, CpuSeconds() - start);
    }
    return best;
}

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

// Decoding alone through the backend, as the cache decoder is opened, with plain 16-bit requests.
void DecodeLoop(const std::string& file) {
    const uint32_t h = audio::StreamCreateFile(false, file.c_str(), 0, 0, audio::AUDIO_STREAM_DECODE | audio::AUDIO_STREAM_PRESCAN);
    std::vector<uint8_t> block(512 * 4);
    while (audio::ChannelGetData(h, block.data(), static_cast<uint32_t>(block.size())) > 0) {
    }
    audio::StreamFree(h);
}

size_t Cache(const std::string& file) {
    return audio::ComputeSampleCache(fs::path(file).u16string(), 0, nullptr, nullptr).cache.size();
}

}  // namespace

int main() {
    std::string pattern = (fs::temp_directory_path() / "benchwave-XXXXXX").string();
    const fs::path dir = mkdtemp(pattern.data());
    const std::string wav = (dir / "song.wav").string(), mp3 = (dir / "song.mp3").string();
    // Plucked chords with their own decay, repeated for three minutes.
    const std::string bar = (dir / "bar.wav").string();
    if (!Shell("sox -r 44100 -c 2 -n " + bar +
               " synth 0.5 pluck C3 pluck G3 pluck E4 pluck C2 : synth 0.5 pluck A2 pluck E3 pluck C4 pluck A1"
               " : synth 0.5 pluck F2 pluck C3 pluck A3 pluck F1 : synth 0.5 pluck G2 pluck D3 pluck B3 pluck G1") ||
        !Shell("sox " + bar + " " + wav + " repeat 89 norm -1 fade 2 0 4") ||
        !Shell("lame --quiet -V 2 " + wav + " " + mp3)) {
        std::fprintf(stderr, "bench_waveform: sox or lame failed\n");
        return 1;
    }
    audio::Init(audio::AUDIO_DEVICE_NOSOUND);

    const double mpg123 = Seconds([&] { Shell("mpg123 -q -t " + mp3); });
    const double decodeMp3 = Seconds([&] { DecodeLoop(mp3); });
    size_t points = 0;
    const double cacheMp3 = Seconds([&] { points = Cache(mp3) / 2; });
    std::printf("mp3 3:00 stereo: cache %.3f s (%zu points), mpg123 -t %.3f s, own decode loop %.3f s\n", cacheMp3,
                points, mpg123, decodeMp3);
    std::printf("ratio cache/mpg123-t: %.3f\n", cacheMp3 / mpg123);
    std::printf("ratio cache/own-decode: %.3f\n", cacheMp3 / decodeMp3);

    const double sox = Seconds([&] { Shell("sox " + wav + " -n"); });
    const double decodeWav = Seconds([&] { DecodeLoop(wav); });
    const double cacheWav = Seconds([&] { Cache(wav); });
    std::printf("wav 3:00 stereo: cache %.3f s, sox -n %.3f s, own decode loop %.3f s\n", cacheWav, sox, decodeWav);
    std::printf("ratio cache/sox-n: %.3f\n", cacheWav / sox);
    std::printf("ratio cache/own-decode (wav): %.3f\n", cacheWav / decodeWav);
    std::printf("goal: cache at most 1.15 x decoding alone\n");

    audio::Free();
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
