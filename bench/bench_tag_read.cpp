// SPDX-License-Identifier: LGPL-2.1-or-later
// Reading the tags of 2,000 MP3 files (ten text frames and a 100 KB picture each): our reader
// against TagLib (tag only, no audio properties) and against the floor, a plain read of the same
// tag bytes (open, read, close). Wall time of each reader's best pass. Goals: at most 0.25 times
// TagLib's time and within 1.15 times the floor.
#include <taglib/id3v2frame.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "BenchGoals.h"
#include "Tagwell.h"

namespace fs = std::filesystem;
using namespace tagwell;

namespace {

// Builds a folder of synthetic MP3 files, times three readers over it and prints the ratios
// against the goals. MakeFile composes each file in memory with AppendFrame, and main writes them
// all before any timing starts. PassMicros takes a reader as a function pointer, so the three
// share one signature: path in, an amount read out, zero on failure. Those amounts add up in one
// sink that main tests at the end, which keeps the reading work observable to the optimiser.
constexpr int kFiles = 2000;
constexpr int kRounds = 7;

// Writes a version 2.3 frame: id, size, two zero flag bytes, payload. The id must have at least
// four characters. The size is plain big-endian, not sync-safe, and leaves out the ten header
// bytes: the 102,414-byte picture payload gives 00 01 90 0E.
void AppendFrame(std::vector<uint8_t>& out, const char* id, const std::vector<uint8_t>& payload) {
    out.insert(out.end(), id, id + 4);
    const auto n = static_cast<uint32_t>(payload.size());
    const uint8_t size[4] = {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
    out.insert(out.end(), size, size + 4);
    out.push_back(0);
    out.push_back(0);
    out.insert(out.end(), payload.begin(), payload.end());
}

std::vector<uint8_t> MakeFile(int index) {
    static const char* ids[] = {"TIT2", "TPE1", "TALB", "TRCK", "TCON", "TCOM", "TYER", "TPE2", "TPUB", "TENC"};
    std::vector<uint8_t> frames;
    for (const char* id : ids) {
        // A fresh tag for each id keeps the new frame at index 0, where its encoded payload is
        // picked up; AppendFrame supplies the header.
        TID3v2Tag scratch;
        scratch.SetUnicodeText(id, u"Text of " + AnsiToUnicode(id) + u" number " + AnsiToUnicode(std::to_string(index)));
        AppendFrame(frames, id, scratch.Frames[0]->Stream.Bytes());
    }
    std::vector<uint8_t> picture = {0};
    for (const char c : std::string("image/jpeg")) picture.push_back(static_cast<uint8_t>(c));
    // Ends the MIME type, sets picture type 3 (front cover) and gives an empty description, so the
    // image data starts right after.
    picture.insert(picture.end(), {0, 3, 0});
    // The mask keeps each byte below 0x80, so no 0xFF that could look like an MPEG sync turns up
    // in the picture; adding index makes neighbouring files differ.
    for (int i = 0; i < 100 * 1024; ++i) picture.push_back(static_cast<uint8_t>((i * 7 + index) & 0x7F));
    AppendFrame(frames, "APIC", picture);
    std::vector<uint8_t> file = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0};
    // The tag size counts frames and the 1,024 bytes of padding but not the ten-byte header, seven
    // bits to a byte, so the padding appended below must stay the same length.
    SyncSafe(static_cast<uint32_t>(frames.size() + 1024), file.data() + 6, 4);
    file.insert(file.end(), frames.begin(), frames.end());
    file.insert(file.end(), 1024, 0);
    for (int i = 0; i < 50; ++i) {  // some silent MPEG frames after the tag
        file.insert(file.end(), {0xFF, 0xFB, 0x90, 0x64});
        file.insert(file.end(), 413, 0);
    }
    return file;
}

size_t ReadOurs(const std::string& path) {
    TID3v2Tag tag;
    if (tag.LoadFromFile(Utf8ToUnicode(path)) != TAGWELL_SUCCESS) return 0;
    size_t chars = 0;
    for (int32_t i = 0; i < tag.FrameCount(); ++i)
        if (tag.Frames[static_cast<size_t>(i)]->ID[0] == 'T') chars += tag.GetUnicodeText(i).size();
    // Adds the payload sizes of all frames, the picture included, on top of the decoded text
    // lengths.
    for (const auto& frame : tag.Frames) chars += static_cast<size_t>(frame->Stream.Size());
    return chars;
}

size_t ReadTagLib(const std::string& path) {
    // The false turns off reading of audio properties, so TagLib is timed on the tag alone.
    TagLib::MPEG::File file(path.c_str(), false);
    TagLib::ID3v2::Tag* tag = file.ID3v2Tag();
    if (!tag) return 0;
    size_t chars = 0;
    for (TagLib::ID3v2::Frame* frame : tag->frameList()) {
        // toString makes TagLib decode the text, matching GetUnicodeText in ReadOurs. The totals
        // of the two readers need not agree; they only feed the sink.
        if (frame->frameID().startsWith("T")) chars += frame->toString().size();
        chars += frame->size();
    }
    return chars;
}

size_t ReadFloor(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    uint8_t header[10];
    size_t total = 0;
    if (::read(fd, header, 10) == 10) {
        uint32_t size = 0;
        // The size comes from the tag's own header, so the second read covers frames and padding
        // and stops before the audio.
        UnSyncSafe(header + 6, 4, size);
        std::vector<uint8_t> body(size);
        const ssize_t got = ::read(fd, body.data(), size);
        // A failed read returns -1, which must become 0 before the cast or it would turn into a
        // huge size_t.
        total = got > 0 ? static_cast<size_t>(got) : 0;
    }
    ::close(fd);
    return total;
}

// Microseconds per file of one pass over all files.
double PassMicros(const std::vector<std::string>& files, size_t (*read)(const std::string&), size_t& sink) {
    // The steady clock can't jump when the system time is set. A pass of 100 ms over 2,000 files
    // gives 50 us per file.
    const auto start = std::chrono::steady_clock::now();
    for (const auto& f : files) sink += read(f);
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    return took.count() / static_cast<double>(files.size());
}

}  // namespace

