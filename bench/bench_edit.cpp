// SPDX-License-Identifier: LGPL-2.1-or-later
// Everyday edits over a library: setting the artist on 500 copies of a small tagged MP3 in one
// `tagwell set -j 2` call against the tag tools people already use, `mid3v2 -a X` (mutagen),
// `id3v2 -a X` and `eyeD3 -a X`, each given all 500 names at once; the same on 500 untagged
// copies (a new tag each); and `tagwell convert` and `tagwell copy` over the 500 files (files per
// second). Each round runs every tool once, in turn, on files restored to the same bytes before
// each run, so a neighbour's load falls on all of them alike; the ratio of tagwell to mid3v2 is
// taken within each round and its median judged. Goal, on the tagged files: tagwell takes at most
// half mid3v2's wall time (mutagen is the fastest peer). A peer that is not installed is left out.
// Usage: bench_edit [ROUNDS] (default 5).
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "BenchGoals.h"
#include "BenchProcess.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 500;

bool Installed(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

std::vector<char> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The files of a set, each given the same bytes again before a run.
struct Library {
    std::vector<std::string> names;
    void Restore(const std::vector<char>& bytes) const {
        for (const std::string& name : names) {
            std::ofstream out(name, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
    }
};

struct Tool {
    std::string label;
    std::vector<std::string> command;  // the names follow
    std::vector<double> wall;
};

std::vector<std::string> WithNames(std::vector<std::string> command, const Library& library) {
    command.insert(command.end(), library.names.begin(), library.names.end());
    return command;
}

// Every tool once a round, in turn, on the library restored to bytes before each run; prints the
// medians and returns tagwell's median ratio to mid3v2 (negative when not measured).
double Compare(const char* title, std::vector<Tool>& tools, const Library& library, const std::vector<char>& bytes,
               int rounds) {
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        std::vector<double> wall(tools.size(), -1);
        for (size_t t = 0; t < tools.size(); ++t) {
            library.Restore(bytes);
            std::system("sync");
            wall[t] = bench::RunQuietly(WithNames(tools[t].command, library)).wall;
            if (wall[t] >= 0) tools[t].wall.push_back(wall[t]);
        }
        if (wall[0] > 0 && tools.size() > 1 && wall[1] > 0) ratios.push_back(wall[0] / wall[1]);
    }
    std::printf("%s (%d files, median of %d rounds):\n", title, kFiles, rounds);
    for (const Tool& tool : tools) {
        if (tool.wall.empty()) {
            std::printf("  %-22s failed\n", tool.label.c_str());
            continue;
        }
        const double median = Median(tool.wall);
        std::printf("  %-22s %7.3f s  %8.0f files/s  (min %.3f, max %.3f)\n", tool.label.c_str(), median,
                    kFiles / median, *std::min_element(tool.wall.begin(), tool.wall.end()),
                    *std::max_element(tool.wall.begin(), tool.wall.end()));
    }
    return ratios.empty() ? -1 : Median(ratios);
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const fs::path dir = fs::temp_directory_path() / ("bench_edit-" + std::to_string(::getpid()));
    fs::create_directories(dir / "lib");
    const std::string wav = (dir / "a.wav").string(), plain = (dir / "plain.mp3").string(),
                      tagged = (dir / "tagged.mp3").string();
    const std::string make = "sox -q -n -r 44100 -c 1 " + wav + " synth 2 pluck C3 && lame --quiet -b 64 " + wav + " " +
                             plain + " && cp " + plain + " " + tagged;
    if (std::system(make.c_str()) != 0 ||
        bench::RunQuietly({TAGWELL_PATH, "set", tagged, "--text", "TIT2=A song of the library", "--text", "TPE1=Somebody",
             "--text", "TALB=An album", "--text", "TRCK=3/12", "--comment", "ripped"}).wall < 0) {
        std::fprintf(stderr, "bench_edit: cannot make the sample files (sox, lame)\n");
        fs::remove_all(dir);
        return 2;
    }
    Library library;
    for (int i = 0; i < kFiles; ++i) library.names.push_back((dir / "lib" / ("song-" + std::to_string(i) + ".mp3")).string());
    const std::vector<char> taggedBytes = ReadAll(tagged), plainBytes = ReadAll(plain);

    std::vector<Tool> tools{{"tagwell set -j 2", {TAGWELL_PATH, "set", "-j", "2", "--text", "TPE1=X"}, {}}};
    for (const auto& [program, label] : {std::pair{"mid3v2", "mid3v2 -a X"}, std::pair{"id3v2", "id3v2 -a X"},
                                          std::pair{"eyeD3", "eyeD3 -a X"}}) {
        if (Installed(program)) tools.push_back({label, {program, "-a", "X"}, {}});
        else std::printf("%s: not installed, left out\n", program);
    }
    const bool haveMid3v2 = tools.size() > 1 && tools[1].label.starts_with("mid3v2");
    // The goal is judged on tagged files, the everyday edit. A new tag makes every file longer:
    // tagwell rewrites it through a flushed copy renamed over it (two flushes a file, so that a
    // crash leaves the old or the new file), where the peers write in place unflushed; that
    // figure is shown without a goal.
    for (const auto& [title, bytes, judged] : {std::tuple{"artist set on tagged files", &taggedBytes, true},
                                               std::tuple{"artist set on untagged files (a new tag each)", &plainBytes, false}}) {
        std::vector<Tool> run = tools;
        const double ratio = Compare(title, run, library, *bytes, rounds);
        if (!haveMid3v2 || ratio <= 0)
            std::printf("  tagwell / mid3v2: not measured (mid3v2 missing or failed)\n");
        else if (judged)
            std::printf("  tagwell / mid3v2: %.2f x the wall time (goal: at most 0.5): %s\n", ratio,
                        bench::Verdict(ratio <= 0.5));
        else
            std::printf("  tagwell / mid3v2: %.2f x the wall time (rewrites flushed to disk; no goal)\n", ratio);
    }

    std::vector<Tool> ours{{"tagwell convert --to 2.4 -j 2", {TAGWELL_PATH, "convert", "-j", "2", "--to", "2.4"}, {}},
                           {"tagwell copy -j 2", {TAGWELL_PATH, "copy", "-j", "2", tagged}, {}}};
    Compare("convert and copy over tagged files", ours, library, taggedBytes, rounds);
    fs::remove_all(dir);
    return bench::GoalsExitStatus();
}
