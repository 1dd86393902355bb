// SPDX-License-Identifier: LGPL-2.1-or-later
// Reading exported WAV files back (libsndfile, sox) and decoding the same range through the
// audio backend, for the export tests.
#pragma once

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "AudioBackend.h"
#include "TestMedia.h"

namespace wavtest {

using testmedia::ReadBytes;

inline uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
inline uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

// What libsndfile sees in a file, with every sample as raw bytes in the file's own format.
struct SndfileView {
    bool opened = false;
    int channels = 0, rate = 0, format = 0;
    int64_t frames = 0;
    std::vector<uint8_t> samples;  // 16-bit or float samples, little-endian, interleaved
};

inline SndfileView ReadWithSndfile(const std::string& path) {
    SndfileView v;
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return v;
    v.opened = true;
    v.channels = info.channels;
    v.rate = info.samplerate;
    v.format = info.format;
    v.frames = info.frames;
    const size_t n = static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels);
    if ((info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT) {
        std::vector<float> s(n);
        sf_read_float(f, s.data(), static_cast<sf_count_t>(n));
        v.samples.resize(n * 4);
        std::memcpy(v.samples.data(), s.data(), n * 4);
    } else {
        std::vector<int16_t> s(n);
        sf_read_short(f, s.data(), static_cast<sf_count_t>(n));
        v.samples.resize(n * 2);
        std::memcpy(v.samples.data(), s.data(), n * 2);
    }
    sf_close(f);
    return v;
}

// The output of a command.
inline std::string Capture(const std::string& command) {
    std::string out;
    if (FILE* p = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// sox's view: "channels rate samples encoding" from soxi, and the sample bytes sox decodes.
struct SoxView {
    std::string channels, rate, samples, bits;
    std::vector<uint8_t> raw;
};

inline SoxView ReadWithSox(const std::string& path, bool asFloat) {
    SoxView v;
    auto field = [&](const char* opt) {
        std::string s = Capture("soxi " + std::string(opt) + " '" + path + "'");
        while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
        return s;
    };
    v.channels = field("-c");
    v.rate = field("-r");
    v.samples = field("-s");
    v.bits = field("-b");
    const std::string rawPath = path + ".raw";
    const std::string enc = asFloat ? "-e floating-point -b 32" : "-e signed-integer -b 16";
    if (std::system(("sox '" + path + "' -t raw " + enc + " -L '" + rawPath + "' 2>/dev/null").c_str()) == 0)
        v.raw = ReadBytes(rawPath);
    std::remove(rawPath.c_str());
    return v;
}

// The backend's own decode of [start, end) of a fresh channel of file (end < 1: to the end).
inline std::vector<uint8_t> DecodeRange(const std::string& file, uint32_t flags, int64_t start, int64_t end) {
    const uint32_t h = audio::StreamCreateFile(false, file.c_str(), 0, 0, flags | audio::AUDIO_STREAM_DECODE);
    std::vector<uint8_t> out;
    if (!h) return out;
    if (start > 0) audio::ChannelSetPosition(h, start, audio::AUDIO_POS_BYTE);
    std::vector<uint8_t> buf(65536);
    for (;;) {
        const int64_t got = audio::ChannelGetData(h, buf.data(), static_cast<uint32_t>(buf.size()));
        if (got <= 0) break;
        out.insert(out.end(), buf.begin(), buf.begin() + got);
    }
    audio::StreamFree(h);
    if (end >= 1) {
        const auto keep = static_cast<size_t>(std::max<int64_t>(end - std::max<int64_t>(start, 0), 0));
        if (out.size() > keep) out.resize(keep);
    }
    return out;
}

// The sample bytes of a WAV file written by the export (after its header).
inline std::vector<uint8_t> DataOf(const std::vector<uint8_t>& file, size_t header) {
    return file.size() > header ? std::vector<uint8_t>(file.begin() + static_cast<std::ptrdiff_t>(header), file.end())
                                : std::vector<uint8_t>();
}

}  // namespace wavtest
