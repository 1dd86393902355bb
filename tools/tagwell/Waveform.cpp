// tagwell waveform: computes the waveform cache of an audio file, prints its size and the time it
// took, and optionally stores it in the file's tag or draws it as a PNG picture.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <unistd.h>

#include "Commands.h"
#include "Editing.h"
#include "Png.h"
#include "SampleCacheView.h"
#include "TagStrings.h"
#include "Tagwell.h"
#include "WaveformDecoding.h"

namespace tagwell::cli {

namespace {

// Pulls "--name VALUE" out of args; false when absent, value empty when VALUE is missing.
bool TakeOption(Args& args, const std::string& name, std::string& value) {
    const auto it = std::find(args.begin(), args.end(), name);
    if (it == args.end()) return false;
    value = it + 1 != args.end() ? *(it + 1) : std::string();
    args.erase(it, it + 1 != args.end() ? it + 2 : it + 1);
    return true;
}

// Channel 1 grows up from the middle line, channel 2 down from it; each column shows the largest
// value of the points that fall into it.
bool DrawPng(const std::string& path, TSampleCacheView cache) {
    const size_t points = cache.Points();
    const uint32_t width = 1200, half = 128, height = 2 * half + 1;
    std::vector<uint8_t> rgb(size_t{width} * height * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) rgb[i] = 24, rgb[i + 1] = 26, rgb[i + 2] = 32;
    auto set = [&](uint32_t x, uint32_t y, uint8_t r, uint8_t g, uint8_t b) {
        uint8_t* p = &rgb[(size_t{y} * width + x) * 3];
        p[0] = r, p[1] = g, p[2] = b;
    };
    for (uint32_t x = 0; x < width; ++x) {
        set(x, half, 120, 120, 120);
        if (points == 0) continue;
        const size_t from = x * points / width, to = std::max(from + 1, (x + 1) * points / width);
        uint8_t top = 0, bottom = 0;
        for (size_t k = from; k < to && k < points; ++k) {
            top = std::max(top, cache.First(k));
            bottom = std::max(bottom, cache.Second(k));
        }
        for (uint32_t y = 1; y <= top / 2u; ++y) set(x, half - y, 90, 170, 250);
        for (uint32_t y = 1; y <= bottom / 2u; ++y) set(x, half + y, 250, 160, 70);
    }
    return WritePng(path, width, height, rgb);
}

bool StartsWithTag(const std::string& file) {
    FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return false;
    char head[3] = {};
    const bool tagged = std::fread(head, 1, 3, f) == 3 && head[0] == 'I' && head[1] == 'D' && head[2] == '3';
    std::fclose(f);
    return tagged;
}

// Writes the cache into the file's tag as an "SESC" frame (channel count 2) and saves; a file
// without a tag gets one. A tag that cannot be read is left alone.
int StoreWaveform(const std::string& file, const TID3v2SampleCache& cache) {
    const std::u16string name = FileNameToUnicode(file);
    const TEditLock lock(file);
    TID3v2Tag tag;
    const int32_t loaded = tag.LoadFromFile(name);
    if (loaded == TAGWELL_SUCCESS) {
        tag.RemoveUnsynchronisationOnAllFrames();
    } else if (loaded != TAGWELL_ERROR || StartsWithTag(file)) {
        std::cerr << file << ": the tag cannot be read, nothing stored: " << FailureText(loaded) << "\n";
        return 1;
    }
    int32_t index = tag.FrameExists("SESC");
    if (index < 0) index = tag.AddFrame("SESC");
    if (index < 0 || !tag.SetSampleCache(index, cache, 2)) {
        std::cerr << file << ": the waveform frame cannot be written\n";
        return 1;
    }
    if (tag.Unsynchronised) tag.ApplyUnsynchronisationOnAllFrames();
    const int32_t saved = tag.SaveToFile(name);
    if (saved != TAGWELL_SUCCESS) {
        std::cerr << file << ": saving the tag failed: " << FailureText(saved) << "\n";
        return 1;
    }
    std::printf("%s: waveform stored in frame SESC\n", file.c_str());
    return 0;
}

}  // namespace

int Waveform(const Args& arguments) {
    Args args = arguments;
    std::string png;
    const bool drawPng = TakeOption(args, "--png", png);
    const bool store = TakeFlag(args, "--store");
    if (args.size() != 1 || (drawPng && png.empty())) {
        std::cerr << "usage: tagwell waveform [--store] [--png OUT.png] FILE\n";
        return 2;
    }
    const std::string& file = args[0];
    const auto start = std::chrono::steady_clock::now();
    // Long files take a while: on a terminal, standard error shows how far the work is (one line,
    // rewritten). Redirected, it stays quiet, so logs and pipes get only the result.
    const bool showProgress = ::isatty(STDERR_FILENO) == 1;
    int shown = -1;
    auto progress = [&](int percent) {
        if (percent == shown) return;
        shown = percent;
        std::fprintf(stderr, "\r%s: computing the waveform %3d%%", file.c_str(), percent);
        std::fflush(stderr);
    };
    if (showProgress) progress(0);
    DecodedWaveform result;
    std::string error;
    const bool loaded = ComputeWaveform(FileNameToUnicode(file),
                                        showProgress ? std::function<void(int)>(progress) : nullptr, result, error);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (showProgress) {
        if (result.hadDecoder) progress(100);
        std::fputs("\n", stderr);
    }
    if (!loaded) {
        std::cerr << "tagwell: the audio decoding cannot be loaded: " << error << "\n";
        return 1;
    }
    if (!result.engineStarted) {
        std::cerr << "tagwell: the audio engine could not start (error " << result.engineError << ")\n";
        return 1;
    }
    if (!result.hadDecoder) {
        std::cerr << file << ": not an audio file this tool can decode\n";
        return 1;
    }
    const auto& cache = result.cache;
    unsigned peak = 0;
    double sum = 0;
    for (uint8_t v : cache) {
        peak = std::max<unsigned>(peak, v);
        sum += v;
    }
    std::printf("%s: %zu bytes (%zu points), computed in %.3f s; mean value %.1f, peak %u\n", file.c_str(), cache.size(),
                cache.size() / 2, seconds, cache.empty() ? 0.0 : sum / static_cast<double>(cache.size()), peak);
    int status = 0;
    if (drawPng && !DrawPng(png, TSampleCacheView(cache))) {
        std::cerr << png << ": cannot write the picture\n";
        status = 1;
    }
    if (store) status = std::max(status, StoreWaveform(file, cache));
    return status;
}

}  // namespace tagwell::cli
