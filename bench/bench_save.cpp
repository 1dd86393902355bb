// SPDX-License-Identifier: LGPL-2.1-or-later
// Saving tags: an in-place save must not cost more in a larger file, a rewrite should cost about
// what copying the file and flushing the copy costs (and no more than replacing the file durably
// with shell tools), and the waveform cache frame's compression should cost what zlib alone
// costs. Prints each figure and its ratio. Goals: an in-place save in the 100 MB file at most 1.2
// times one in the 10 MB file; a rewrite at most 1.3 times cp + sync and at most the durable
// replacement by shell tools (which pays, as the rewrite does, for freeing the replaced file);
// a loaded tag, and an edit of one of its frames, at most 4 times the tag's size and a constant.
// Times are wall times, measured in turns so that a change of the machine's load touches both
// sides alike. `bench_save --rewrite FOLDER` times the rewrite alone in another file system.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <functional>
#include <random>
#include <string>
#include <vector>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include "BenchGoals.h"
#include "Tagwell.h"

using namespace tagwell;
namespace fs = std::filesystem;

namespace {

double Seconds(const std::function<void()>& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void MakeAudioFile(const fs::path& path, size_t bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::vector<char> block(1 << 20);
    std::mt19937 random(5);
    for (auto& b : block) b = static_cast<char>(random());
    for (size_t done = 0; done < bytes; done += block.size())
        out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), bytes - done)));
}

void Fill(TID3v2Tag& tag, int variant) {
    tag.Clear();
    tag.SetUnicodeText("TIT2", u"Benchmark title " + std::u16string(1, char16_t(u'A' + variant % 26)));
    tag.SetUnicodeText("TPE1", u"Benchmark artist");
    tag.SetUnicodeText("TALB", u"Benchmark album");
}

// Median in-place save times in the two files; the saves alternate between them, so that a
// change in the machine's load touches both alike.
std::pair<double, double> InPlaceSaves(const fs::path& small, const fs::path& large) {
    TID3v2Tag tag;
    Fill(tag, 0);
    for (const auto* file : {&small, &large})  // the first save rewrites: tag + padding
        if (tag.SaveToFile(Utf8ToUnicode(file->string())) != TAGWELL_SUCCESS) std::abort();
    std::vector<double> times[2];
    for (int i = 0; i < 40; ++i) {
        Fill(tag, i);
        for (int which = 0; which < 2; ++which) {
            const std::u16string name = Utf8ToUnicode((which == 0 ? small : large).string());
            times[which].push_back(Seconds([&] {
                if (tag.SaveToFile(name) != TAGWELL_SUCCESS) std::abort();
            }));
        }
    }
    return {Median(times[0]), Median(times[1])};
}

struct RewriteFigures {
    double rewrite, cp, cpSync, removal, folderSync, shellReplace, pairedCpSync, pairedShell;
};

std::string Quoted(const fs::path& path) {
    std::string quoted = "'";
    quoted += path.string();
    quoted += '\'';
    return quoted;
}

void Shell(const std::string& line) {
    if (std::system(line.c_str()) != 0) std::abort();
}

