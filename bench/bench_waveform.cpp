// SPDX-License-Identifier: LGPL-2.1-or-later
// Cost of the waveform cache against decoding alone: a 3-minute stereo MP3 (against `mpg123 -t`
// and our own decode loop) and the same music as WAV (against `sox FILE -n`), in CPU seconds.
// Then the whole process, as people run it: `tagwell waveform` against `mpg123 -q -t` on 3-minute
// VBR MP3s (lame -V 2) of three kinds: dense stereo chords (the benchmark's own), sparse plucked
// notes with a tremolo (quiet frames, which mpg123 decodes faster while the transforms cost the
// same) and the chords in mono; then the same three kinds an hour long; in turn, each process's
// wall and CPU seconds, the median of the ratios pair by pair.
// Goals: in process, the cache at most 1.15 times decoding alone (CPU time): the MP3 against
// `mpg123 -t` and against our decode loop, the WAV against `sox -n`. Whole processes: wall time at
// most 1.05 x `mpg123 -t`, CPU time at most 1.2 x. The KissFFT build of the engine takes about
// three times FFTW's time a transform: there the goal is wall time at most 1.15 x, and the CPU
// figures are printed without a goal.
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "AudioBackend.h"
#include "BenchGoals.h"
#include "BenchProcess.h"

namespace fs = std::filesystem;

namespace {

constexpr double kGoal = 1.15;  // the cache against decoding alone
// Whole processes against `mpg123 -q -t`.
#ifdef QUAVEX_FFT_KISSFFT
constexpr double kWallGoal = 1.15;
constexpr bool kCpuGoals = false;
#else
constexpr double kWallGoal = 1.05;
constexpr bool kCpuGoals = true;
#endif
constexpr double kCpuGoal = 1.2;

// A ratio's line: the figure and its verdict.
void PrintRatio(const char* what, double ratio) {
    if (!kCpuGoals) {
        std::printf("ratio %s: %.3f  (CPU; no goal with KissFFT)\n", what, ratio);
        return;
    }
    std::printf("ratio %s: %.3f  goal <= %.2f (CPU): %s\n", what, ratio, kGoal, bench::Verdict(ratio <= kGoal));
}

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

using bench::ProcessTimes;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// A and B in turn (one warm-up each), runs counted pairs: prints the medians of wall and CPU
// seconds and the median ratios, each against its goal.
void WholeProcess(const std::string& label, const std::vector<std::string>& a, const std::vector<std::string>& b,
                  int runs = 9) {
    if (bench::RunQuietly(a).wall < 0 || bench::RunQuietly(b).wall < 0) {
        std::printf("%s: cannot run %s or %s; goal: %s\n", label.c_str(), a[0].c_str(), b[0].c_str(),
                    bench::Verdict(false));
        return;
    }
    std::vector<double> aWall, bWall, aCpu, bCpu, wallRatios, cpuRatios;
    for (int i = 0; i < runs; ++i) {
        const ProcessTimes x = bench::RunQuietly(a), y = bench::RunQuietly(b);
        if (x.wall <= 0 || y.wall <= 0 || x.cpu <= 0 || y.cpu <= 0) continue;
        aWall.push_back(x.wall), bWall.push_back(y.wall), wallRatios.push_back(x.wall / y.wall);
        aCpu.push_back(x.cpu), bCpu.push_back(y.cpu), cpuRatios.push_back(x.cpu / y.cpu);
    }
    const auto line = [&](const char* what, const std::vector<double>& as, const std::vector<double>& bs,
                          const std::vector<double>& ratios, double goal) {
        if (goal <= 0) {
            std::printf("%s: whole process, %zu pairs, %s s median %.3f vs %.3f; ratio median %.3f (min %.3f, max %.3f)  "
                        "(no goal with KissFFT)\n",
                        label.c_str(), ratios.size(), what, Median(as), Median(bs), Median(ratios),
                        ratios.empty() ? 0 : *std::min_element(ratios.begin(), ratios.end()),
                        ratios.empty() ? 0 : *std::max_element(ratios.begin(), ratios.end()));
            return;
        }
        std::printf("%s: whole process, %zu pairs, %s s median %.3f vs %.3f; ratio median %.3f (min %.3f, max %.3f)  "
                    "goal <= %.2f (%s): %s\n",
                    label.c_str(), ratios.size(), what, Median(as), Median(bs), Median(ratios),
                    ratios.empty() ? 0 : *std::min_element(ratios.begin(), ratios.end()),
                    ratios.empty() ? 0 : *std::max_element(ratios.begin(), ratios.end()), goal, what,
                    bench::Verdict(!ratios.empty() && Median(ratios) <= goal));
    };
    line("wall", aWall, bWall, wallRatios, kWallGoal);
    line("CPU", aCpu, bCpu, cpuRatios, kCpuGoals ? kCpuGoal : 0);
}

size_t Cache(const std::string& file) {
    return audio::ComputeSampleCache(fs::path(file).u16string(), 0, nullptr, nullptr).cache.size();
}

}  // namespace

