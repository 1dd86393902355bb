// SPDX-License-Identifier: LGPL-2.1-or-later
// Writes an MP3 file whose ID3v2.4 tag (comments, lyrics, URL, pictures, recording time, length,
// play counter) and ID3v1.1 tag are made by the tag library, for an independent reader to check.
// The expected values are the ones interop_content_mutagen.py checks.
#include <cstdio>
#include <vector>

#include "Tagmoor.h"
#include "Tagwell.h"

using namespace tagwell;

// Builds the file in three passes over one path: bare audio frames, then the ID3v2 tag, then the
// ID3v1 tag. The audio stream is closed before a tag is saved, because saving opens the file again
// by its name. The exit code is 2 for wrong arguments and 1 when a step fails, so a calling script
// can stop early.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_content_tags OUT.mp3\n");
        return 2;
    }
    const std::u16string path = Utf8ToUnicode(argv[1]);
    {
        // About a second of silent MPEG-1 layer III frames.
        TFileStream audio;
        if (!audio.Open(argv[1], TFileMode::Create)) return 1;
        // The four header bytes announce 128 kbit/s at 44100 Hz without padding, which makes a
        // frame 144 * 128000 / 44100 = 417 bytes, rounded down. At 1152 samples each, 38 frames
        // last 0.99 s.
        std::vector<uint8_t> frame(417, 0);
        frame[0] = 0xFF, frame[1] = 0xFB, frame[2] = 0x90, frame[3] = 0x64;
        for (int i = 0; i < 38; ++i) audio.WriteExact(frame.data(), static_cast<int64_t>(frame.size()));
        if (!audio.Close()) return 1;
    }
    TID3v2Tag tag;
    tag.MajorVersion = 4;
    bool ok = tag.SetUnicodeText("TIT2", u"Content test");
    // The &= does not short-circuit: later setters still run after a failure, and ok is tested
    // once at the end.
    ok &= tag.SetUnicodeComment("COMM", u"Plain comment", ToLanguageID("eng"), u"");
    tag.AddFrame("COMM");
    // An ID alone cannot tell several COMM frames apart, so the frame just added is addressed by
    // its index, the last one.
    ok &= tag.SetUnicodeComment(tag.FrameCount() - 1, u"Gr\u00fc\u00dfe aus K\u00f6ln", ToLanguageID("deu"), u"Notiz");
    tag.AddFrame("COMM");
    ok &= tag.SetUnicodeComment(tag.FrameCount() - 1, u"\u65e5\u672c\u8a9e\u306e\u30b3\u30e1\u30f3\u30c8 \U0001F3B5",
                                ToLanguageID("jpn"), u"\u8aac\u660e");
    ok &= tag.SetUnicodeLyrics("USLT", u"First line\nSecond line", ToLanguageID("eng"), u"Verse");
    ok &= tag.SetUnicodeURL("WXXX", "https://example.com/a?b=c", u"Home page");
    // A genuine file start followed by filler: enough to compare bytes, but not a picture that
    // decodes.
    std::vector<uint8_t> jpeg{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00};
    jpeg.resize(3000, 0x5A);
    TMemoryStream jpegStream(jpeg);
    ok &= tag.SetUnicodeCoverPictureFromStream("APIC", u"Front", jpegStream, "image/jpeg", 3);
    std::vector<uint8_t> png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    png.resize(500, 0x00);
    TMemoryStream pngStream(png);
    tag.AddFrame("APIC");
    ok &= tag.SetUnicodeCoverPictureFromStream(tag.FrameCount() - 1, u"Back", pngStream, "image/png", 4);
    ok &= tag.SetRecordingTime("TDRC", EncodeDateTime({2012, 2, 10, 10, 13, 50, 0}));
    ok &= tag.SetTLEN("TLEN", 960);
    ok &= tag.SetPlayCount("PCNT", 1000);
    if (!ok) {
        std::fprintf(stderr, "write_content_tags: an accessor failed\n");
        return 1;
    }
    if (const int32_t result = tag.SaveToFile(path); result != TAGWELL_SUCCESS) {
        std::fprintf(stderr, "write_content_tags: SaveToFile gave %d\n", result);
        return 1;
    }
    TID3v1Tag v1;
    v1.Title = "Content test";
    v1.Artist = "Tagmoor";
    v1.Album = "Interop";
    v1.Year = "2012";
    // ID3v1.1 takes two of the comment's 30 bytes for the track number; these 13 characters fit in
    // the remaining 28.
    v1.Comment = "ID3v1 comment";
    v1.Track = 7;
    v1.Genre = "Jazz";
    if (const int32_t result = v1.SaveToFile(path); result != TAGMOOR_SUCCESS) {
        std::fprintf(stderr, "write_content_tags: ID3v1 SaveToFile gave %d\n", result);
        return 1;
    }
    return 0;
}
