// SPDX-License-Identifier: LGPL-2.1-or-later
// The component's WAV export: StreamSaveWAV and StreamSaveWAV32 on an opened slot, with the
// host's decode channel, Cancel and Progress from timers, and the failure messages.
#include <QTimer>

#include <filesystem>

#include "ComponentFixture.h"
#include "WavExport.h"
#include "WavTestSupport.h"

using namespace quavex;
using quavextest::ComponentFixture;
using wavtest::U16;
using wavtest::U32;

namespace {

class ExportTest : public ComponentFixture {
protected:
    // Names file in slot 0: the export reads nothing else of the slot (its own decode channel
    // opens the file afresh), so the scene and playback of an opened stream stay out of the way.
    void Open(const std::string& file) { comp->Streams().Index[0].Name = quavextest::U16(file); }
    std::vector<std::u16string> Texts() const {
        std::vector<std::u16string> t;
        for (const auto& b : dialogs.boxes) t.push_back(b.Text);
        return t;
    }
    static constexpr uint32_t kDecode = audio::AUDIO_STREAM_DECODE | audio::AUDIO_STREAM_PRESCAN;
};

}  // namespace

// Both variants on a stereo 44100 Hz stream: header, sizes, and exactly the range asked for, in
// the units of the export's own channel; Cancel and Progress are reset afterwards.
TEST_F(ExportTest, SavesTheRangeInBothSampleFormats) {
    const std::string in = quavextest::MakeWav(dir, "in.wav", 44100, 2, 2.0, "sine 300 sine 1234");
    Open(in);
    struct Case {
        bool asFloat;
        int64_t start, end;
    };
    for (const Case c : {Case{false, 0, 0}, Case{true, 0, 0}, Case{false, 4000, 4000 + 3 * WAV_EXPORT_BLOCK},
                         Case{true, 8000, 8000 + 2 * WAV_EXPORT_BLOCK + 808}}) {
        SCOPED_TRACE(std::to_string(c.asFloat) + " " + std::to_string(c.start) + ".." + std::to_string(c.end));
        const std::string out = dir.Path("out.wav");
        const std::u16string name = quavextest::U16(out);
        ASSERT_TRUE(c.asFloat ? comp->StreamSaveWAV32(0, name, c.start, c.end) : comp->StreamSaveWAV(0, name, c.start, c.end));
        const auto bytes = quavextest::ReadBytes(out);
        const uint32_t header = c.asFloat ? 46 : 44;
        ASSERT_GT(bytes.size(), header);
        EXPECT_EQ(U16(bytes, 20), c.asFloat ? 3 : 1);
        EXPECT_EQ(U16(bytes, 32), c.asFloat ? 8 : 4);
        EXPECT_EQ(U32(bytes, 28), c.asFloat ? 352800u : 176400u);
        EXPECT_EQ(U32(bytes, 4), bytes.size() - 8);
        EXPECT_EQ(U32(bytes, header - 4), bytes.size() - header);
        const uint32_t flags = kDecode | (c.asFloat ? audio::AUDIO_SAMPLE_FLOAT : 0);
        const auto expected = wavtest::DecodeRange(in, flags, c.start, c.end);
        EXPECT_EQ(bytes.size(), header + expected.size());
        EXPECT_TRUE(wavtest::DataOf(bytes, header) == expected);
        const wavtest::SndfileView sf = wavtest::ReadWithSndfile(out);
        EXPECT_TRUE(sf.opened);
        EXPECT_TRUE(sf.samples == expected);
    }
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_FALSE(comp->Cancel());
    EXPECT_EQ(comp->Progress(), 0);
}

// Tracker music goes through the module loader, which the export tries first.
TEST_F(ExportTest, TrackerMusicIsExported) {
    testmedia::TempDir media;
    const std::string mod = testmedia::ProTracker(media, "tune.mod");
    Open(mod);
    const std::string out = dir.Path("tune.wav");
    ASSERT_TRUE(comp->StreamSaveWAV(0, quavextest::U16(out), 0, 0));
    const wavtest::SndfileView sf = wavtest::ReadWithSndfile(out);
    ASSERT_TRUE(sf.opened);
    EXPECT_EQ(sf.channels, 2);
    EXPECT_EQ(sf.rate, 44100);
    EXPECT_GT(sf.frames, 44100 * 7);  // the pattern lasts 7.68 s
}

