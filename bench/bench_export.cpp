// SPDX-License-Identifier: LGPL-2.1-or-later
// Cost of the WAV export: a whole 3-minute stereo MP3 saved as 16-bit WAV by the component's
// StreamSaveWAV (its own decode channel: module loader tried first, then the stream with a
// pre-scan; pending events handled between blocks), against `mpg123 -w` of the same file. The
// WAV writer alone on such a channel is shown beside it. CPU seconds (this process and its
// finished children), best of five; wall seconds beside them. Goal: at most 1.1 in CPU time (the
// machine is shared: the wall time says as much about the neighbours, and is shown, not judged).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include <sys/resource.h>

#include <QApplication>

#include "AudioBackend.h"
#include "BenchGoals.h"
#include "Quavex.h"
#include "WavExport.h"

namespace fs = std::filesystem;

namespace {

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

struct Timing {
    double cpu = 1e30, wall = 1e30;
};

Timing Measure(const std::function<void()>& work, int runs = 5) {
    Timing best;
    for (int i = 0; i < runs; ++i) {
        const double cpu = CpuSeconds();
        const auto wall = std::chrono::steady_clock::now();
        work();
        best.cpu = std::min(best.cpu, CpuSeconds() - cpu);
        best.wall = std::min(best.wall, std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count());
    }
    return best;
}

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

bool Export(const std::string& mp3, const std::string& out) {
    const std::u16string name = fs::path(mp3).u16string();
    const uint32_t music = audio::AUDIO_UNICODE | audio::AUDIO_STREAM_DECODE | audio::AUDIO_MUSIC_STOPBACK | audio::AUDIO_STREAM_PRESCAN;
    const uint32_t stream = audio::AUDIO_UNICODE | audio::AUDIO_STREAM_DECODE | audio::AUDIO_STREAM_PRESCAN;
    uint32_t h = audio::MusicLoad(false, name.c_str(), 0, 0, music, 0);
    if (!h) h = audio::StreamCreateFile(false, name.c_str(), 0, 0, stream);
    if (!h) return false;
    const bool ok = quavex::ExportChannelToWav(h, out, 0).Ok();
    audio::MusicFree(h);
    audio::StreamFree(h);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::string pattern = (fs::temp_directory_path() / "benchexport-XXXXXX").string();
    const fs::path dir = mkdtemp(pattern.data());
    // Qt wants a private runtime folder; one inside the bench's own folder keeps it quiet.
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        fs::create_directory(dir / "runtime");
        fs::permissions(dir / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        ::setenv("XDG_RUNTIME_DIR", (dir / "runtime").c_str(), 1);
    }
    QApplication app(argc, argv);
    const std::string wav = (dir / "song.wav").string(), mp3 = (dir / "song.mp3").string();
    const std::string bar = (dir / "bar.wav").string();
    if (!Shell("sox -r 44100 -c 2 -n " + bar +
               " synth 0.5 pluck C3 pluck G3 pluck E4 pluck C2 : synth 0.5 pluck A2 pluck E3 pluck C4 pluck A1"
               " : synth 0.5 pluck F2 pluck C3 pluck A3 pluck F1 : synth 0.5 pluck G2 pluck D3 pluck B3 pluck G1") ||
        !Shell("sox " + bar + " " + wav + " repeat 89 norm -1 fade 2 0 4") ||
        !Shell("lame --quiet -V 2 " + wav + " " + mp3)) {
        std::fprintf(stderr, "bench_export: sox or lame failed\n");
        return 1;
    }
    audio::Init(audio::AUDIO_DEVICE_NOSOUND);

    const std::string ours = (dir / "ours.wav").string(), theirs = (dir / "theirs.wav").string();
    bool ok = true;
    const Timing mpg123 = Measure([&] { ok = Shell("mpg123 -q -w " + theirs + " " + mp3) && ok; });
    const Timing writer = Measure([&] { ok = Export(mp3, ours) && ok; });
    // The component: only the slot's file name matters to the export.
    quavex::TQuavex component;
    component.SetSuppressErrors(true);
    component.Streams().Index[0].Name = fs::path(mp3).u16string();
    const std::u16string out = fs::path(ours).u16string();
    const Timing exported = Measure([&] { ok = component.StreamSaveWAV(0, out, 0, 0) && ok; });
    if (!ok) {
        std::fprintf(stderr, "bench_export: an export failed\n");
        return 1;
    }
    std::printf("mp3 3:00 stereo to 16-bit WAV (%ju bytes): export %.3f s CPU (%.3f s wall), mpg123 -w %.3f s CPU (%.3f s wall)\n",
                static_cast<uintmax_t>(fs::file_size(ours)), exported.cpu, exported.wall, mpg123.cpu, mpg123.wall);
    const double ratio = exported.cpu / mpg123.cpu;
    std::printf("ratio export/mpg123-w: %.3f CPU, %.3f wall  goal <= 1.1 (CPU): %s\n", ratio,
                exported.wall / mpg123.wall, bench::Verdict(ratio <= 1.1));
    std::printf("WAV writer alone: %.3f s CPU (%.3f s wall), ratio %.3f CPU\n", writer.cpu, writer.wall,
                writer.cpu / mpg123.cpu);

    audio::Free();
    std::error_code ec;
    fs::remove_all(dir, ec);
    return bench::GoalsExitStatus();
}
