// SPDX-License-Identifier: LGPL-2.1-or-later
// Start-up of Quavexbench: from starting the process to the first presented frame of the waveform
// of a 3-minute MP3, once with the waveform cache stored in the file's tag and once computed in
// the cache thread. Runs under the X display given, or under an Xvfb of its own. Goal: with the
// cache stored, the first frame within 0.5 s (wall: the user waits for it; the processor time of
// the runs and the load average are shown beside it). A missed goal exits with status 1.
#include <fcntl.h>
#include <signal.h>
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

#include "BenchGoals.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// Starts a private Xvfb and returns its pid (the display goes into DISPLAY); 0 on failure.
pid_t StartXvfb() {
    int fds[2];
    if (::pipe(fds) != 0) return 0;
    const std::string fd = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp", nullptr};
    pid_t pid = 0;
    if (::posix_spawnp(&pid, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return 0;
    ::close(fds[1]);
    char number[32] = {};
    const ssize_t n = ::read(fds[0], number, sizeof number - 1);
    ::close(fds[0]);
    if (n <= 0) return 0;
    std::string display = ":" + std::string(number, static_cast<size_t>(n));
    display.erase(display.find_last_not_of("\n") + 1);
    ::setenv("DISPLAY", display.c_str(), 1);
    return pid;
}

// Seconds from spawning `quavexbench --first-frame File` to its "first-frame" line; -1 on failure.
// Cpu receives the processor time (user and system) of the whole run, which a loaded machine
// does not stretch as it stretches the wall time.
double FirstFrame(const std::string& file, double* cpu = nullptr) {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const char* argv[] = {QUAVEXBENCH, "--first-frame", file.c_str(), nullptr};
    pid_t pid = 0;
    const Clock::time_point start = Clock::now();
    const int spawned = ::posix_spawn(&pid, QUAVEXBENCH, &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    double seconds = -1;
    if (spawned == 0) {
        std::string out;
        char buffer[256];
        ssize_t n;
        while (out.find("first-frame") == std::string::npos && (n = ::read(fds[0], buffer, sizeof buffer)) > 0)
            out.append(buffer, static_cast<size_t>(n));
        if (out.find("first-frame") != std::string::npos)
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
        int status = 0;
        struct rusage usage {};
        ::wait4(pid, &status, 0, &usage);
        if (cpu)
            *cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    ::close(fds[0]);
    return seconds;
}

struct Summary {
    double median, min, max;
};

Summary Summarise(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front(), v.back()};
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        static std::string runtime = (fs::temp_directory_path() / "quavexbench-bench-XXXXXX").string();
        if (::mkdtemp(runtime.data())) ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    pid_t xvfb = 0;
    if (!std::getenv("DISPLAY")) {
        xvfb = StartXvfb();
        if (!xvfb) {
            std::fprintf(stderr, "bench_quavexbench: no display and Xvfb could not start\n");
            return 1;
        }
    }
    std::string pattern = (fs::temp_directory_path() / "quavexbench-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return 1;
    const fs::path dir = pattern;
    const fs::path wav = dir / "song.wav", plain = dir / "plain.mp3", cached = dir / "cached.mp3";
    int status = 0;
    if (!Run(std::string(MAKE_MUSIC_WAV) + " '" + wav.string() + "' 180") ||
        !Run("lame --quiet -b 192 '" + wav.string() + "' '" + plain.string() + "'")) {
        std::fprintf(stderr, "bench_quavexbench: cannot make the 3-minute MP3 (sox/lame)\n");
        status = 1;
    } else {
        fs::copy_file(plain, cached);
        if (!Run(std::string(TAGWELL) + " waveform --store '" + cached.string() + "'")) {
            std::fprintf(stderr, "bench_quavexbench: tagwell could not store the waveform cache\n");
            status = 1;
        }
    }
    if (status == 0) {
        std::vector<double> stored, computed, storedCpu, computedCpu;
        FirstFrame(cached.string());  // warms the file cache and the loader
        for (int i = 0; i < runs && status == 0; ++i) {
            // The demo writes the computed cache into the file: each run without a cache gets a
            // fresh copy.
            const fs::path fresh = dir / "fresh.mp3";
            fs::copy_file(plain, fresh, fs::copy_options::overwrite_existing);
            double cpuA = 0, cpuB = 0;
            const double a = FirstFrame(cached.string(), &cpuA);
            const double b = FirstFrame(fresh.string(), &cpuB);
            storedCpu.push_back(cpuA);
            computedCpu.push_back(cpuB);
            if (a < 0 || b < 0) {
                std::fprintf(stderr, "bench_quavexbench: quavexbench showed no frame\n");
                status = 1;
            }
            stored.push_back(a);
            computed.push_back(b);
        }
        if (status == 0) {
            const Summary s = Summarise(stored), c = Summarise(computed);
            std::printf("Quavexbench, process start to the first presented waveform frame, 3-minute MP3, %d runs\n",
                        runs);
            std::printf("  stored waveform cache:  median %.3f s  (min %.3f, max %.3f)  goal <= 0.5 s (wall): %s\n",
                        s.median, s.min, s.max, bench::Verdict(s.median <= 0.5));
            std::printf("  computed in the thread: median %.3f s  (min %.3f, max %.3f)\n", c.median, c.min, c.max);
            std::printf("  processor time of a whole run (start, first frame, exit), median: stored %.3f s, "
                        "computed %.3f s\n",
                        Summarise(storedCpu).median, Summarise(computedCpu).median);
            double load[1] = {0};
            if (::getloadavg(load, 1) == 1) std::printf("  load average during the runs: %.1f\n", load[0]);
        }
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    if (xvfb) {
        ::kill(xvfb, SIGTERM);
        ::waitpid(xvfb, nullptr, 0);
    }
    return status != 0 ? status : bench::GoalsExitStatus();
}
