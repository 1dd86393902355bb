// SPDX-License-Identifier: LGPL-2.1-or-later
// The flat C interface (QuavexAudio.h) over the engine: creation from UTF-8 and UTF-16 names,
// what a host does with a channel, the conversions between bytes and seconds, errors and their
// texts, and handles that are not (or no longer) the engine's.
#include <chrono>
#include <cmath>
#include <set>
#include <thread>

#include "QuavexAudio.h"
#include "TestMedia.h"

using namespace testmedia;
using namespace std::chrono_literals;

namespace {

class CInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(QuavexAudio_Init(QUAVEXAUDIO_DEVICE_NOSOUND), QUAVEXAUDIO_TRUE); }
    void TearDown() override { QuavexAudio_Free(); }

    // One second of 44.1 kHz stereo 16-bit sound.
    std::string Second(const std::string& name) {
        return Wav16(dir, name, 44100, 2, std::vector<int16_t>(44100 * 2, 1000));
    }
    TempDir dir;
};

TEST(CInterfaceEngine, StartsOnceAndAnswersBeforeAndAfter) {
    EXPECT_EQ(QuavexAudio_StreamCreateFile("/nonexistent.wav", 0), 0u);
    EXPECT_EQ(QuavexAudio_ErrorGetCode(), QUAVEXAUDIO_ERROR_INIT);
    EXPECT_EQ(QuavexAudio_GetVersion() >> 16, 0x0204u);
    ASSERT_EQ(QuavexAudio_Init(QUAVEXAUDIO_DEVICE_NOSOUND), QUAVEXAUDIO_TRUE);
    EXPECT_EQ(QuavexAudio_Init(QUAVEXAUDIO_DEVICE_NOSOUND), QUAVEXAUDIO_FALSE);
    EXPECT_EQ(QuavexAudio_ErrorGetCode(), QUAVEXAUDIO_ERROR_ALREADY);
    EXPECT_EQ(QuavexAudio_Free(), QUAVEXAUDIO_TRUE);
    EXPECT_EQ(QuavexAudio_Free(), QUAVEXAUDIO_FALSE);
}

TEST_F(CInterfaceTest, OpensUtf8AndUtf16NamesOfStreamsAndMusic) {
    const std::string wav = Second("sp\xC3\xA4t.wav");  // "spät.wav"
    const std::u16string wide = dir.Name("sp\xC3\xA4t.wav");
    const QuavexAudioHandle narrow = QuavexAudio_StreamCreateFile(wav.c_str(), QUAVEXAUDIO_STREAM_PRESCAN);
    const QuavexAudioHandle utf16 =
        QuavexAudio_StreamCreateFileW(reinterpret_cast<const uint16_t*>(wide.c_str()), 0);
    ASSERT_NE(narrow, 0u);
    ASSERT_NE(utf16, 0u);
    EXPECT_NE(narrow, utf16);
    EXPECT_EQ(QuavexAudio_ChannelGetLength(narrow), 44100 * 4);
    EXPECT_EQ(QuavexAudio_ChannelGetLength(utf16), 44100 * 4);

    // Tracker music comes through the same call; a float channel counts four bytes a sample.
    const std::string mod = ProTracker(dir, "tune.mod");
    const QuavexAudioHandle music = QuavexAudio_StreamCreateFile(mod.c_str(), QUAVEXAUDIO_SAMPLE_FLOAT);
    ASSERT_NE(music, 0u);
    EXPECT_GT(QuavexAudio_ChannelGetLength(music), 0);
    EXPECT_EQ(QuavexAudio_ChannelSeconds2Bytes(music, 1.0), 44100 * 2 * 4);

    for (QuavexAudioHandle h : {narrow, utf16, music}) EXPECT_EQ(QuavexAudio_ChannelFree(h), QUAVEXAUDIO_TRUE);
}

