// SPDX-License-Identifier: LGPL-2.1-or-later
// The flat C interface (QuavexAudio.h) over the engine: creation from UTF-8 and UTF-16 names,
// what a host does with a channel, the conversions between bytes and seconds, errors and their
// texts, and handles that are not (or no longer) the engine's; what a channel plays, the end and
// position synchronisations a C host registers, and the version.
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "QuavexAudio.h"
#include "TestMedia.h"

using namespace testmedia;
using namespace std::chrono_literals;

namespace {

// Each test in this fixture runs against an engine started on the no-sound device. GoogleTest
// calls TearDown before it destroys the fixture, so the engine is freed while dir still exists.
class CInterfaceTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body but still run TearDown, so no test
    // goes on without an engine.
    void SetUp() override { ASSERT_EQ(QuavexAudio_Init(QUAVEXAUDIO_DEVICE_NOSOUND), QUAVEXAUDIO_TRUE); }
    void TearDown() override { QuavexAudio_Free(); }

    // One second of 44.1 kHz stereo 16-bit sound.
    std::string Second(const std::string& name) {
        // The vector holds 88200 interleaved samples of two bytes, 176400 bytes in all. The tests
        // below write that length as 44100 * 4, four bytes being one stereo frame.
        return Wav16(dir, name, 44100, 2, std::vector<int16_t>(44100 * 2, 1000));
    }
    TempDir dir;
};

// A plain TEST without the fixture, because the first checks need an engine that has not been
// started. It frees the engine itself before it ends, so the next SetUp can start it again.
TEST(CInterfaceEngine, StartsOnceAndAnswersBeforeAndAfter) {
    // The missing file plays no part yet: the expected error is the one for an engine not started,
    // not the one for a file that cannot be opened.
    EXPECT_EQ(QuavexAudio_StreamCreateFile("/nonexistent.wav", 0), 0u);
    EXPECT_EQ(QuavexAudio_ErrorGetCode(), QUAVEXAUDIO_ERROR_INIT);
    // The project's version, without a started engine; the header says the same.
    EXPECT_EQ(QuavexAudio_GetVersion(), (uint32_t{QUAVEX_PROJECT_VERSION_MAJOR} << 16) | (QUAVEX_PROJECT_VERSION_MINOR << 8) |
                                             QUAVEX_PROJECT_VERSION_PATCH);
    // Major, minor and patch are packed as major << 16, minor << 8 and patch, so 1.2.3 would be
    // 0x10203. Minor and patch must each stay below 256 or they would run into the field above.
    EXPECT_EQ(QuavexAudio_GetVersion(), QUAVEXAUDIO_VERSION);
    EXPECT_EQ(std::to_string(QUAVEXAUDIO_VERSION_MAJOR) + "." + std::to_string(QUAVEXAUDIO_VERSION_MINOR) + "." +
                  std::to_string(QUAVEXAUDIO_VERSION_PATCH),
              QUAVEXAUDIO_VERSION_STRING);
    ASSERT_EQ(QuavexAudio_Init(QUAVEXAUDIO_DEVICE_NOSOUND), QUAVEXAUDIO_TRUE);
    // A second start is refused and is not counted: the single Free below succeeds, and the one
    // after it finds nothing left to free.
    EXPECT_EQ(QuavexAudio_Init(QUAVEXAUDIO_DEVICE_NOSOUND), QUAVEXAUDIO_FALSE);
    EXPECT_EQ(QuavexAudio_ErrorGetCode(), QUAVEXAUDIO_ERROR_ALREADY);
    EXPECT_EQ(QuavexAudio_Free(), QUAVEXAUDIO_TRUE);
    EXPECT_EQ(QuavexAudio_Free(), QUAVEXAUDIO_FALSE);
}

