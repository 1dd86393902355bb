// Test media made on the spot: sox sines, lame MP3s, hand-written WAV and ProTracker files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AudioBackend.h"

namespace testmedia {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "audiotest-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string File(const std::string& name) const { return (fs::path(path_) / name).string(); }

private:
    std::string path_;
};

inline void Run(const std::string& command) {
    ASSERT_EQ(std::system((command + " 2>/dev/null").c_str()), 0) << command;
}

// A sox sine (or any synth arguments) of exactly frames frames.
inline std::string Sox(const TempDir& dir, const std::string& name, int rate, int chans, int64_t frames,
                       const std::string& synth = "sine 440", const std::string& encoding = "-b 16") {
    const std::string path = dir.File(name);
    // Rate and channels go to the null input, so that no rate conversion happens.
    Run("sox -r " + std::to_string(rate) + " -c " + std::to_string(chans) + " -n " + encoding + " " + path +
        " synth " + std::to_string(frames) + "s " + synth);
    return path;
}

inline std::string Lame(const TempDir& dir, const std::string& wav, const std::string& name, const std::string& mode) {
    const std::string path = dir.File(name);
    Run("lame --quiet " + mode + " " + wav + " " + path);
    return path;
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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
    const std::string path = dir.File(name);
    WriteBytes(path, b);
    return path;
}

// A minimal 4-channel ProTracker module: one pattern of 64 rows at speed 6, tempo 125 (7.68 s),
// one looping square-wave sample started on the first row.
inline std::string ProTracker(const TempDir& dir, const std::string& name) {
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
    b.push_back(1);    // song length
    b.push_back(127);  // restart byte
    b.insert(b.end(), 128, 0);
    b.insert(b.end(), {'M', '.', 'K', '.'});
    std::vector<uint8_t> pattern(64 * 4 * 4, 0);
    pattern[0] = 0x01;  // sample 1 (high nibble 0), period 428 (C-2)
    pattern[1] = 0xAC;
    pattern[2] = 0x10;
    b.insert(b.end(), pattern.begin(), pattern.end());
    for (int i = 0; i < 64; ++i) b.push_back(static_cast<uint8_t>(i < 32 ? 64 : -64));
    const std::string path = dir.File(name);
    WriteBytes(path, b);
    return path;
}

// The engine on the no-sound device for the length of a test.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(audio::Init(audio::AUDIO_DEVICE_NOSOUND)); }
    void TearDown() override {
        audio::SetNoSoundHooks({});
        audio::Free();
    }
    TempDir dir;
};

}  // namespace testmedia