int main() {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each line as it comes, also into a pipe or a file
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
    PrintRatio("cache/mpg123-t", cacheMp3 / mpg123);
    PrintRatio("cache/own-decode", cacheMp3 / decodeMp3);

    // The sparse kind: single plucked notes with a tremolo and their decay, one a second.
    const std::string sparseBar = (dir / "sparse-bar.wav").string(), sparseWav = (dir / "sparse.wav").string();
    const std::string sparse = (dir / "sparse.mp3").string(), monoWav = (dir / "mono.wav").string();
    const std::string mono = (dir / "mono.mp3").string();
    if (!Shell("sox -r 44100 -c 2 -n " + sparseBar +
               " synth 1 pluck C4 : synth 1 pluck G4 : synth 1 pluck E4 : synth 1 pluck A3 : synth 1 pluck D4") ||
        !Shell("sox " + sparseBar + " " + sparseWav + " repeat 35 tremolo 6 60 norm -6 fade 0.5 0 4") ||
        !Shell("lame --quiet -V 2 " + sparseWav + " " + sparse) || !Shell("sox " + wav + " -c 1 " + monoWav) ||
        !Shell("lame --quiet -V 2 " + monoWav + " " + mono)) {
        std::fprintf(stderr, "bench_waveform: sox or lame failed\n");
        return 1;
    }
    // The hour-long kinds: each 3-minute WAV encoded once more without the encoder's info frame
    // (lame -t), so that twenty copies of it joined end to end are one valid VBR stream of an hour.
    struct Kind {
        const char* name;
        std::string threeMinutes, oneHour;
    };
    std::vector<Kind> kinds{{"dense stereo", mp3, {}}, {"sparse stereo", sparse, {}}, {"dense mono", mono, {}}};
    for (auto& [kind, wavFile] : {std::pair{&kinds[0], wav}, std::pair{&kinds[1], sparseWav}, std::pair{&kinds[2], monoWav}}) {
        const std::string part = (dir / (std::string("part-") + std::to_string(kind - kinds.data()) + ".mp3")).string();
        kind->oneHour = (dir / (std::string("hour-") + std::to_string(kind - kinds.data()) + ".mp3")).string();
        std::string join = "cat";
        for (int i = 0; i < 20; ++i) join += " " + part;
        if (!Shell("lame --quiet -t -V 2 " + wavFile + " " + part) || !Shell(join + " > " + kind->oneHour)) {
            std::fprintf(stderr, "bench_waveform: lame failed\n");
            return 1;
        }
    }
    std::printf("FFT: %s\n", QUAVEX_FFT_NAME);
    for (const Kind& kind : kinds)
        WholeProcess(std::string("tagwell waveform / mpg123 -q -t (3:00 VBR mp3, ") + kind.name + ")",
                     {TAGWELL_PATH, "waveform", kind.threeMinutes}, {"mpg123", "-q", "-t", kind.threeMinutes});
    // About two seconds a process: fewer pairs.
    for (const Kind& kind : kinds)
        WholeProcess(std::string("tagwell waveform / mpg123 -q -t (1:00:00 VBR mp3, ") + kind.name + ")",
                     {TAGWELL_PATH, "waveform", kind.oneHour}, {"mpg123", "-q", "-t", kind.oneHour}, 5);

    const double sox = Seconds([&] { Shell("sox " + wav + " -n"); });
    const double decodeWav = Seconds([&] { DecodeLoop(wav); });
    const double cacheWav = Seconds([&] { Cache(wav); });
    std::printf("wav 3:00 stereo: cache %.3f s, sox -n %.3f s, own decode loop %.3f s\n", cacheWav, sox, decodeWav);
    PrintRatio("cache/sox-n", cacheWav / sox);
    // Not a goal: reading WAV costs next to nothing, so this shows what the spectra cost.
    std::printf("ratio cache/own-decode (wav): %.3f\n", cacheWav / decodeWav);

    audio::Free();
    std::error_code ec;
    fs::remove_all(dir, ec);
    return bench::GoalsExitStatus();
}
