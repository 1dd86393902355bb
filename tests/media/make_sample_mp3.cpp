// SPDX-License-Identifier: LGPL-2.1-or-later
// Writes a small MP3 file: an ID3v2.4 tag with a few text frames (one of them with non-Latin
// text) followed by silent MPEG-1 layer III frames.
#include <cstdio>
#include <vector>

#include "Tagwell.h"

using namespace tagwell;

namespace {

void AppendFrame(std::vector<uint8_t>& out, const char* id, const std::u16string& text) {
    TID3v2Tag scratch;
    scratch.SetUnicodeText(id, text);
    const auto& payload = scratch.Frames[0]->Stream.Bytes();
    out.insert(out.end(), id, id + 4);
    uint8_t size[4];
    SyncSafe(static_cast<uint32_t>(payload.size()), size, 4);
    out.insert(out.end(), size, size + 4);
    out.push_back(0);
    out.push_back(0);
    out.insert(out.end(), payload.begin(), payload.end());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample_mp3 OUT.mp3\n");
        return 2;
    }
    std::vector<uint8_t> frames;
    AppendFrame(frames, "TIT2", u"Sample song");
    AppendFrame(frames, "TPE1", u"The Tagwell Ensemble");
    AppendFrame(frames, "TALB", u"Frames \u00e0 la carte \u2014 \u97f3\u697d");
    AppendFrame(frames, "TRCK", u"1/3");
    const uint32_t padding = 256;
    std::vector<uint8_t> file{'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0};
    SyncSafe(static_cast<uint32_t>(frames.size() + padding), file.data() + 6, 4);
    file.insert(file.end(), frames.begin(), frames.end());
    file.insert(file.end(), padding, 0);
    // 38 frames of 128 kbit/s, 44.1 kHz, stereo: about one second of silence.
    for (int i = 0; i < 38; ++i) {
        const uint8_t header[4] = {0xFF, 0xFB, 0x90, 0x64};
        file.insert(file.end(), header, header + 4);
        file.insert(file.end(), 417 - 4, 0);
    }
    FILE* out = std::fopen(argv[1], "wb");
    if (!out || std::fwrite(file.data(), 1, file.size(), out) != file.size() || std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