// A rewrite of file (a tag added to the untagged file) against three peers: cp alone; cp and sync
// of the copy, the flush that durability needs; and the whole durable replacement done with shell
// tools, which also renames the copy over the file, flushes the folder and so frees the replaced
// file. What the replacement costs beyond cp + sync is timed apart: removing a synced copy of the
// same size and flushing its folder. Each round runs the three in another order, and the ratios
// are taken round by round.
RewriteFigures Rewrite(const fs::path& file, const fs::path& folder) {
    const std::u16string name = Utf8ToUnicode(file.string());
    const fs::path copy = folder / "copy.bin", temp = folder / "replace.tmp";
    const int folderHandle = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderHandle < 0) std::abort();
    std::vector<double> rewrite, cp, cpSync, removal, folderSync, shell, pairedCpSync, pairedShell;
    // Each timed step starts with nothing of the step before pending: no dirty pages, and no
    // freed blocks whose discard the next flush would wait for.
    const auto settle = [&] { ::syncfs(folderHandle); };
    for (int round = 0; round < 9; ++round) {
        const std::function<void()> runs[] = {
            [&] {
                ID3v2RemoveTag(name);
                TID3v2Tag tag;
                Fill(tag, round);
                settle();
                rewrite.push_back(Seconds([&] {
                    if (tag.SaveToFile(name) != TAGWELL_SUCCESS) std::abort();
                }));
            },
            [&] {
                const std::string copyLine = "cp " + Quoted(file) + " " + Quoted(copy);
                settle();
                cp.push_back(Seconds([&] { Shell(copyLine); }));
                fs::remove(copy);
                settle();
                cpSync.push_back(Seconds([&] { Shell(copyLine + " && sync " + Quoted(copy)); }));
                removal.push_back(Seconds([&] { fs::remove(copy); }));
                folderSync.push_back(Seconds([&] { ::fsync(folderHandle); }));
            },
            [&] {
                settle();
                shell.push_back(Seconds([&] {
                    Shell("cp " + Quoted(file) + " " + Quoted(temp) + " && sync " + Quoted(temp) + " && mv " +
                          Quoted(temp) + " " + Quoted(file) + " && sync " + Quoted(folder));
                }));
            },
        };
        for (int k = 0; k < 3; ++k) runs[(round + k) % 3]();
        pairedCpSync.push_back(rewrite.back() / cpSync.back());
        pairedShell.push_back(rewrite.back() / shell.back());
    }
    ::close(folderHandle);
    return {Median(rewrite), Median(cp),    Median(cpSync),       Median(removal),
            Median(folderSync), Median(shell), Median(pairedCpSync), Median(pairedShell)};
}

// The file system holding path and whether it discards freed blocks as it frees them (mounted
// with "discard"), from the mount table: the mount point that is the longest prefix of path.
std::string FileSystemOf(const fs::path& path) {
    const std::string target = fs::weakly_canonical(path).string() + "/";
    std::ifstream mounts("/proc/self/mounts");
    std::string device, point, type, options, rest, found = "unknown";
    size_t longest = 0;
    while (mounts >> device >> point >> type >> options && std::getline(mounts, rest)) {
        const std::string prefix = point == "/" ? point : point + "/";
        if (target.rfind(prefix, 0) != 0 || prefix.size() < longest) continue;
        longest = prefix.size();
        const bool discards = ("," + options + ",").find(",discard,") != std::string::npos;
        found = type + " on " + point + (discards ? ", freed blocks discarded at once (discard)" : ", no discard");
    }
    return found;
}

// Section (b): a rewrite of a 100 MB file in folder against cp, cp + sync and a durable
// replacement by shell tools, with their goals.
void RewriteSection(const fs::path& folder, const fs::path& large) {
    const RewriteFigures r = Rewrite(large, folder);
    std::printf("rewrite of a 100 MB file in %s\n", FileSystemOf(folder).c_str());
    std::printf("rewrite, 100 MB file:        %8.1f ms\n", r.rewrite * 1e3);
    std::printf("cp, 100 MB file:             %8.1f ms\n", r.cp * 1e3);
    std::printf("cp + sync, 100 MB file:      %8.1f ms\n", r.cpSync * 1e3);
    std::printf("durable replace by shell:    %8.1f ms (cp, sync the copy, mv it over the file, sync the folder)\n",
                r.shellReplace * 1e3);
    std::printf("  beyond cp + sync: remove a synced 100 MB file %.1f ms, flush its folder %.1f ms; "
                "cp + sync + both: %.1f ms\n",
                r.removal * 1e3, r.folderSync * 1e3, (r.cpSync + r.removal + r.folderSync) * 1e3);
    std::printf("rewrite / cp ratio: %.2f; rewrite / (cp + sync): %.2f, median of paired ratios %.2f  "
                "goal <= 1.3 (wall, paired): %s\n",
                r.rewrite / r.cp, r.rewrite / r.cpSync, r.pairedCpSync, bench::Verdict(r.pairedCpSync <= 1.3));
    std::printf("rewrite / durable replace by shell: %.2f, median of paired ratios %.2f  goal <= 1.0 (wall, paired): "
                "%s\n",
                r.rewrite / r.shellReplace, r.pairedShell, bench::Verdict(r.pairedShell <= 1.0));
}

