// SPDX-License-Identifier: LGPL-2.1-or-later
// Test files written byte by byte: WAV files with given samples, a small ProTracker module,
// MPEG frames, and reading and writing whole files.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TempFolder.h"

namespace testsupport {

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadString(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteString(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Appends value little-endian in the given number of bytes.
inline void Put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A 16-bit PCM WAV file with the given interleaved samples.
inline std::string Wav16(const TempDir& dir, const std::string& name, uint32_t rate, uint16_t chans,
                         const std::vector<int16_t>& samples) {
    std::vector<uint8_t> b;
    const auto data = static_cast<uint32_t>(samples.size() * 2);
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    Put(b, 36 + data, 4);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put(b, 16, 4);
    Put(b, 1, 2);
    Put(b, chans, 2);
    Put(b, rate, 4);
    Put(b, rate * chans * 2, 4);
    Put(b, chans * 2u, 2);
    Put(b, 16, 2);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    Put(b, data, 4);
    for (int16_t s : samples) Put(b, static_cast<uint16_t>(s), 2);
    const std::string path = dir.Path(name);
    WriteBytes(path, b);
    return path;
}

// A minimal 4-channel ProTracker module: one pattern of 64 rows at speed 6, tempo 125 (7.68 s),
// one looping square-wave sample started on the first row. With orders > 1 the pattern is played
// that many times; slowest sets speed 31 and tempo 32 on its first row (2.4 s a row, 155 s a
// pattern: 128 orders last five and a half hours in 2 KB).
inline std::string ProTracker(const TempDir& dir, const std::string& name, int orders = 1, bool slowest = false) {
    std::vector<uint8_t> b(20, 0);
    const char* title = "generated";
    std::copy(title, title + 9, b.begin());
    for (int s = 0; s < 31; ++s) {
        std::vector<uint8_t> header(30, 0);
        if (s == 0) {
            header[23] = 32;  // length in words (big-endian)
            header[25] = 64;  // volume
            header[29] = 32;  // repeat length in words
        } else {
            header[29] = 1;
        }
        b.insert(b.end(), header.begin(), header.end());
    }
    b.push_back(static_cast<uint8_t>(orders));  // song length
    b.push_back(127);  // restart byte
    b.insert(b.end(), 128, 0);
    b.insert(b.end(), {'M', '.', 'K', '.'});
    std::vector<uint8_t> pattern(64 * 4 * 4, 0);
    pattern[0] = 0x01;  // sample 1 (high nibble 0), period 428 (C-2)
    pattern[1] = 0xAC;
    pattern[2] = 0x10;
    if (slowest) {
        pattern[6] = 0x0F;  // channel 2: Fxx, speed 31
        pattern[7] = 0x1F;
        pattern[10] = 0x0F;  // channel 3: Fxx, tempo 32
        pattern[11] = 0x20;
    }
    b.insert(b.end(), pattern.begin(), pattern.end());
    for (int i = 0; i < 64; ++i) b.push_back(static_cast<uint8_t>(i < 32 ? 64 : -64));
    const std::string path = dir.Path(name);
    WriteBytes(path, b);
    return path;
}

// What fills the MPEG frames after their headers: zeros (silence), or each frame's number, so
// that frames can be told apart.
enum class FrameFill { Zeros, FrameNumber };

// count MPEG-1 layer III frames (128 kbit/s, 44.1 kHz, 417 bytes each), no tag.
inline std::string MpegFrames(int count, FrameFill fill) {
    std::string frames;
    for (int i = 0; i < count; ++i)
        frames += std::string("\xFF\xFB\x90\x64", 4) + std::string(413, fill == FrameFill::Zeros ? '\0' : char(i));
    return frames;
}

}  // namespace testsupport
