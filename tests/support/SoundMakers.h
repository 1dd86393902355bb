// SPDX-License-Identifier: LGPL-2.1-or-later
// Sound files made by sox and lame for the tests. A tool that fails fails the test (not fatally:
// the test goes on and fails on the missing file where it matters).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "TempFolder.h"

namespace testsupport {

// Runs a shell command quietly; false (and a test failure naming it) when it fails.
inline bool Run(const std::string& command) {
    const bool ok = std::system((command + " >/dev/null 2>&1").c_str()) == 0;
    EXPECT_TRUE(ok) << "failed: " << command;
    return ok;
}

// A sox synth (a sine unless told) of exactly frames sample frames, in the given encoding.
inline std::string Sox(const TempDir& dir, const std::string& name, int rate, int chans, int64_t frames,
                       const std::string& synth = "sine 440", const std::string& encoding = "-b 16") {
    const std::string path = dir.Path(name);
    // Rate and channels go to the null input, so that no rate conversion happens.
    Run("sox -r " + std::to_string(rate) + " -c " + std::to_string(chans) + " -n " + encoding + " '" + path +
        "' synth " + std::to_string(frames) + "s " + synth);
    return path;
}

// A 16-bit WAV of the given length in seconds made by sox.
inline std::string MakeWav(const TempDir& dir, const std::string& name, int rate = 44100, int chans = 2,
                           double seconds = 3.0, const std::string& synth = "sine 440") {
    const std::string path = dir.Path(name);
    Run("sox -r " + std::to_string(rate) + " -c " + std::to_string(chans) + " -n -b 16 '" + path + "' synth " +
        std::to_string(seconds) + " " + synth);
    return path;
}

// An MP3 that lame encodes from wav with the given options.
inline std::string Lame(const TempDir& dir, const std::string& wav, const std::string& name, const std::string& mode) {
    const std::string path = dir.Path(name);
    Run("lame --quiet " + mode + " '" + wav + "' '" + path + "'");
    return path;
}

// A 128 kbit/s MP3 made by lame from a sox WAV of the given length in seconds.
inline std::string MakeMp3(const TempDir& dir, const std::string& name, int chans = 2, double seconds = 3.0,
                           const std::string& synth = "sine 440") {
    return Lame(dir, MakeWav(dir, name + ".src.wav", 44100, chans, seconds, synth), name, "-b 128");
}

}  // namespace testsupport
