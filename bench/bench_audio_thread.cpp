// SPDX-License-Identifier: LGPL-2.1-or-later
// The output thread under the window thread's load (tests/audio/WindowLoad.h): several channels
// playing, started, seeked, paused and stopped while positions, states and spectra are polled
// about once a millisecond, and one channel repeating a selection through its synchronisation.
// Prints the no-sound device's passes, late passes (a channel's buffer ran dry), missed ticks
// (more than 20 ms after the one before) and the longest pass. Goal: no late pass, the
// selection repeated sample-exact. A missed goal prints "MISSED" and the program exits with 1.
#include <cstdio>
#include <filesystem>
#include <string>

#include "AudioBackend.h"
#include "BenchGoals.h"
#include "WindowLoad.h"

namespace fs = std::filesystem;

int main() {
    std::string pattern = (fs::temp_directory_path() / "benchload-XXXXXX").string();
    const fs::path dir = mkdtemp(pattern.data());
    if (!audio::Init(audio::AUDIO_DEVICE_NOSOUND)) {
        std::fprintf(stderr, "bench_audio_thread: the engine could not start\n");
        return 1;
    }
    int status = 0;
    for (const double speed : {1.0, 4.0}) {
        const int repeats = speed == 1.0 ? 40 : 120;
        const windowload::Result r = windowload::Run(dir.string(), repeats, speed);
        if (!r.mediaMade) {
            std::fprintf(stderr, "bench_audio_thread: sox or lame failed\n");
            status = 1;
            break;
        }
        std::printf("clock x%.0f, 5 channels, %llu polls of all channels, %llu controls: output passes %llu, late %llu, "
                    "missed %llu, longest pass %.3f ms; selection %s, %d repeats, %zu frames, %zu wrong; "
                    "goal: no late pass, the selection sample-exact: %s\n",
                    speed, static_cast<unsigned long long>(r.polls), static_cast<unsigned long long>(r.controls),
                    static_cast<unsigned long long>(r.stats.passes), static_cast<unsigned long long>(r.stats.late),
                    static_cast<unsigned long long>(r.stats.missed), r.stats.longestPassMs,
                    r.finished ? "finished" : "NOT finished", r.repeats, r.played, r.wrongFrames,
                    bench::Verdict(r.stats.late == 0 && r.finished && r.wrongFrames == 0));
    }
    audio::Free();
    std::error_code ec;
    fs::remove_all(dir, ec);
    return status != 0 ? status : bench::GoalsExitStatus();
}
