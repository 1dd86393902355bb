// SPDX-License-Identifier: LGPL-2.1-or-later
// Whole-process cost of `tagwell info` against a TagLib program printing the same frames: on one
// small tagged file (what a user pays per call, start-up included), and over a folder of 2,000
// files with a 100 KB picture each, called with relative and with absolute names. Prints the
// median CPU and wall time of each over paired runs and their ratio. Then `tagwell info --json`
// on a tag of 200,000 empty frames: time and peak memory against the tag's size. Goals: over the
// folder, at most 0.5 times TagLib's process either way, judged on wall time, what the user
// waits for (tagwell reads the files on every processor, so its CPU time runs above its wall
// time; the CPU ratio is shown beside it); the listing of 200,000 frames in under a second
// (wall) and in at most 4 times the tag's size. The single file has no goal.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "BenchGoals.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

struct Cost {
    double cpu = 0, wall = 0;
    long peakKilobytes = 0;
};

// Runs the program with its output thrown away, in folder when one is given; CPU time and peak
// memory from the kernel's account of the child.
Cost RunOnce(const std::vector<std::string>& command, const std::string& folder = "") {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(126);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        std::vector<char*> argv;
        for (const auto& a : command) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    Cost cost;
    cost.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cost.peakKilobytes = usage.ru_maxrss;
    cost.cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::fprintf(stderr, "%s failed\n", command[0].c_str());
    return cost;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string Frame(const std::string& id, const std::string& text) {
    const std::string body = std::string(1, '\0') + text;
    std::string frame = id;
    for (int shift : {24, 16, 8, 0}) frame.push_back(static_cast<char>((body.size() >> shift) & 0xFF));
    return frame + std::string(2, '\0') + body;
}

std::string SyncSafe(size_t n) {
    std::string out;
    for (int shift : {21, 14, 7, 0}) out.push_back(static_cast<char>((n >> shift) & 0x7F));
    return out;
}

// Ten text frames and a 100 KB picture, in version 2.3, some padding and a little audio.
std::string TaggedFile(int index) {
    std::string frames;
    for (const char* id : {"TIT2", "TPE1", "TALB", "TRCK", "TCON", "TCOM", "TYER", "TPE2", "TPUB", "TENC"})
        frames += Frame(id, std::string("Text of ") + id + " number " + std::to_string(index));
    std::string picture = "image/jpeg"s + '\0' + '\3' + "cover" + '\0';
    for (int i = 0; i < 100 * 1024; ++i) picture.push_back(static_cast<char>((i * 7 + index) & 0x7F));
    frames += "APIC";
    for (int shift : {24, 16, 8, 0}) frames.push_back(static_cast<char>(((picture.size() + 1) >> shift) & 0xFF));
    frames += std::string(2, '\0') + '\0' + picture;
    return "ID3\3\0\0"s + SyncSafe(frames.size() + 1024) + frames + std::string(1024, '\0') +
           std::string(20000, '\x55');
}

// Paired runs of a and b; prints the medians and the ratios a/b.
void Compare(const char* label, const std::vector<std::string>& a, const std::vector<std::string>& b,
             const std::string& folder, int runs) {
    RunOnce(a, folder);
    RunOnce(b, folder);
    std::vector<double> cpuA, cpuB, wallA, wallB, cpuRatio, wallRatio;
    for (int i = 0; i < runs; ++i) {
        const Cost x = RunOnce(a, folder), y = RunOnce(b, folder);
        cpuA.push_back(x.cpu), cpuB.push_back(y.cpu), wallA.push_back(x.wall), wallB.push_back(y.wall);
        cpuRatio.push_back(x.cpu / std::max(y.cpu, 1e-6));
        wallRatio.push_back(x.wall / y.wall);
    }
    std::printf("%s: tagwell cpu %.0f ms wall %.0f ms, TagLib cpu %.0f ms wall %.0f ms (medians of %d pairs)\n", label,
                Median(cpuA) * 1e3, Median(wallA) * 1e3, Median(cpuB) * 1e3, Median(wallB) * 1e3, runs);
    std::printf("  tagwell / TagLib: cpu %.2f, wall %.2f (medians of paired ratios)  goal <= 0.50 (wall): %s\n",
                Median(cpuRatio), Median(wallRatio), bench::Verdict(Median(wallRatio) <= 0.50));
}

}  // namespace