// A waveform-like cache: two bytes per block, a slowly varying envelope with some noise.
TID3v2SampleCache WaveformCache(size_t bytes) {
    TID3v2SampleCache cache(bytes);
    std::mt19937 random(3);
    for (size_t i = 0; i < bytes; ++i) {
        const double envelope = 0.5 + 0.5 * std::sin(static_cast<double>(i / 2) / 900.0);
        cache[i] = static_cast<uint8_t>(std::min(255.0, envelope * 200.0 + static_cast<double>(random() % 6)));
    }
    return cache;
}

// A version 2.3 tag of frames empty private frames, and nothing else, written to path.
void WriteEmptyFrames(const fs::path& path, uint32_t frames) {
    std::vector<uint8_t> bytes{'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0};
    bytes.reserve(10 + size_t{frames} * 10);
    SyncSafe(frames * 10, bytes.data() + 6, 4);
    for (uint32_t i = 0; i < frames; ++i) bytes.insert(bytes.end(), {'P', 'R', 'I', 'V', 0, 0, 0, 0, 0, 0});
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct EditCost {
    bool ok = false;
    double seconds = 0, cpu = 0, peak = 0;  // wall and processor seconds, peak resident bytes
};

// The process's peak resident memory in bytes (VmHWM), 0 when unknown.
double PeakResident() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) * 1024;
    return 0;
}

// Loads the tag of song, sets its title and saves it, as `tagwell set` does; the seconds it took
// and the process's peak memory go to the file descriptor out.
void Edit(const fs::path& song, int out) {
    TID3v2Tag tag;
    const double seconds = Seconds([&] {
        if (tag.LoadFromFile(song.u16string()) != TAGWELL_SUCCESS || !tag.SetUnicodeText("TIT2", u"Edited") ||
            tag.SaveToFile(song.u16string()) != TAGWELL_SUCCESS)
            std::abort();
    });
    const double figures[2] = {seconds, PeakResident()};
    (void)!write(out, figures, sizeof figures);
}

// The edit in a process of its own, started afresh from this program: a forked copy would carry
// this process's heap, whose earlier large buffers change where the allocator puts the edit's,
// and its resident pages. Its wall time, its processor time (which a loaded machine does not
// stretch) and its peak memory.
EditCost EditInChild(const fs::path& song) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) std::abort();
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        const std::string out = std::to_string(pipeEnds[1]);
        execl("/proc/self/exe", "bench_save", "--edit", song.c_str(), out.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    EditCost cost;
    close(pipeEnds[1]);
    double figures[2] = {0, 0};
    (void)!read(pipeEnds[0], figures, sizeof figures);
    close(pipeEnds[0]);
    cost.seconds = figures[0];
    cost.peak = figures[1];
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child) return cost;
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    cost.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    cost.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    return cost;
}

}  // namespace

