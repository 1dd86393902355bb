// SPDX-License-Identifier: LGPL-2.1-or-later
// Peak memory of tagwell's commands on small files whose tags hold compressed frames that inflate
// far beyond what they can hold: a 255 KB MP3 whose waveform frame inflates to 255 MB, and a 1 MB
// one whose four subsong frames inflate to 255 MB each. Each command runs as a process of its own;
// its peak resident memory (ru_maxrss) is the figure. Goal: no command on such a file above 64 MB.
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace fs = std::filesystem;

extern char** environ;

namespace {

constexpr double kGoalBytes = 64e6;

void PutBigEndian(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// zlib data of `size` zero bytes, deflated a megabyte at a time.
std::vector<uint8_t> DeflatedZeros(size_t size) {
    z_stream z{};
    deflateInit(&z, Z_BEST_COMPRESSION);
    std::vector<uint8_t> zeros(1 << 20), out, chunk(1 << 16);
    for (size_t left = size;;) {
        const size_t n = std::min(left, zeros.size());
        z.next_in = zeros.data();
        z.avail_in = static_cast<uInt>(n);
        left -= n;
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        int status;
        do {
            z.next_out = chunk.data();
            z.avail_out = static_cast<uInt>(chunk.size());
            status = deflate(&z, flush);
            out.insert(out.end(), chunk.data(), z.next_out);
        } while (z.avail_out == 0);
        if (flush == Z_FINISH && status == Z_STREAM_END) break;
    }
    deflateEnd(&z);
    return out;
}

// An ID3v2.3 frame flagged compressed, announcing `inflated` bytes.
void CompressedFrame(std::vector<uint8_t>& tag, const char* id, const std::vector<uint8_t>& packed, uint32_t inflated) {
    tag.insert(tag.end(), id, id + 4);
    PutBigEndian(tag, static_cast<uint32_t>(packed.size() + 4));
    tag.push_back(0x00);
    tag.push_back(0x80);
    PutBigEndian(tag, inflated);
    tag.insert(tag.end(), packed.begin(), packed.end());
}

// The tag's frames in front of a few silent MPEG-1 Layer III frames (128 kbit/s, 44.1 kHz).
void WriteFile(const fs::path& path, const std::vector<uint8_t>& frames) {
    std::vector<uint8_t> file = {'I', 'D', '3', 3, 0, 0};
    const auto size = static_cast<uint32_t>(frames.size());
    for (int shift = 21; shift >= 0; shift -= 7) file.push_back(static_cast<uint8_t>((size >> shift) & 0x7F));
    file.insert(file.end(), frames.begin(), frames.end());
    for (int i = 0; i < 200; ++i) {
        std::vector<uint8_t> frame(417, 0);
        frame[0] = 0xFF, frame[1] = 0xFB, frame[2] = 0x90, frame[3] = 0x00;
        file.insert(file.end(), frame.begin(), frame.end());
    }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                static_cast<std::streamsize>(file.size()));
}

// Runs tagwell with args, its output thrown away; its peak resident bytes, or -1 when it did not run.
const char* program = TAGWELL;

double PeakOf(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    std::string name = program;
    argv.push_back(name.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) return -1;
    return static_cast<double>(usage.ru_maxrss) * 1024;
}

}  // namespace

// A tagwell other than the one built with this benchmark may be named, for comparing builds.
int main(int argc, char** argv) {
    if (argc > 1) program = argv[1];
    const fs::path dir = fs::temp_directory_path() / ("bench_inflate-" + std::to_string(getpid()));
    fs::create_directories(dir);
    constexpr uint32_t kInflated = 255u << 20;
    const std::vector<uint8_t> packed = DeflatedZeros(kInflated);

    // Each file twice: the frames announce their true inflated size, or a small one (a lie that
    // only inflating finds out).
    struct File {
        fs::path path;
        const char* what;
    };
    std::vector<File> files;
    for (const uint32_t announced : {kInflated, 1000u}) {
        const std::string suffix = announced == kInflated ? "" : "-lying";
        std::vector<uint8_t> one;
        CompressedFrame(one, "SESC", packed, announced);
        files.push_back({dir / ("waveform-frame" + suffix + ".mp3"),
                         announced == kInflated ? "waveform frame" : "waveform frame, size understated"});
        WriteFile(files.back().path, one);
        std::vector<uint8_t> four;
        for (const char* id : {"SESP", "SEST", "SESA", "SEAT"}) CompressedFrame(four, id, packed, announced);
        files.push_back({dir / ("subsong-frames" + suffix + ".mp3"),
                         announced == kInflated ? "four subsong frames" : "four subsong frames, size understated"});
        WriteFile(files.back().path, four);
    }
    std::vector<std::string> copies;
    for (int i = 0; i < 4; ++i) {
        const fs::path copy = dir / ("copy-" + std::to_string(i) + ".mp3");
        fs::copy_file(files[2].path, copy);
        copies.push_back(copy.string());
    }

    struct Case {
        std::string what;
        std::vector<std::string> args;
    };
    std::vector<Case> cases;
    for (const File& f : files) {
        const std::string name = f.path.string();
        cases.push_back({std::string("info, ") + f.what, {"info", name}});
        cases.push_back({std::string("info --json, ") + f.what, {"info", "--json", name}});
        cases.push_back({std::string("waveform --store, ") + f.what, {"waveform", "--store", name}});
        cases.push_back({std::string("subsongs, ") + f.what, {"subsongs", name}});
    }
    std::vector<std::string> infoFour = {"info", "-j", "4"};
    infoFour.insert(infoFour.end(), copies.begin(), copies.end());
    cases.push_back({"info -j 4, four files as the third above", infoFour});
    const fs::path small = files[0].path, subsongs = files[1].path;
    std::printf("files: %.0f KB (one frame), %.0f KB (four frames), each frame inflating to %u MB\n",
                static_cast<double>(fs::file_size(small)) / 1024, static_cast<double>(fs::file_size(subsongs)) / 1024,
                kInflated >> 20);
    bool met = true;
    for (const Case& c : cases) {
        const double peak = PeakOf(c.args);
        const bool ok = peak > 0 && peak <= kGoalBytes;
        met = met && ok;
        std::printf("%-54s peak memory %7.1f MB; goal <= %.0f MB: %s\n", c.what.c_str(), peak / 1e6, kGoalBytes / 1e6,
                    ok ? "met" : "MISSED");
    }
    fs::remove_all(dir);
    return met ? 0 : 1;
}
