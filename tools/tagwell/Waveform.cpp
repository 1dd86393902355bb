// SPDX-License-Identifier: LGPL-2.1-or-later
// tagwell waveform: computes the waveform cache of an audio file, prints its size and the time it
// took, and optionally stores it in the file's tag or draws it as a PNG picture.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "Batch.h"
#include "Commands.h"
#include "Editing.h"
#include "TagPlacement.h"
#include "Png.h"
#include "SampleCacheView.h"
#include "TagStrings.h"
#include "Tagwell.h"
#include "WaveformDecoding.h"

namespace tagwell::cli {

using namespace quavex::toolkit;

namespace {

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

// Opened like every other reading of the file (through its pin, without waiting on a FIFO).
bool StartsWithTag(const std::string& file) {
    TFileStream stream;
    char head[3] = {};
    return stream.Open(file, TFileMode::Read) && stream.ReadExact(head, 3) && head[0] == 'I' && head[1] == 'D' &&
           head[2] == '3';
}

// Writes the cache into the file's tag as an "SESC" frame (channel count 2) and saves; a file
// without a tag gets one. A tag that cannot be read is left alone.
FileReport StoreWaveform(const std::string& file, const TID3v2SampleCache& cache, FileOutput& output) {
    const std::u16string name = FileNameToUnicode(file);
    const TEditLock lock(file);
    if (!lock.Held()) {
        output.err << file << ": " << lock.Problem() << "\n";
        return {StopRequested().load() ? Outcome::Interrupted : Outcome::Failed, lock.Problem()};
    }
    TID3v2Tag tag;
    const int32_t loaded = tag.LoadFromFile(name);
    if (loaded == TAGWELL_SUCCESS) {
        tag.RemoveUnsynchronisationOnAllFrames();
    } else if (loaded != TAGWELL_ERROR || StartsWithTag(file)) {
        const std::string reason = "the tag cannot be read, nothing stored: " + FailureText(loaded);
        output.err << file << ": " << reason << "\n";
        return {Outcome::Failed, reason};
    }
    int32_t index = tag.FrameExists("SESC");
    if (index < 0) index = tag.AddFrame("SESC");
    if (index < 0 || !tag.SetSampleCache(index, cache, 2)) {
        output.err << file << ": the waveform frame cannot be written\n";
        return {Outcome::Failed, "the waveform frame cannot be written"};
    }
    if (tag.Unsynchronised) tag.ApplyUnsynchronisationOnAllFrames();
    const int32_t saved = tag.SaveToFile(name);
    if (saved != TAGWELL_SUCCESS) {
        const std::string reason = "saving the tag failed: " + FailureText(saved);
        output.err << file << ": " << reason << "\n";
        return {Outcome::Failed, reason};
    }
    output.out << file << ": waveform stored in frame SESC\n";
    return {};
}

// The points of the waveform stored in the file's tag when it is current: the layout this tool
// writes (version 2, two channels) with as many bytes as computing it now would give, told from
// the stream's length without decoding. 0 when there is none or it is not current.
size_t CurrentStoredPoints(const std::u16string& name, const TWaveformDecoder& decoder) {
    TID3v2Tag tag;
    if (tag.LoadFromFile(name) != TAGWELL_SUCCESS) return 0;
    tag.RemoveUnsynchronisationOnAllFrames();
    const int32_t index = tag.FrameExists("SESC");
    if (index < 0) return 0;
    uint8_t version = 0;
    int32_t channels = 0;
    const TID3v2SampleCache stored = tag.GetSampleCache(index, true, version, channels);
    if (stored.empty() || version != TAGWELL_SESC_VERSION2 || channels != 2) return 0;
    const WaveformPlan plan = decoder.Plan(name);
    return plan.hadDecoder && plan.bytes == stored.size() ? stored.size() / 2 : 0;
}

struct WaveformSettings {
    bool store = false;
    bool force = false;
    std::optional<std::string> png;
};

FileReport WaveformOf(const std::string& file, const WaveformSettings& settings, const TWaveformDecoder& decoder,
                      FileOutput& output) {
    // A file that cannot be read is told as such, not as audio the engine cannot decode.
    TFileStream stream;
    if (!stream.Open(file, TFileMode::Read)) {
        const std::string reason = std::string("cannot open: ") + std::strerror(stream.LastError());
        output.err << "tagwell: " << file << ": " << reason << "\n";
        return {Outcome::Failed, reason};
    }
    // Only MPEG audio, or a file tagged already, takes an ID3v2 tag: others are not decoded for it.
    if (settings.store) {
        if (const TTagPlacement placement = ID3v2Placement(stream); !placement.Allowed) {
            const std::string reason = placement.Kind + ": no ID3v2 tag is put in front of it";
            output.err << file << ": " << reason << ", nothing stored\n";
            return {Outcome::Skipped, reason};
        }
    }
    stream.Close();
    const std::u16string name = FileNameToUnicode(file);
    if (settings.store && !settings.force) {
        if (const size_t points = CurrentStoredPoints(name, decoder); points > 0) {
            output.out << file << ": stored waveform is current (" << points << " points), not computed\n";
            return {Outcome::Skipped, "stored waveform already current"};
        }
    }
    const auto start = std::chrono::steady_clock::now();
    // A long file alone takes a while: on a terminal, standard error shows how far the work is (one
    // line, rewritten). Redirected, it stays quiet, so logs and pipes get only the result. In a
    // batch, the batch's own line shows the progress.
    const bool showProgress = output.alone && ::isatty(STDERR_FILENO) == 1;
    int shown = -1;
    auto progress = [&](int percent) {
        if (percent == shown) return;
        shown = percent;
        std::fprintf(stderr, "\r%s: computing the waveform %3d%%", file.c_str(), percent);
        std::fflush(stderr);
    };
    if (showProgress) progress(0);
    const DecodedWaveform result =
        decoder.Compute(name, showProgress ? std::function<void(int)>(progress) : nullptr, &StopRequested());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (showProgress) {
        if (result.hadDecoder && !result.cancelled) progress(100);
        std::fputs("\n", stderr);
    }
    if (!result.hadDecoder) {
        output.err << file << ": not an audio file this tool can decode\n";
        return {Outcome::Failed, "not an audio file this tool can decode"};
    }
    if (result.cancelled) {
        output.err << file << ": interrupted, nothing written\n";
        return {Outcome::Interrupted, "interrupted, nothing written"};
    }
    const auto& cache = result.cache;
    unsigned peak = 0;
    double sum = 0;
    for (uint8_t v : cache) {
        peak = std::max<unsigned>(peak, v);
        sum += v;
    }
    char line[160];
    std::snprintf(line, sizeof line, ": %zu bytes (%zu points), computed in %.3f s; mean value %.1f, peak %u\n",
                  cache.size(), cache.size() / 2, seconds,
                  cache.empty() ? 0.0 : sum / static_cast<double>(cache.size()), peak);
    output.out << file << line;
    FileReport report;
    if (settings.png && !DrawPng(*settings.png, TSampleCacheView(cache))) {
        output.err << *settings.png << ": cannot write the picture\n";
        report = {Outcome::Failed, "cannot write the picture"};
    }
    if (settings.store && cache.empty()) {
        // A stream whose length the decoder cannot tell gives no points: nothing to store.
        const std::string reason = "no waveform computed (the stream's length is unknown or zero), nothing stored";
        output.err << file << ": " << reason << "\n";
        report = {Outcome::Failed, reason};
    } else if (settings.store) {
        const FileReport stored = StoreWaveform(file, cache, output);
        if (stored.outcome != Outcome::Done) report = stored;
    }
    return report;
}

}  // namespace

int Waveform(const Args& arguments) {
    CommandLine line;
    if (!ParseBatchArguments("waveform", arguments, {"--store", "--force"}, {"--png"}, line)) return kExitUsage;
    WaveformSettings settings;
    settings.store = line.flags.contains("--store");
    settings.force = line.flags.contains("--force");
    if (line.values.contains("--png")) settings.png = line.values["--png"];
    const FileSources& sources = line.batch.sources;
    auto usage = [](const char* message) {
        std::cerr << "tagwell waveform: " << message << "\n" << CommandHelp("waveform");
        return kExitUsage;
    };
    if (settings.force && !settings.store) return usage("--force applies to --store");
    if (settings.png) {
        if (sources.names.size() != 1 || sources.listFile || sources.recursive) return usage("--png draws one FILE");
        // Writing the picture into a FIFO or a device would wait forever or land on a disk.
        struct stat st {};
        if (::stat(settings.png->c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            std::cerr << "tagwell: " << *settings.png << ": not a regular file\n";
            return kExitFailed;
        }
    }
    const TWaveformDecoder decoder;
    if (!decoder.Ready()) {
        std::cerr << "tagwell: " << decoder.Error() << "\n";
        return kExitFailed;
    }
    return RunBatch("waveform", line.batch, [&](const std::string& file, FileOutput& output) {
        return WaveformOf(file, settings, decoder, output);
    });
}

}  // namespace tagwell::cli