int main(int argc, char** argv) {
    // Each row shows as soon as it is measured, also through a pipe (./run bench tees the output).
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc == 4 && std::string(argv[1]) == "--edit") {
        Edit(argv[2], std::atoi(argv[3]));
        return 0;
    }
    if (argc == 3 && std::string(argv[1]) == "--rewrite") {
        // Section (b) alone, in a folder of the caller's choice (another file system).
        const fs::path folder = fs::path(argv[2]) / ("bench_save_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        MakeAudioFile(folder / "100mb.mp3", 100u << 20);
        RewriteSection(folder, folder / "100mb.mp3");
        fs::remove_all(folder);
        return bench::GoalsExitStatus();
    }
    const fs::path folder = fs::temp_directory_path() / ("bench_save_" + std::to_string(::getpid()));
    fs::create_directories(folder);

    // (a) In-place saves.
    const fs::path small = folder / "10mb.mp3", large = folder / "100mb.mp3";
    MakeAudioFile(small, 10u << 20);
    MakeAudioFile(large, 100u << 20);
    const auto [inPlaceSmall, inPlaceLarge] = InPlaceSaves(small, large);
    std::printf("in-place save, 10 MB file:   %8.3f ms\n", inPlaceSmall * 1e3);
    std::printf("in-place save, 100 MB file:  %8.3f ms\n", inPlaceLarge * 1e3);
    std::printf("in-place ratio 100 MB / 10 MB: %.2f  goal <= 1.2 (wall, medians): %s\n", inPlaceLarge / inPlaceSmall,
                bench::Verdict(inPlaceLarge / inPlaceSmall <= 1.2));

    // (b) A rewrite of the 100 MB file against copying it.
    RewriteSection(folder, large);

    // (d) An edit that fits the old tag but changes more than one page (a new 64 KB picture of
    // the same size) is rewritten, since a longer in-place write can be torn by a crash: its cost
    // against a one-page edit, in both files.
    for (const auto* file : {&small, &large}) {
        const std::u16string name = Utf8ToUnicode(file->string());
        TID3v2Tag tag;
        tag.AddFrame("APIC");
        tag.Frames.back()->Stream.Assign(std::vector<uint8_t>(64 * 1024, 1));
        ID3v2RemoveTag(name);
        if (tag.SaveToFile(name) != TAGWELL_SUCCESS) std::abort();
        std::vector<double> wide, narrow;
        for (int i = 0; i < 5; ++i) {
            tag.Frames.back()->Stream.Assign(std::vector<uint8_t>(64 * 1024, static_cast<uint8_t>(i + 2)));
            wide.push_back(Seconds([&] {
                if (tag.SaveToFile(name) != TAGWELL_SUCCESS) std::abort();
            }));
            tag.Frames.back()->Stream.Bytes()[100] = static_cast<uint8_t>(i + 100);
            narrow.push_back(Seconds([&] {
                if (tag.SaveToFile(name) != TAGWELL_SUCCESS) std::abort();
            }));
        }
        std::printf("%s file, 64 KB picture: whole change (rewrite) %8.1f ms, one-page change (in place) %6.2f ms\n",
                    file == &small ? "10 MB " : "100 MB", Median(wide) * 1e3, Median(narrow) * 1e3);
    }
    fs::remove_all(folder);

    // (e) A tag of 200,000 empty frames (2 MB): load time and the heap it takes.
    {
        std::vector<uint8_t> bytes{'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0};
        const uint32_t frames = 200000, body = frames * 10;
        for (uint32_t i = 0; i < frames; ++i) bytes.insert(bytes.end(), {'P', 'R', 'I', 'V', 0, 0, 0, 0, 0, 0});
        SyncSafe(body, bytes.data() + 6, 4);
        std::vector<double> times;
        size_t heap = 0;
        for (int i = 0; i < 5; ++i) {
            TMemoryStream stream(bytes);
            const size_t before = mallinfo2().uordblks;
            TID3v2Tag tag;
            times.push_back(Seconds([&] {
                if (tag.LoadFromStream(stream) != TAGWELL_SUCCESS || tag.FrameCount() != int32_t(frames)) std::abort();
            }));
            heap = mallinfo2().uordblks - before;
        }
        const double timesTag = static_cast<double>(heap) / (body + 10);
        std::printf("200,000 empty frames (%u bytes): load %.1f ms, heap %.1f MB = %.1f x the tag, %.0f bytes a frame; "
                    "goal <= 4 x the tag: %s\n",
                    body + 10, Median(times) * 1e3, static_cast<double>(heap) / 1e6, timesTag,
                    static_cast<double>(heap) / frames, bench::Verdict(timesTag <= 4));
    }

    // (e2) Editing one frame of a file whose tag holds 200,000, 2 million and 20 million empty
    // frames (2, 20 and 200 MB), as `tagwell set` does: load, set the title, save (a rewrite).
    // Each edit runs in a child process of its own, whose peak resident memory is its cost; the
    // time should grow with the tag, the memory stay within 4 x the tag and a constant. The
    // constant is the peak of the same edit of a one-frame tag (the process's own size).
    {
        const fs::path folder = fs::temp_directory_path() / ("bench_save_frames_" + std::to_string(getpid()));
        fs::create_directories(folder);
        const fs::path song = folder / "many.mp3";
        WriteEmptyFrames(song, 1);
        const EditCost base = EditInChild(song);
        std::printf("set one frame in a tag of one empty frame: peak memory %.1f MB (the constant)\n", base.peak / 1e6);
        for (const uint32_t frames : {200000u, 2000000u, 20000000u}) {
            WriteEmptyFrames(song, frames);
            const EditCost c = EditInChild(song);
            const double tagBytes = 10.0 + frames * 10.0;
            std::printf("set one frame in a tag of %8u empty frames (%5.0f MB): %7.0f ms (processor %7.0f ms), "
                        "peak memory %6.1f MB = %.1f x the tag + %.1f MB; goal <= 4 x the tag + the constant: %s\n",
                        frames, tagBytes / 1e6, c.seconds * 1e3, c.cpu * 1e3, c.peak / 1e6,
                        (c.peak - base.peak) / tagBytes, base.peak / 1e6,
                        bench::Verdict(c.ok && c.peak - base.peak <= 4 * tagBytes));
        }
        fs::remove_all(folder);
    }

    // (f) Decompressing small frames whose data length indicator claims 16 MB (what the writer's
    // fuzz target meets in most inputs): such a claim, more than a frame of that size may inflate
    // to, is refused before anything is allocated; a frame that inflates gives its plain bytes.
    {
        std::vector<uint8_t> plain(100, 7);
        TID3v2Frame source;
        source.Stream.Assign(plain);
        if (!source.Compress()) std::abort();
        const std::vector<uint8_t> packed = source.Stream.Bytes();
        std::vector<double> times;
        int inflated = 0;
        for (int round = 0; round < 5; ++round) {
            inflated = 0;
            times.push_back(Seconds([&] {
                for (int i = 0; i < 200; ++i) {
                    TID3v2Frame frame;
                    frame.Stream.Assign(packed);
                    frame.Compressed = frame.DataLengthIndicator = true;
                    frame.DataLengthIndicatorValue = 16u << 20;
                    if (!frame.DeCompress()) continue;
                    if (frame.Stream.Bytes() != plain) std::abort();
                    ++inflated;
                }
            }));
        }
        std::printf("decompress 200 small frames claiming 16 MB each: %.3f ms (%.2f us a frame; %s)\n",
                    Median(times) * 1e3, Median(times) * 1e6 / 200,
                    inflated == 0 ? "each refused" : inflated == 200 ? "each inflated" : "some refused");
    }

    // (c) The waveform cache frame against zlib alone, 620 KB.
    const TID3v2SampleCache cache = WaveformCache(620 * 1024);
    std::vector<uint8_t> packed(compressBound(static_cast<uLong>(cache.size())));
    std::vector<double> zc, zd, tc, td;
    uLongf packedSize = 0;
    for (int i = 0; i < 10; ++i) {
        zc.push_back(Seconds([&] {
            packedSize = packed.size();
            compress2(packed.data(), &packedSize, cache.data(), static_cast<uLong>(cache.size()), 9);
        }));
        std::vector<uint8_t> unpacked(cache.size());
        zd.push_back(Seconds([&] {
            uLongf size = unpacked.size();
            uncompress(unpacked.data(), &size, packed.data(), packedSize);
        }));
        TID3v2Tag tag;
        const int32_t index = tag.AddFrame("SESC");
        tc.push_back(Seconds([&] { tag.SetSampleCache(index, cache, 2); }));
        uint8_t version = 0;
        int32_t channels = 0;
        TID3v2SampleCache back;
        td.push_back(Seconds([&] { back = tag.GetSampleCache(index, false, version, channels); }));
        if (back != cache) std::abort();
    }
    std::printf("SESC 620 KB -> %lu bytes\n", static_cast<unsigned long>(packedSize));
    std::printf("compress:   SetSampleCache %7.2f ms, zlib %7.2f ms, ratio %.2f\n", Median(tc) * 1e3, Median(zc) * 1e3,
                Median(tc) / Median(zc));
    std::printf("decompress: GetSampleCache %7.2f ms, zlib %7.2f ms, ratio %.2f\n", Median(td) * 1e3, Median(zd) * 1e3,
                Median(td) / Median(zd));
    return bench::GoalsExitStatus();
}