TEST_F(CInterfaceTest, RefusesWhatItCannotOpen) {
    struct Case {
        const char* what;
        std::string name;
        uint32_t flags;
        int error;
    } cases[] = {
        {"missing file", dir.Path("missing.wav"), 0, QUAVEXAUDIO_ERROR_FILEOPEN},
        {"not audio", dir.Path("text.wav"), 0, QUAVEXAUDIO_ERROR_FORMAT},
        {"unknown flag", Second("flags.wav"), 0x4u, QUAVEXAUDIO_ERROR_ILLPARAM},
    };
    testsupport::WriteString(dir / "text.wav", "just some words, no sound at all\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(QuavexAudio_StreamCreateFile(c.name.c_str(), c.flags), 0u);
        EXPECT_EQ(QuavexAudio_ErrorGetCode(), c.error);
    }
    EXPECT_EQ(QuavexAudio_StreamCreateFile(nullptr, 0), 0u);
    EXPECT_EQ(QuavexAudio_ErrorGetCode(), QUAVEXAUDIO_ERROR_ILLPARAM);
    EXPECT_EQ(QuavexAudio_StreamCreateFileW(nullptr, 0), 0u);
    EXPECT_EQ(QuavexAudio_ErrorGetCode(), QUAVEXAUDIO_ERROR_ILLPARAM);
}

