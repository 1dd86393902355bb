// Whole-process cost of `tagwell info` on one small tagged file against a TagLib program printing
// the same frames: what a user pays per call, start-up (the libraries loaded) included. Prints the
// median CPU and wall time of each over paired runs and their ratio.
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

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

struct Cost {
    double cpu = 0, wall = 0;
};

// Runs the program with its output thrown away; CPU time from the kernel's account of the child.
Cost RunOnce(const std::vector<std::string>& command) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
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
    fs::remove_all(dir);
    return 0;
}