TEST_F(CInterfaceTest, OpensUtf8AndUtf16NamesOfStreamsAndMusic) {
    // A hex escape takes in every hex digit that follows it. It ends here because t is not one; a
    // letter from a to f in that place would need the literal split.
    const std::string wav = Second("sp\xC3\xA4t.wav");  // "spät.wav"
    const std::u16string wide = dir.Name("sp\xC3\xA4t.wav");
    const QuavexAudioHandle narrow = QuavexAudio_StreamCreateFile(wav.c_str(), QUAVEXAUDIO_STREAM_PRESCAN);
    // The cast is needed because char16_t and uint16_t are distinct types in C++, though their
    // units have the same size here.
    const QuavexAudioHandle utf16 =
        QuavexAudio_StreamCreateFileW(reinterpret_cast<const uint16_t*>(wide.c_str()), 0);
    ASSERT_NE(narrow, 0u);
    ASSERT_NE(utf16, 0u);
    // Opening the same file twice gives two independent channels, not one shared handle.
    EXPECT_NE(narrow, utf16);
    EXPECT_EQ(QuavexAudio_ChannelGetLength(narrow), 44100 * 4);
    EXPECT_EQ(QuavexAudio_ChannelGetLength(utf16), 44100 * 4);

    // Tracker music comes through the same call; a float channel counts four bytes a sample.
    const std::string mod = ProTracker(dir, "tune.mod");
    const QuavexAudioHandle music = QuavexAudio_StreamCreateFile(mod.c_str(), QUAVEXAUDIO_SAMPLE_FLOAT);
    ASSERT_NE(music, 0u);
    EXPECT_GT(QuavexAudio_ChannelGetLength(music), 0);
    // One second of this music is 44100 frames x 2 channels x 4 bytes = 352800 bytes, twice what
    // 16-bit samples would take.
    EXPECT_EQ(QuavexAudio_ChannelSeconds2Bytes(music, 1.0), 44100 * 2 * 4);

    for (QuavexAudioHandle h : {narrow, utf16, music}) EXPECT_EQ(QuavexAudio_ChannelFree(h), QUAVEXAUDIO_TRUE);
}