TEST_F(CInterfaceTest, PlaysPausesSeeksAndStops) {
    const std::string wav = Second("play.wav");
    const QuavexAudioHandle h = QuavexAudio_StreamCreateFile(wav.c_str(), 0);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(QuavexAudio_ChannelIsActive(h), QUAVEXAUDIO_ACTIVE_STOPPED);
    EXPECT_EQ(QuavexAudio_ChannelSetPosition(h, 44100 * 2), QUAVEXAUDIO_TRUE);  // half a second in
    EXPECT_EQ(QuavexAudio_ChannelGetPosition(h), 44100 * 2);
    ASSERT_EQ(QuavexAudio_ChannelPlay(h, QUAVEXAUDIO_FALSE), QUAVEXAUDIO_TRUE);
    EXPECT_EQ(QuavexAudio_ChannelIsActive(h), QUAVEXAUDIO_ACTIVE_PLAYING);
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (QuavexAudio_ChannelGetPosition(h) <= 44100 * 2 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(5ms);
    EXPECT_GT(QuavexAudio_ChannelGetPosition(h), 44100 * 2);
    EXPECT_EQ(QuavexAudio_ChannelPause(h), QUAVEXAUDIO_TRUE);
    EXPECT_EQ(QuavexAudio_ChannelIsActive(h), QUAVEXAUDIO_ACTIVE_PAUSED);
    EXPECT_EQ(QuavexAudio_ChannelStop(h), QUAVEXAUDIO_TRUE);
    EXPECT_EQ(QuavexAudio_ChannelIsActive(h), QUAVEXAUDIO_ACTIVE_STOPPED);
    EXPECT_EQ(QuavexAudio_ChannelSetPosition(h, -4), QUAVEXAUDIO_FALSE);
    EXPECT_EQ(QuavexAudio_ErrorGetCode(), QUAVEXAUDIO_ERROR_POSITION);
    EXPECT_EQ(QuavexAudio_ChannelFree(h), QUAVEXAUDIO_TRUE);
}

TEST_F(CInterfaceTest, ConvertsBytesAndSecondsAndKeepsTheVolume) {
    const std::string wav = Second("convert.wav");
    const QuavexAudioHandle h = QuavexAudio_StreamCreateFile(wav.c_str(), 0);
    ASSERT_NE(h, 0u);
    EXPECT_DOUBLE_EQ(QuavexAudio_ChannelBytes2Seconds(h, 44100 * 4), 1.0);
    EXPECT_EQ(QuavexAudio_ChannelSeconds2Bytes(h, 0.5), 22050 * 4);
    EXPECT_EQ(QuavexAudio_ChannelSeconds2Bytes(h, 1.0 / 44100 * 2.5), 2 * 4);  // the frame at or before
    for (double bad : {-1.0, std::nan(""), 1e300}) {
        EXPECT_EQ(QuavexAudio_ChannelSeconds2Bytes(h, bad), -1) << bad;
        EXPECT_EQ(QuavexAudio_ErrorGetCode(), QUAVEXAUDIO_ERROR_ILLPARAM);
    }
    EXPECT_FLOAT_EQ(QuavexAudio_ChannelGetVolume(h), 100.0f);
    EXPECT_EQ(QuavexAudio_ChannelSetVolume(h, 40.0f), QUAVEXAUDIO_TRUE);
    EXPECT_FLOAT_EQ(QuavexAudio_ChannelGetVolume(h), 40.0f);
    EXPECT_EQ(QuavexAudio_ChannelSetVolume(h, std::nanf("")), QUAVEXAUDIO_FALSE);
    EXPECT_EQ(QuavexAudio_ChannelFree(h), QUAVEXAUDIO_TRUE);
}

// A freed handle and handles the engine never gave out get the failure value of every function.
TEST_F(CInterfaceTest, StaleAndRandomHandlesFail) {
    const std::string wav = Second("stale.wav");
    const QuavexAudioHandle freed = QuavexAudio_StreamCreateFile(wav.c_str(), 0);
    ASSERT_NE(freed, 0u);
    ASSERT_EQ(QuavexAudio_ChannelFree(freed), QUAVEXAUDIO_TRUE);
    const QuavexAudioHandle live = QuavexAudio_StreamCreateFile(wav.c_str(), 0);
    ASSERT_NE(live, 0u);
    for (QuavexAudioHandle h : {freed, 0u, 1u, 0xDEADBEEFu, 0xFFFFFFFFu}) {
        SCOPED_TRACE(h);
        EXPECT_EQ(QuavexAudio_ChannelPlay(h, QUAVEXAUDIO_TRUE), QUAVEXAUDIO_FALSE);
        EXPECT_EQ(QuavexAudio_ErrorGetCode(), QUAVEXAUDIO_ERROR_HANDLE);
        EXPECT_EQ(QuavexAudio_ChannelPause(h), QUAVEXAUDIO_FALSE);
        EXPECT_EQ(QuavexAudio_ChannelStop(h), QUAVEXAUDIO_FALSE);
        EXPECT_EQ(QuavexAudio_ChannelIsActive(h), QUAVEXAUDIO_ACTIVE_STOPPED);
        EXPECT_EQ(QuavexAudio_ChannelGetLength(h), -1);
        EXPECT_EQ(QuavexAudio_ChannelGetPosition(h), -1);
        EXPECT_EQ(QuavexAudio_ChannelSetPosition(h, 0), QUAVEXAUDIO_FALSE);
        EXPECT_LT(QuavexAudio_ChannelBytes2Seconds(h, 0), 0.0);
        EXPECT_EQ(QuavexAudio_ChannelSeconds2Bytes(h, 0.0), -1);
        EXPECT_EQ(QuavexAudio_ChannelSetVolume(h, 50.0f), QUAVEXAUDIO_FALSE);
        EXPECT_LT(QuavexAudio_ChannelGetVolume(h), 0.0f);
        EXPECT_EQ(QuavexAudio_ChannelFree(h), QUAVEXAUDIO_FALSE);
        EXPECT_EQ(QuavexAudio_ErrorGetCode(), QUAVEXAUDIO_ERROR_HANDLE);
    }
    EXPECT_EQ(QuavexAudio_ChannelGetLength(live), 44100 * 4);  // untouched by all of that
}

TEST(CInterfaceErrors, EveryCodeHasItsOwnText) {
    const int codes[] = {QUAVEXAUDIO_OK,           QUAVEXAUDIO_ERROR_FILEOPEN, QUAVEXAUDIO_ERROR_HANDLE,
                         QUAVEXAUDIO_ERROR_FORMAT, QUAVEXAUDIO_ERROR_POSITION, QUAVEXAUDIO_ERROR_INIT,
                         QUAVEXAUDIO_ERROR_ALREADY, QUAVEXAUDIO_ERROR_ILLPARAM, QUAVEXAUDIO_ERROR_DEVICE,
                         QUAVEXAUDIO_ERROR_DECODE, QUAVEXAUDIO_ERROR_ENDED,    QUAVEXAUDIO_ERROR_UNKNOWN};
    std::set<std::string> texts;
    for (int code : codes) {
        const char* text = QuavexAudio_ErrorGetText(code);
        ASSERT_NE(text, nullptr);
        texts.insert(text);
    }
    EXPECT_EQ(texts.size(), std::size(codes));
    EXPECT_STREQ(QuavexAudio_ErrorGetText(12345), "not an error code of the audio engine");
}

}  // namespace
