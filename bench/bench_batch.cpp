// SPDX-License-Identifier: LGPL-2.1-or-later
// A library at once: `tagwell waveform --store` over 200 generated 20-second MP3s (stereo, lame
// 128 kbit/s, each file different), as whole processes:
//   -j 2 against -j 1 (goal: at least 1.8 times the throughput on two processors),
//   against a shell loop of one `tagwell waveform --store FILE` per file,
//   and the second run, every stored waveform current (goal: at most 2 ms a file).
// Each compute run starts from the untagged files. Wall time and the processes' CPU time (user +
// system) are printed: on a shared machine the wall time says as much about the neighbours. Both
// goals are judged on wall time (throughput is what a user waits for); a missed one prints
// "MISSED" and the program exits with 1.
// Usage: bench_batch [ROUNDS] (default 3; the medians of the rounds are compared).
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>

#include "BenchGoals.h"
#include "BenchProcess.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 200;

using Cost = bench::ProcessTimes;

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct Series {
    const char* label;
    std::vector<std::string> argv;
    bool fresh;  // starts from the untagged files
    std::vector<double> wall, cpu;
};

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::string pattern = (fs::temp_directory_path() / "benchbatch-XXXXXX").string();
    const fs::path dir = mkdtemp(pattern.data());
    const fs::path originals = dir / "originals", library = dir / "library";
    fs::create_directories(originals);
    // Twenty seconds of plucked chords; each file is encoded from its own pitch, so no two are alike.
    std::printf("making %d 20-second MP3 files...\n", kFiles);
    std::fflush(stdout);
    for (int i = 0; i < kFiles; ++i) {
        const std::string wav = (dir / "song.wav").string();
        const std::string mp3 = (originals / ("song" + std::to_string(i) + ".mp3")).string();
        const std::string pitch = std::to_string(110 + i);
        if (!Shell("sox -q -r 44100 -c 2 -n " + wav + " synth 20 pluck " + pitch + " pluck " + std::to_string(165 + i) +
                   " tremolo 2 60") ||
            !Shell("lame --quiet -b 128 " + wav + " " + mp3)) {
            std::fprintf(stderr, "bench_batch: sox or lame failed\n");
            return 1;
        }
    }
    const std::string tagwell = TAGWELL_PATH, folder = library.string();
    const std::string loop = "for f in '" + folder + "'/*.mp3; do '" + tagwell + "' waveform --store \"$f\" || exit 1; done";
    std::vector<Series> series{
        {"-j 1", {tagwell, "waveform", "--store", "-j", "1", "-r", folder}, true, {}, {}},
        {"-j 2", {tagwell, "waveform", "--store", "-j", "2", "-r", folder}, true, {}, {}},
        {"shell loop", {"sh", "-c", loop}, true, {}, {}},
        {"all current, -j 2", {tagwell, "waveform", "--store", "-j", "2", "-r", folder}, false, {}, {}},
        {"all current, -j 1", {tagwell, "waveform", "--store", "-j", "1", "-r", folder}, false, {}, {}},
    };
    for (int round = 0; round < rounds; ++round) {
        for (Series& s : series) {
            if (s.fresh) {
                fs::remove_all(library);
                fs::copy(originals, library);
                Shell("sync");
            }
            const Cost cost = bench::RunQuietly(s.argv);
            if (cost.wall < 0) {
                std::fprintf(stderr, "bench_batch: %s failed\n", s.label);
                fs::remove_all(dir);
                return 1;
            }
            s.wall.push_back(cost.wall), s.cpu.push_back(cost.cpu);
            std::printf("round %d %-18s wall %7.3f s  cpu %7.3f s\n", round + 1, s.label, cost.wall, cost.cpu);
            std::fflush(stdout);
        }
    }
    std::printf("\n%d files of 20 s, %d round(s), medians:\n", kFiles, rounds);
    for (const Series& s : series)
        std::printf("  %-18s wall %7.3f s (%6.2f files/s, %6.2f ms a file)  cpu %7.3f s (%6.2f ms a file)\n", s.label,
                    Median(s.wall), kFiles / Median(s.wall), 1000 * Median(s.wall) / kFiles, Median(s.cpu),
                    1000 * Median(s.cpu) / kFiles);
    const double speedup = Median(series[0].wall) / Median(series[1].wall);
    const double loopRatio = Median(series[2].wall) / Median(series[1].wall);
    const double currentMs = 1000 * Median(series[3].wall) / kFiles;
    std::printf("-j 2 against -j 1: %.2f x the throughput (cpu -j 2 / -j 1: %.2f)\n", speedup,
                Median(series[1].cpu) / Median(series[0].cpu));
    std::printf("-j 2 against the shell loop: %.2f x the throughput (loop cpu / -j 2 cpu: %.2f)\n", loopRatio,
                Median(series[2].cpu) / Median(series[1].cpu));
    std::printf("goal: -j 2 at least 1.8 x the throughput of -j 1 on 2 processors (wall): %.2f, %s\n", speedup,
                bench::Verdict(speedup >= 1.8));
    std::printf("goal: second run (all current) at most 2 ms a file (wall): %.2f ms, %s\n", currentMs,
                bench::Verdict(currentMs <= 2.0));
    fs::remove_all(dir);
    return bench::GoalsExitStatus();
}
