// SPDX-License-Identifier: LGPL-2.1-or-later
#include "TagPlacement.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

namespace quavex::toolkit {

namespace {

// Decides whether an ID3v2 tag may go at the front of a file, and says what the file is when it
// may not. The overload that takes a path opens the file and passes it to the stream overload,
// which reads the first bytes into memory. There an existing tag is looked for first, then the
// signature of another format, then a chain of MPEG frames. ChainAt follows such a chain with the
// frame lengths that ParseHeader computes.
constexpr int64_t kLookAhead = 64 * 1024;
constexpr int kChain = 3;  // consecutive frames that make a stream

struct TFrameHeader {
    int version = 0;  // 0: MPEG 2.5, 2: MPEG 2, 3: MPEG 1 (the header's bits)
    int layer = 0;    // 1..3
    int sampleRate = 0;
    int64_t length = 0;
};

// Reads h[0] to h[2]. Where the sync or a field is rejected, out stays as it was.
bool ParseHeader(const uint8_t* h, TFrameHeader& out) {
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return false;
    const int version = (h[1] >> 3) & 3;
    const int layerBits = (h[1] >> 1) & 3;
    const int bitrateIndex = h[2] >> 4;
    const int rateIndex = (h[2] >> 2) & 3;
    // Refuses reserved field values and also bitrate index 0 (free format), whose frame length
    // can't be computed from the header.
    if (version == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return false;
    // The layer bits count downwards: 3 is Layer I, 1 is Layer III.
    const int layer = 4 - layerBits;
    static constexpr std::array<std::array<int, 15>, 3> kMpeg1{{
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    }};
    static constexpr std::array<std::array<int, 15>, 2> kMpeg2{{
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
    }};
    static constexpr std::array<int, 3> kRates{44100, 48000, 32000};
    const int kbps = version == 3 ? kMpeg1[static_cast<size_t>(layer - 1)][static_cast<size_t>(bitrateIndex)]
                                  : kMpeg2[layer == 1 ? 0 : 1][static_cast<size_t>(bitrateIndex)];
    int rate = kRates[static_cast<size_t>(rateIndex)];
    // The table holds the MPEG 1 rates; rate index 0 gives 44100, 22050 for MPEG 2 and 11025 for
    // MPEG 2.5.
    if (version == 2) rate /= 2;
    if (version == 0) rate /= 4;
    const int padding = (h[2] >> 1) & 1;
    const int64_t bitrate = int64_t{kbps} * 1000;
    if (layer == 1)
        out.length = (12 * bitrate / rate + padding) * 4;
    else if (layer == 3 && version != 3)
        out.length = 72 * bitrate / rate + padding;
    else
        out.length = 144 * bitrate / rate + padding;
    out.version = version;
    out.layer = layer;
    out.sampleRate = rate;
    return out.length >= 4;
}

// Whether a chain of frames starts at offset in data (of the file's first bytes; total is the
// file's size): kChain consistent headers, or fewer that end exactly with the file.
bool ChainAt(const std::vector<uint8_t>& data, int64_t offset, int64_t total) {
    TFrameHeader first;
    if (!ParseHeader(&data[static_cast<size_t>(offset)], first)) return false;
    int64_t at = offset + first.length;
    for (int n = 1; n < kChain; ++n) {
        // Must come before the bounds check: a file of one or two whole frames ends here and would
        // otherwise be refused for want of a next header.
        if (at == total) return true;
        if (at + 4 > static_cast<int64_t>(data.size())) return false;
        TFrameHeader next;
        // Bitrate and padding may change from frame to frame, as in variable-bitrate audio; these
        // three fields may not.
        if (!ParseHeader(&data[static_cast<size_t>(at)], next) || next.version != first.version ||
            next.layer != first.layer || next.sampleRate != first.sampleRate)
            return false;
        at += next.length;
    }
    return true;
}

bool StartsWith(const std::vector<uint8_t>& data, size_t at, const char* text) {
    const size_t n = std::strlen(text);
    return data.size() >= at + n && std::memcmp(data.data() + at, text, n) == 0;
}

// What a file is that is not MPEG audio, for the message.
std::string KindOf(const std::vector<uint8_t>& data) {
    if (StartsWith(data, 0, "RIFF") || StartsWith(data, 0, "RIFX") || StartsWith(data, 0, "RF64"))
        return "a RIFF (WAV) file, not MPEG audio";
    if (StartsWith(data, 0, "FORM")) return "an AIFF file, not MPEG audio";
    if (StartsWith(data, 0, "fLaC")) return "a FLAC file, not MPEG audio";
    if (StartsWith(data, 0, "OggS")) return "an Ogg file, not MPEG audio";
    if (StartsWith(data, 0, "Extended Module:") || StartsWith(data, 0, "IMPM") || StartsWith(data, 44, "SCRM") ||
        StartsWith(data, 1080, "M.K.") || StartsWith(data, 0, "MO3"))
        return "a tracker module, not MPEG audio";
    return "not MPEG audio";
}

}  // namespace

TTagPlacement ID3v2Placement(TFileStream& file) {
    const int64_t size = file.Size();
    if (size < 0) return {false, "unreadable"};
    if (size == 0) return {true, {}};
    std::vector<uint8_t> data(static_cast<size_t>(std::min(size, kLookAhead)));
    if (file.Seek(0, TSeekOrigin::Beginning) != 0 || !file.ReadExact(data.data(), static_cast<int64_t>(data.size())))
        return {false, "unreadable"};
    if (StartsWith(data, 0, "ID3")) return {true, {}};
    // Signatures go before the frame search, because a WAV file can hold MPEG frames that would
    // otherwise pass as a stream.
    const std::string kind = KindOf(data);
    // KindOf's fallback text doubles as the sign that no signature matched, so the two literals
    // must stay the same.
    if (kind != "not MPEG audio") return {false, kind};
    // Tries each offset, so bytes in front of the first frame do no harm. The bound keeps four
    // header bytes inside data.
    for (int64_t at = 0; at + 4 <= static_cast<int64_t>(data.size()); ++at)
        if (data[static_cast<size_t>(at)] == 0xFF && ChainAt(data, at, size)) return {true, {}};
    return {false, kind};
}

TTagPlacement ID3v2Placement(const std::string& path) {
    TFileStream file;
    if (!file.Open(path, TFileMode::Read)) {
        if (file.LastError() == ENOENT) return {true, {}};
        return {false, std::string("unreadable: ") + std::strerror(file.LastError())};
    }
    return ID3v2Placement(file);
}

}  // namespace quavex::toolkit