// A timer of the host sets Cancel in the middle: the file ends early with sizes that match its
// length, Progress rose meanwhile, and both are reset afterwards.
TEST_F(ExportTest, CancelFromATimerGivesAShorterCompleteFile) {
    const std::string in = quavextest::MakeWav(dir, "long.wav", 44100, 2, 60.0);
    Open(in);
    std::vector<int> progress;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        progress.push_back(comp->Progress());
        if (comp->Progress() >= 10) comp->SetCancel(true);
    });
    watch.start(0);
    const std::string out = dir.Path("short.wav");
    ASSERT_TRUE(comp->StreamSaveWAV(0, quavextest::U16(out), 0, 0));
    watch.stop();
    const auto bytes = quavextest::ReadBytes(out);
    const uint64_t full = 44 + 60ull * 44100 * 4;
    EXPECT_LT(bytes.size(), full);
    EXPECT_GT(bytes.size(), 44u);
    EXPECT_EQ((bytes.size() - 44) % WAV_EXPORT_BLOCK, 0u);
    EXPECT_EQ(U32(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(U32(bytes, 40), bytes.size() - 44);
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_GE(progress.back(), 10);
    EXPECT_FALSE(comp->Cancel());
    EXPECT_EQ(comp->Progress(), 0);
    EXPECT_TRUE(dialogs.boxes.empty());
}

// A decode channel of the host is used as it is: its float samples give the float layout even
// from StreamSaveWAV, it is read from where the host left it, and it is not freed.
TEST_F(ExportTest, HostDecodeChannelIsUsedAndKept) {
    const std::string in = quavextest::MakeWav(dir, "in.wav", 48000, 2, 1.0, "sine 500");
    Open(in);
    const uint32_t host = audio::StreamCreateFile(false, in.c_str(), 0, 0, kDecode | audio::AUDIO_SAMPLE_FLOAT);
    ASSERT_NE(host, 0u);
    std::vector<uint32_t> asked;
    comp->SetOnNeedBASSDecodeChannelHandle([&](QObject* sender, uint32_t index, uint32_t& channel) {
        EXPECT_EQ(sender, comp);
        EXPECT_EQ(channel, 0u);
        asked.push_back(index);
        channel = host;
    });
    const std::string out = dir.Path("host.wav");
    ASSERT_TRUE(comp->StreamSaveWAV(0, quavextest::U16(out), 800, 800 + 8000));
    EXPECT_EQ(asked, std::vector<uint32_t>{0});
    const auto bytes = quavextest::ReadBytes(out);
    ASSERT_EQ(bytes.size(), 46u + 8000);
    EXPECT_EQ(U16(bytes, 20), 3);
    EXPECT_EQ(U32(bytes, 24), 48000u);
    EXPECT_EQ(U16(bytes, 32), 8);
    EXPECT_TRUE(wavtest::DataOf(bytes, 46) == wavtest::DecodeRange(in, kDecode | audio::AUDIO_SAMPLE_FLOAT, 800, 8800));
    // Still the host's: at the end of the range, readable on.
    EXPECT_EQ(audio::ChannelGetPosition(host, audio::AUDIO_POS_BYTE), 8800);
    EXPECT_TRUE(audio::StreamFree(host));
}

// A host channel freed by a handler in the middle of the export: the export fails with the write
// message instead of passing a cut file for the whole range, and the earlier file stays.
TEST_F(ExportTest, HostChannelFreedMidwayFails) {
    const std::string in = quavextest::MakeWav(dir, "in.wav", 44100, 2, 30.0);
    Open(in);
    const uint32_t host = audio::StreamCreateFile(false, in.c_str(), 0, 0, kDecode);
    comp->SetOnNeedBASSDecodeChannelHandle([&](QObject*, uint32_t, uint32_t& channel) { channel = host; });
    QTimer freeIt;
    QObject::connect(&freeIt, &QTimer::timeout, [&] {
        if (comp->Progress() >= 5) audio::StreamFree(host);
    });
    freeIt.start(0);
    const std::string out = dir.Path("out.wav");
    std::ofstream(out) << "earlier";
    const std::u16string name = quavextest::U16(out);
    EXPECT_FALSE(comp->StreamSaveWAV(0, name, 0, 0));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].Text, u"Error: Streaming WAV: " + name + u": decoding the stream failed");
    EXPECT_EQ(quavextest::ReadBytes(out), (std::vector<uint8_t>{'e', 'a', 'r', 'l', 'i', 'e', 'r'}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path("")), std::filesystem::directory_iterator()), 2);
    EXPECT_EQ(comp->Progress(), 0);
}

// The failure table: no channel (nothing, no message), a start the channel cannot reach (the
// message, no file; with SuppressErrors the export goes on from the start), a file that cannot be
// created (the message; SuppressErrors hides it), and a slot outside the list.
TEST_F(ExportTest, FailuresAndTheirMessages) {
    const std::string notAudio = dir.Path("text.mp3");
    std::ofstream(notAudio) << "not audio at all";
    Open(notAudio);
    EXPECT_FALSE(comp->StreamSaveWAV(0, quavextest::U16(dir.Path("a.wav")), 0, 0));
    EXPECT_FALSE(std::filesystem::exists(dir.Path("a.wav")));
    EXPECT_TRUE(dialogs.boxes.empty());

    const std::string in = quavextest::MakeWav(dir, "in.wav", 44100, 2, 1.0);
    Open(in);
    const std::string out = dir.Path("b.wav");
    EXPECT_FALSE(comp->StreamSaveWAV(0, quavextest::U16(out), 99999999, 0));
    EXPECT_FALSE(std::filesystem::exists(out));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].Text,
              u"Error: Sampling WAV, setting position: 99999999: the position lies beyond the stream's end");
    EXPECT_EQ(dialogs.boxes[0].Kind, TDialogKind::Error);
    EXPECT_EQ(dialogs.boxes[0].Buttons, dbOK);
    EXPECT_EQ(dialogs.boxes[0].Parent, host.get());

    const std::u16string bad = quavextest::U16(dir.Path("missing/folder/c.wav"));
    EXPECT_FALSE(comp->StreamSaveWAV32(0, bad, 0, 0));
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[1].Text, u"Error: Streaming WAV: " + bad + u": No such file or directory");
    EXPECT_EQ(dialogs.boxes[1].Kind, TDialogKind::Error);

    comp->SetSuppressErrors(true);
    EXPECT_FALSE(comp->StreamSaveWAV32(0, bad, 0, 0));
    ASSERT_TRUE(comp->StreamSaveWAV(0, quavextest::U16(out), 99999999, 0));
    EXPECT_EQ(quavextest::ReadBytes(out).size(), 44u + 44100 * 4);  // from where the channel stood
    EXPECT_EQ(dialogs.boxes.size(), 2u);

    EXPECT_FALSE(comp->StreamSaveWAV(1, quavextest::U16(out), 0, 0));
    EXPECT_FALSE(comp->StreamSaveWAV(-1, quavextest::U16(out), 0, 0));
}