int main() {
    const fs::path dir = fs::temp_directory_path() / ("bench-tool-start-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string file = (dir / "song.mp3").string();
    {
        const std::string frames = Frame("TIT2", "A title") + Frame("TPE1", "An artist") + Frame("TALB", "An album");
        std::string tag = "ID3\3\0\0"s;
        for (int shift : {21, 14, 7, 0}) tag.push_back(static_cast<char>((frames.size() >> shift) & 0x7F));
        std::ofstream(file, std::ios::binary) << tag << frames << std::string(20000, '\x55');
    }
    const std::vector<std::string> tagwell{TAGWELL_PATH, "info", file}, taglib{TAGLIB_PROGRAM_PATH, file};
    RunOnce(tagwell);
    RunOnce(taglib);
    std::vector<double> cpuA, cpuB, wallA, wallB, cpuRatio, wallRatio;
    for (int i = 0; i < 41; ++i) {
        const Cost a = RunOnce(tagwell), b = RunOnce(taglib);
        cpuA.push_back(a.cpu), cpuB.push_back(b.cpu), wallA.push_back(a.wall), wallB.push_back(b.wall);
        wallRatio.push_back(a.wall / b.wall);
    }
    std::printf("tagwell info, one file, whole process: cpu %.1f ms, wall %.1f ms (median of 41)\n",
                Median(cpuA) * 1e3, Median(wallA) * 1e3);
    std::printf("TagLib program, same frames:          cpu %.1f ms, wall %.1f ms\n", Median(cpuB) * 1e3,
                Median(wallB) * 1e3);
    std::printf("tagwell / TagLib: cpu %.2f (of medians), wall %.2f (median of paired ratios)\n",
                Median(cpuA) / std::max(Median(cpuB), 1e-6), Median(wallRatio));

    // 2,000 tagged files, named relative to the folder and absolutely.
    const fs::path folder = dir / "folder";
    fs::create_directories(folder);
    std::vector<std::string> relative{TAGWELL_PATH, "info"}, absolute{TAGWELL_PATH, "info"};
    std::vector<std::string> relativeTagLib{TAGLIB_PROGRAM_PATH}, absoluteTagLib{TAGLIB_PROGRAM_PATH};
    for (int i = 0; i < 2000; ++i) {
        const std::string name = "song" + std::to_string(i) + ".mp3";
        std::ofstream(folder / name, std::ios::binary) << TaggedFile(i);
        relative.push_back(name), relativeTagLib.push_back(name);
        absolute.push_back((folder / name).string()), absoluteTagLib.push_back((folder / name).string());
    }
    Compare("2,000 files with a 100 KB picture, relative names", relative, relativeTagLib, folder.string(), 11);
    Compare("2,000 files with a 100 KB picture, absolute names", absolute, absoluteTagLib, "", 11);
    fs::remove_all(folder);

    // A tag of 200,000 empty frames: the listing's time and memory grow with the tag, by little.
    const std::string many = (dir / "many.mp3").string();
    std::string body;
    for (int i = 0; i < 200000; ++i) body += "PRIV"s + std::string(6, '\0');
    std::ofstream(many, std::ios::binary) << "ID3\3\0\0"s << SyncSafe(body.size()) << body << std::string(20000, '\x55');
    const std::vector<std::string> listMany{TAGWELL_PATH, "info", "--json", many}, listOne{TAGWELL_PATH, "info", "--json", file};
    std::vector<double> wall, peak, basePeak;
    for (int i = 0; i < 5; ++i) {
        const Cost c = RunOnce(listMany), base = RunOnce(listOne);
        wall.push_back(c.wall), peak.push_back(static_cast<double>(c.peakKilobytes) * 1024);
        basePeak.push_back(static_cast<double>(base.peakKilobytes) * 1024);
    }
    const double tagSize = static_cast<double>(body.size() + 10);
    std::printf("info --json, 200,000 empty frames (%.1f MB tag): wall %.0f ms  goal < 1000 ms (wall): %s\n",
                tagSize / 1e6, Median(wall) * 1e3, bench::Verdict(Median(wall) < 1.0));
    std::printf("info --json, 200,000 empty frames: peak memory %.1f MB = %.2f x the tag, %.1f MB above a one-frame "
                "file's  goal <= 4 x the tag: %s\n",
                Median(peak) / 1e6, Median(peak) / tagSize, (Median(peak) - Median(basePeak)) / 1e6,
                bench::Verdict(Median(peak) <= 4 * tagSize));
    fs::remove_all(dir);
    return bench::GoalsExitStatus();
}