int main() {
    // The process id keeps runs going on at the same time out of each other's folders.
    const fs::path dir = fs::temp_directory_path() / ("bench-tag-read-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::vector<std::string> files;
    for (int i = 0; i < kFiles; ++i) {
        const auto bytes = MakeFile(i);
        files.push_back((dir / ("song" + std::to_string(i) + ".mp3")).string());
        // The temporary stream closes at the end of this statement, so each file is flushed before
        // the first pass reads it.
        std::ofstream(files.back(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // The readers take turns, pass by pass, so that a change in the machine's load touches all
    // of them alike; each keeps its best pass. The first pass warms the page cache.
    size_t sink = 0;
    PassMicros(files, ReadFloor, sink);
    // Starting values far above any real pass, so the first round always replaces them.
    double floor = 1e300, ours = 1e300, taglib = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        floor = std::min(floor, PassMicros(files, ReadFloor, sink));
        ours = std::min(ours, PassMicros(files, ReadOurs, sink));
        taglib = std::min(taglib, PassMicros(files, ReadTagLib, sink));
    }
    if (sink == 0) std::fprintf(stderr, "nothing was read\n");
    fs::remove_all(dir);

    std::printf("tag read, %d files (10 text frames + 100 KB picture), best of %d passes\n", kFiles, kRounds);
    std::printf("  floor (open, read tag bytes, close) %8.1f us/file\n", floor);
    std::printf("  tagwell                             %8.1f us/file\n", ours);
    std::printf("  TagLib (no audio properties)        %8.1f us/file\n", taglib);
    std::printf("  tagwell / TagLib = %.2f  goal <= 0.25 (wall, best pass): %s\n", ours / taglib,
                bench::Verdict(ours / taglib <= 0.25));
    std::printf("  tagwell / floor  = %.2f  goal <= 1.15 (wall, best pass): %s\n", ours / floor,
                bench::Verdict(ours / floor <= 1.15));
    return bench::GoalsExitStatus();
}