TEST_F(CInterfaceTest, RefusesWhatItCannotOpen) {
    // Each case has a single reason to fail. The file for the unknown flag is a valid WAV, so only
    // the flag can cause the refusal.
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
    // The table above holds only the path, so the file may be written after it, but it must exist
    // before the loop. Otherwise the case would fail as a missing file and not as an unknown
    // format.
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
    // 88200 bytes are 22050 stereo frames of four bytes, which is 0.5 s at 44100 Hz.
    EXPECT_EQ(QuavexAudio_ChannelSetPosition(h, 44100 * 2), QUAVEXAUDIO_TRUE);  // half a second in
    EXPECT_EQ(QuavexAudio_ChannelGetPosition(h), 44100 * 2);
    ASSERT_EQ(QuavexAudio_ChannelPlay(h, QUAVEXAUDIO_FALSE), QUAVEXAUDIO_TRUE);
    EXPECT_EQ(QuavexAudio_ChannelIsActive(h), QUAVEXAUDIO_ACTIVE_PLAYING);
    // The deadline keeps a channel that never advances from hanging the test: the loop ends after
    // five seconds and the check after it reports the failure. The steady clock does not jump when
    // the system time is changed.
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (QuavexAudio_ChannelGetPosition(h) <= 44100 * 2 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(5ms);
    EXPECT_GT(QuavexAudio_ChannelGetPosition(h), 44100 * 2);
    // Only half a second of sound follows the starting position, so the pause has to come soon
    // after the loop; a channel that had already ended could not be reported as paused.
    EXPECT_EQ(QuavexAudio_ChannelPause(h), QUAVEXAUDIO_TRUE);
    EXPECT_EQ(QuavexAudio_ChannelIsActive(h), QUAVEXAUDIO_ACTIVE_PAUSED);
    EXPECT_EQ(QuavexAudio_ChannelStop(h), QUAVEXAUDIO_TRUE);
    EXPECT_EQ(QuavexAudio_ChannelIsActive(h), QUAVEXAUDIO_ACTIVE_STOPPED);
    // -4 is a whole number of frames, so the refusal is for the sign and not for a position inside
    // a frame.
    EXPECT_EQ(QuavexAudio_ChannelSetPosition(h, -4), QUAVEXAUDIO_FALSE);
    EXPECT_EQ(QuavexAudio_ErrorGetCode(), QUAVEXAUDIO_ERROR_POSITION);
    EXPECT_EQ(QuavexAudio_ChannelFree(h), QUAVEXAUDIO_TRUE);
}

TEST_F(CInterfaceTest, ConvertsBytesAndSecondsAndKeepsTheVolume) {
    const std::string wav = Second("convert.wav");
    const QuavexAudioHandle h = QuavexAudio_StreamCreateFile(wav.c_str(), 0);
    ASSERT_NE(h, 0u);
    EXPECT_DOUBLE_EQ(QuavexAudio_ChannelBytes2Seconds(h, 44100 * 4), 1.0);
    // 0.5 s x 44100 = 22050 frames, at four bytes each 88200 bytes.
    EXPECT_EQ(QuavexAudio_ChannelSeconds2Bytes(h, 0.5), 22050 * 4);
    // The time of 2.5 frames is rounded down to 2 frames, 8 bytes, so the result is always the
    // start of a frame.
    EXPECT_EQ(QuavexAudio_ChannelSeconds2Bytes(h, 1.0 / 44100 * 2.5), 2 * 4);  // the frame at or before
    // A negative time, one that is not a number, and one whose byte count is far beyond the range
    // of int64_t. All three must be caught before the conversion to an integer, which C++ leaves
    // undefined for such values.
    for (double bad : {-1.0, std::nan(""), 1e300}) {
        // Failure is -1 because 0 is a valid answer, the start of the channel.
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
    // The same file is opened again after the free, so a freed handle that came to name the new
    // channel would show up: the calls below would succeed or disturb this one.
    const QuavexAudioHandle live = QuavexAudio_StreamCreateFile(wav.c_str(), 0);
    ASSERT_NE(live, 0u);
    // 0 is in the list because it is what the create functions return on failure, and a host may
    // pass it on unchecked.
    for (QuavexAudioHandle h : {freed, 0u, 1u, 0xDEADBEEFu, 0xFFFFFFFFu}) {
        SCOPED_TRACE(h);
        EXPECT_EQ(QuavexAudio_ChannelPlay(h, QUAVEXAUDIO_TRUE), QUAVEXAUDIO_FALSE);
        EXPECT_EQ(QuavexAudio_ErrorGetCode(), QUAVEXAUDIO_ERROR_HANDLE);
        EXPECT_EQ(QuavexAudio_ChannelPause(h), QUAVEXAUDIO_FALSE);
        EXPECT_EQ(QuavexAudio_ChannelStop(h), QUAVEXAUDIO_FALSE);
        // There is no separate failure value here: a handle that names nothing reads as stopped,
        // so a host must look at the error code to tell the two apart.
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

TEST_F(CInterfaceTest, TellsRateChannelsAndFormat) {
    struct Case {
        const char* what;
        std::string file;
        uint32_t flags;
        // The format is what the channel delivers, while bits describes the source. The FLAC case
        // shows the difference with float samples from a 24-bit file; the MP3 and tracker cases
        // expect 0 bits.
        QuavexAudioChannelInfo want;
    } cases[] = {
        {"16-bit stereo WAV", Second("stereo.wav"), 0, {44100, 2, QUAVEXAUDIO_FORMAT_INT16, 16, QUAVEXAUDIO_TYPE_SNDFILE}},
        {"24-bit mono FLAC as floats", Sox(dir, "mono.flac", 22050, 1, 2205, "sine 440", "-b 24"), QUAVEXAUDIO_SAMPLE_FLOAT,
         {22050, 1, QUAVEXAUDIO_FORMAT_FLOAT, 24, QUAVEXAUDIO_TYPE_SNDFILE}},
        {"MP3", Lame(dir, Sox(dir, "src.wav", 32000, 1, 32000, "sine 440"), "mono.mp3", "-b 64"), 0,
         {32000, 1, QUAVEXAUDIO_FORMAT_INT16, 0, QUAVEXAUDIO_TYPE_MPEG}},
        {"tracker music", ProTracker(dir, "tune.mod"), 0, {44100, 2, QUAVEXAUDIO_FORMAT_INT16, 0, QUAVEXAUDIO_TYPE_MUSIC}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QuavexAudioHandle h = QuavexAudio_StreamCreateFile(c.file.c_str(), c.flags);
        ASSERT_NE(h, 0u);
        QuavexAudioChannelInfo info{};
        ASSERT_EQ(QuavexAudio_ChannelGetInfo(h, &info), QUAVEXAUDIO_TRUE);
        EXPECT_EQ(info.rate, c.want.rate);
        EXPECT_EQ(info.channels, c.want.channels);
        EXPECT_EQ(info.format, c.want.format);
        EXPECT_EQ(info.bits, c.want.bits);
        EXPECT_EQ(info.type, c.want.type);
        // A second of it is rate x channels x the format's bytes.
        EXPECT_EQ(QuavexAudio_ChannelSeconds2Bytes(h, 1.0),
                  int64_t{info.rate} * info.channels * (info.format == QUAVEXAUDIO_FORMAT_FLOAT ? 4 : 2));
        // This has to run while the handle is still live, so that the null pointer is the only
        // thing wrong and the error is the one for a parameter.
        EXPECT_EQ(QuavexAudio_ChannelGetInfo(h, nullptr), QUAVEXAUDIO_FALSE);
        EXPECT_EQ(QuavexAudio_ErrorGetCode(), QUAVEXAUDIO_ERROR_ILLPARAM);
        EXPECT_EQ(QuavexAudio_ChannelFree(h), QUAVEXAUDIO_TRUE);
        // Five different non-zero values, so that a write by the refused call would show. The
        // first and last fields are checked below.
        QuavexAudioChannelInfo untouched{1, 2, 3, 4, 5};
        EXPECT_EQ(QuavexAudio_ChannelGetInfo(h, &untouched), QUAVEXAUDIO_FALSE);
        EXPECT_EQ(QuavexAudio_ErrorGetCode(), QUAVEXAUDIO_ERROR_HANDLE);
        EXPECT_EQ(untouched.rate, 1u);
        EXPECT_EQ(untouched.type, 5u);
    }
}

// What the synchronisation procedures below saw: each call with its thread, in order.
struct SyncLog {
    // Guards calls, which the procedures fill on the engine's thread and the test copies on its
    // own.
    std::mutex mutex;
    // The procedures fill this by position in a braced list, so a change in the order of the
    // fields must be made in both of them too.
    struct Call {
        QuavexAudioHandle sync, channel;
        uint32_t data;
        std::thread::id thread;
        int64_t position;        // the channel's position as the procedure saw it
        QuavexAudioBool freed;   // what QuavexAudio_Free answered there (end procedure)
        int32_t freeError;
    };
    std::vector<Call> calls;
    // Atomic so that the test can poll it without taking the mutex.
    std::atomic<int> ends{0};
};

// C linkage, as a C host's procedure would have. The user pointer is the SyncLog handed over at
// registration and comes back unchanged.
extern "C" void RecordSync(QuavexAudioHandle sync, QuavexAudioHandle channel, uint32_t data, void* user) {
    auto* log = static_cast<SyncLog*>(user);
    const int64_t position = QuavexAudio_ChannelGetPosition(channel);
    std::lock_guard lock(log->mutex);
    // The last two values are fillers, since this procedure does not try to free the engine.
    log->calls.push_back({sync, channel, data, std::this_thread::get_id(), position, QUAVEXAUDIO_TRUE, 0});
}

extern "C" void RecordEnd(QuavexAudioHandle sync, QuavexAudioHandle channel, uint32_t data, void* user) {
    auto* log = static_cast<SyncLog*>(user);
    // Freeing the engine from its own feeder cannot work: refused, the engine goes on.
    const QuavexAudioBool freed = QuavexAudio_Free();
    // Read right after the refused Free, before another call into the engine could replace the
    // error code.
    const int32_t error = QuavexAudio_ErrorGetCode();
    const int64_t position = QuavexAudio_ChannelGetPosition(channel);
    {
        // Never into the engine while holding the log's lock: the test's thread takes it too.
        std::lock_guard lock(log->mutex);
        log->calls.push_back({sync, channel, data, std::this_thread::get_id(), position, freed, error});
    }
    // Raised only after the record is stored, so a test that sees it above zero will also find the
    // end call in the log.
    ++log->ends;
}

TEST_F(CInterfaceTest, CallsPositionAndEndProceduresOnTheFeeder) {
    audio::NoSoundHooks fast;
    fast.speed = 8;
    audio::SetNoSoundHooks(fast);
    const std::string wav = Second("sync.wav");
    const QuavexAudioHandle h = QuavexAudio_StreamCreateFile(wav.c_str(), 0);
    ASSERT_NE(h, 0u);
    SyncLog log;
    // 88203 bytes lies three bytes into frame 22050, which starts at 88200. The procedure is
    // expected to see 88200.
    const int64_t half = 22050 * 4 + 3;  // inside a frame: counts from that frame's start
    const QuavexAudioHandle atHalf = QuavexAudio_ChannelSetSync(h, QUAVEXAUDIO_SYNC_POS, half, RecordSync, &log);
    // At frame 1000 this would fire before the halfway one, so if its removal did not work the log
    // would hold a third call, and in first place.
    const QuavexAudioHandle removed = QuavexAudio_ChannelSetSync(h, QUAVEXAUDIO_SYNC_POS, 4 * 1000, RecordSync, &log);
    // The position argument has no effect on an end synchronisation: the call is expected at
    // 176400, not at 12345.
    const QuavexAudioHandle atEnd = QuavexAudio_ChannelSetSync(h, QUAVEXAUDIO_SYNC_END, 12345, RecordEnd, &log);
    ASSERT_NE(atHalf, 0u);
    ASSERT_NE(removed, 0u);
    ASSERT_NE(atEnd, 0u);
    EXPECT_EQ(QuavexAudio_ChannelRemoveSync(h, removed), QUAVEXAUDIO_TRUE);
    EXPECT_EQ(QuavexAudio_ChannelRemoveSync(h, removed), QUAVEXAUDIO_FALSE);
    // Bad requests register nothing.
    EXPECT_EQ(QuavexAudio_ChannelSetSync(h, 7, 0, RecordSync, &log), 0u);
    EXPECT_EQ(QuavexAudio_ErrorGetCode(), QUAVEXAUDIO_ERROR_ILLPARAM);
    EXPECT_EQ(QuavexAudio_ChannelSetSync(h, QUAVEXAUDIO_SYNC_POS, -4, RecordSync, &log), 0u);
    EXPECT_EQ(QuavexAudio_ChannelSetSync(h, QUAVEXAUDIO_SYNC_END, 0, nullptr, &log), 0u);
    EXPECT_EQ(QuavexAudio_ErrorGetCode(), QUAVEXAUDIO_ERROR_ILLPARAM);
    EXPECT_EQ(QuavexAudio_ChannelSetSync(0xDEADBEEFu, QUAVEXAUDIO_SYNC_END, 0, RecordEnd, &log), 0u);
    EXPECT_EQ(QuavexAudio_ErrorGetCode(), QUAVEXAUDIO_ERROR_HANDLE);

    ASSERT_EQ(QuavexAudio_ChannelPlay(h, QUAVEXAUDIO_FALSE), QUAVEXAUDIO_TRUE);
    // Both conditions are needed, since the procedure runs on another thread and its call alone
    // does not prove that the channel has already been set to stopped.
    ASSERT_TRUE(WaitFor([&] { return log.ends.load() > 0 && QuavexAudio_ChannelIsActive(h) == QUAVEXAUDIO_ACTIVE_STOPPED; }));
    std::vector<SyncLog::Call> calls;
    {
        // The calls are copied under the lock, so the checks that follow can call the engine
        // without holding it.
        std::lock_guard lock(log.mutex);
        calls = log.calls;
    }
    // One position call and one end call: the removed synchronisation and the refused requests
    // must leave no trace.
    ASSERT_EQ(calls.size(), 2u);
    const auto& pos = calls[0];
    const auto& end = calls[1];
    EXPECT_EQ(pos.sync, atHalf);
    EXPECT_EQ(end.sync, atEnd);
    for (const auto& call : calls) {
        EXPECT_EQ(call.channel, h);
        EXPECT_EQ(call.data, 0u);
        EXPECT_NE(call.thread, std::this_thread::get_id());
    }
    EXPECT_EQ(pos.thread, end.thread);  // both on the one feeder
    // The position seen inside the procedure is exactly the synchronisation's own, not somewhere
    // further on.
    EXPECT_EQ(pos.position, 22050 * 4);
    EXPECT_EQ(end.position, 44100 * 4);
    EXPECT_EQ(end.freed, QUAVEXAUDIO_FALSE);
    // The refused Free is reported as a bad parameter, not as an engine that is not started.
    EXPECT_EQ(end.freeError, QUAVEXAUDIO_ERROR_ILLPARAM);
    EXPECT_EQ(QuavexAudio_ChannelGetPosition(h), 44100 * 4);  // played to the end, then stopped
    EXPECT_EQ(QuavexAudio_ChannelFree(h), QUAVEXAUDIO_TRUE);
}

TEST(CInterfaceErrors, EveryCodeHasItsOwnText) {
    const int codes[] = {QUAVEXAUDIO_OK,           QUAVEXAUDIO_ERROR_FILEOPEN, QUAVEXAUDIO_ERROR_HANDLE,
                         QUAVEXAUDIO_ERROR_FORMAT, QUAVEXAUDIO_ERROR_POSITION, QUAVEXAUDIO_ERROR_INIT,
                         QUAVEXAUDIO_ERROR_ALREADY, QUAVEXAUDIO_ERROR_ILLPARAM, QUAVEXAUDIO_ERROR_DEVICE,
                         QUAVEXAUDIO_ERROR_DECODE, QUAVEXAUDIO_ERROR_ENDED,    QUAVEXAUDIO_ERROR_UNKNOWN};
    // A set drops duplicates, so its size equals the number of codes only if no two of them share
    // a text.
    std::set<std::string> texts;
    for (int code : codes) {
        const char* text = QuavexAudio_ErrorGetText(code);
        // Fatal, because building a std::string from a null pointer in the insert below would be
        // undefined.
        ASSERT_NE(text, nullptr);
        texts.insert(text);
    }
    EXPECT_EQ(texts.size(), std::size(codes));
    // A number that is no error code still gets a text and not null, so a host can print the
    // result without a check.
    EXPECT_STREQ(QuavexAudio_ErrorGetText(12345), "not an error code of the audio engine");
}

}  // namespace
