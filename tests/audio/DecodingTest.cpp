// SPDX-License-Identifier: LGPL-2.1-or-later
// Engine set-up, stream and music creation, lengths, positions, seeking and damaged files.
#include <cmath>
#include <random>

#include "FifoGuard.h"
#include "TestMedia.h"

using namespace audio;
using namespace testmedia;

namespace {

// Reads the whole channel as float frames with plain requests.
std::vector<float> DecodeAll(uint32_t h, uint32_t request = AUDIO_DATA_FLOAT | 4096) {
    // The block holds 1024 floats, which is the 4096 bytes of the default request; a caller that
    // passes a larger request would make the read run past it.
    std::vector<float> all, block(1024);
    // Counts bytes, so each read adds got / 4 floats. The loop ends on zero and on a negative
    // result alike, so a failed read looks like the end of the channel and shows only as too few
    // samples.
    int64_t got = 0;
    while ((got = ChannelGetData(h, block.data(), request)) > 0) all.insert(all.end(), block.begin(), block.begin() + got / 4);
    return all;
}

// Uses plain TEST rather than the EngineTest fixture, because the first stream has to be asked for
// before Init has run. The order is the test: each call depends on the state the one before it
// left.
TEST(Engine, VersionAndInitialisation) {
    // Compares the upper 16 bits alone, so the lower half of the version may change freely.
    EXPECT_EQ(GetVersion() >> 16, 0x0204u);
    EXPECT_EQ(StreamCreateFile(false, "x.wav", 0, 0, 0), 0u);
    EXPECT_EQ(ErrorGetCode(), AUDIO_ERROR_INIT);
    ASSERT_TRUE(Init(AUDIO_DEVICE_NOSOUND));
    EXPECT_FALSE(Init(AUDIO_DEVICE_NOSOUND));
    EXPECT_EQ(ErrorGetCode(), AUDIO_ERROR_ALREADY);
    // The refused second Init must leave the first one standing, so exactly one Free succeeds.
    EXPECT_TRUE(Free());
    EXPECT_FALSE(Free());
}

// Without sound hardware the default device fails, and the sound systems' probing stays quiet.
TEST(Engine, DefaultDeviceIsQuiet) {
    // The capture spans Free as well as Init, so closing a device that did open has to be quiet
    // too.
    testing::internal::CaptureStderr();
    const bool ok = Init(AUDIO_DEVICE_DEFAULT);
    if (ok) Free();
    const std::string noise = testing::internal::GetCapturedStderr();
    EXPECT_EQ(noise, "");
    // A machine with a working sound device passes as well; the error code is checked just where
    // opening failed.
    if (!ok) {
        EXPECT_EQ(ErrorGetCode(), AUDIO_ERROR_DEVICE);
    }
}

// One sample rate and channel count for the length tests. GoogleTest finds PrintTo by argument
// lookup and uses it to show the parameter in its messages.
struct Format {
    int rate;
    int chans;
    friend void PrintTo(const Format& f, std::ostream* os) { *os << f.rate << " Hz, " << f.chans << " ch"; }
};

class Lengths : public EngineTest, public testing::WithParamInterface<Format> {};

TEST_P(Lengths, ExactLengthPositionAndInfo) {
    const auto [rate, chans] = GetParam();
    // Leaves a remainder against the 1000-frame reads below: 44100 / 3 + 7 is 14707 frames, so
    // fourteen full blocks are followed by a short one of 707.
    const int64_t frames = rate / 3 + 7;
    const std::string wav = Sox(dir, "s.wav", rate, chans, frames);
    for (const uint32_t flags : {0u, AUDIO_SAMPLE_FLOAT}) {
        const uint32_t h = StreamCreateFile(false, wav.c_str(), 0, 0, AUDIO_STREAM_DECODE | flags);
        ASSERT_NE(h, 0u);
        // Bytes per sample, float or 16-bit. A 44100 Hz stereo file of 14707 frames is thus 58828
        // bytes long in 16-bit form and 117656 as float.
        const int bytes = flags ? 4 : 2;
        EXPECT_EQ(ChannelGetLength(h, AUDIO_POS_BYTE), frames * chans * bytes);
        EXPECT_NEAR(ChannelBytes2Seconds(h, ChannelGetLength(h, AUDIO_POS_BYTE)), double(frames) / rate, 1e-9);
        AudioChannelInfo info;
        ASSERT_TRUE(ChannelGetInfo(h, &info));
        EXPECT_EQ(info.freq, uint32_t(rate));
        EXPECT_EQ(info.chans, uint32_t(chans));
        EXPECT_EQ(info.flags & AUDIO_SAMPLE_FLOAT, flags);
        // Sized in whole frames, so that no read splits a frame between its channels.
        std::vector<uint8_t> block(1000 * chans * bytes);
        EXPECT_EQ(ChannelGetData(h, block.data(), uint32_t(block.size())), int64_t(block.size()));
        EXPECT_EQ(ChannelGetPosition(h, AUDIO_POS_BYTE), int64_t(block.size()));
        // Starts from the block already read above, so the sum covers the stream from its first
        // byte.
        int64_t total = int64_t(block.size()), got = 0;
        while ((got = ChannelGetData(h, block.data(), uint32_t(block.size()))) > 0) total += got;
        EXPECT_EQ(total, frames * chans * bytes);
        // A decoding channel counts as stopped once reading has drained it, without any call to
        // stop it.
        EXPECT_EQ(ChannelIsActive(h), AUDIO_ACTIVE_STOPPED);
        EXPECT_FALSE(MusicFree(h));  // a stream is not music
        EXPECT_TRUE(StreamFree(h));
        EXPECT_FALSE(StreamFree(h));
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, Lengths,
                         testing::Values(Format{44100, 1}, Format{44100, 2}, Format{44100, 4}, Format{48000, 1},
                                         Format{48000, 2}, Format{48000, 4}, Format{96000, 1}, Format{96000, 2},
                                         Format{96000, 4}),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores here, and
                             // the names must differ: 44100 and 2 give 44100Hz_2ch.
                             return std::to_string(info.param.rate) + "Hz_" + std::to_string(info.param.chans) + "ch";
                         });

TEST_F(EngineTest, SeekThenReadGivesThoseSamples) {
    std::vector<int16_t> samples(2 * 50000);
    // Neighbouring samples differ by 7, so a seek one frame off or a swap of left and right shows.
    // Below 30000 the unsigned subtraction wraps, and the cast to 16 bits brings it back: i = 0
    // gives -30000. Frame 12345 holds 22830 on the left and 22837 on the right.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t((i * 7) % 60000 - 30000);
    const std::string wav = Wav16(dir, "ramp.wav", 44100, 2, samples);
    const uint32_t h = StreamCreateFile(false, wav.c_str(), 0, 0, AUDIO_STREAM_DECODE);
    ASSERT_NE(h, 0u);
    // Jumps forward, back to the start, to the last frame and back again, so seeks in both
    // directions and a read that ends exactly at the end are covered.
    for (const int64_t frame : {12345, 0, 49999, 777}) {
        // Positions are in bytes: two channels of 16 bits make 4 bytes a frame.
        ASSERT_TRUE(ChannelSetPosition(h, frame * 4, AUDIO_POS_BYTE));
        int16_t got[2];
        ASSERT_EQ(ChannelGetData(h, got, 4), 4);
        EXPECT_EQ(got[0], samples[frame * 2]);
        EXPECT_EQ(got[1], samples[frame * 2 + 1]);
        EXPECT_EQ(ChannelGetPosition(h, AUDIO_POS_BYTE), (frame + 1) * 4);
    }
    EXPECT_TRUE(ChannelSetPosition(h, 50000 * 4, AUDIO_POS_BYTE));  // the end itself
    // The range includes its upper end: 200000 is accepted above, while 200004, one frame further,
    // and -4 are refused.
    EXPECT_FALSE(ChannelSetPosition(h, 50001 * 4, AUDIO_POS_BYTE));
    EXPECT_FALSE(ChannelSetPosition(h, -4, AUDIO_POS_BYTE));
}

// The parameter is the option string handed to lame, so each encoding mode goes through the same
// checks.
class Mp3 : public EngineTest, public testing::WithParamInterface<std::string> {};

// lame writes the encoder delay and padding; with a pre-scan the stream has exactly the samples
// that went in, and a seek lands on the same samples as decoding from the start.
TEST_P(Mp3, ExactLengthAndSampleAccurateSeek) {
    // Not a multiple of the 1152 samples in an MPEG-1 Layer III frame: 86 frames hold 99072, which
    // leaves 931. The length can match only if the padding of the last frame is cut off.
    const int64_t frames = 100003;
    const std::string wav = Sox(dir, "in.wav", 44100, 2, frames, "sine 300 sine 1234");
    const std::string mp3 = Lame(dir, wav, "out.mp3", GetParam());
    const uint32_t h = StreamCreateFile(false, mp3.c_str(), 0, 0, AUDIO_STREAM_DECODE | AUDIO_STREAM_PRESCAN | AUDIO_SAMPLE_FLOAT);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(ChannelGetLength(h, AUDIO_POS_BYTE), frames * 2 * 4);
    // Serves as the reference for the seeks below. It also drains the channel, so the first seek
    // has to bring it back from its end.
    const std::vector<float> all = DecodeAll(h);
    EXPECT_EQ(int64_t(all.size()), frames * 2);
    // Each start leaves room for the 128 frames read after it; the furthest read ends at 99128 of
    // 100003.
    for (const int64_t frame : {54321, 1, 99000, 20000}) {
        // A stereo float frame is 8 bytes, so frame 54321 is byte 434568 and index 108642 in the
        // reference.
        ASSERT_TRUE(ChannelSetPosition(h, frame * 8, AUDIO_POS_BYTE));
        std::vector<float> got(256);
        ASSERT_EQ(ChannelGetData(h, got.data(), AUDIO_DATA_FLOAT | 1024), 1024);
        // Compares within a small tolerance instead of bit for bit, yet a shift by one frame would
        // still show on these sines.
        for (size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], all[frame * 2 + i], 1e-4) << frame << " " << i;
    }
    // And the 16-bit form of the same stream.
    const uint32_t h16 = StreamCreateFile(false, mp3.c_str(), 0, 0, AUDIO_STREAM_DECODE | AUDIO_STREAM_PRESCAN);
    EXPECT_EQ(ChannelGetLength(h16, AUDIO_POS_BYTE), frames * 2 * 2);
}

std::string Mp3Name(const testing::TestParamInfo<std::string>& info) {
    // Indexed by the parameter's place in the list, so the names must stay in the order of the
    // values given to the suite below, and a new mode needs a name here.
    static const char* names[] = {"CBR", "VBR", "ABR"};
    return names[info.index];
}

INSTANTIATE_TEST_SUITE_P(Modes, Mp3, testing::Values("-b 128", "-V 2", "--abr 128 --resample 44.1"), Mp3Name);

TEST_F(EngineTest, TrackerMusic) {
    const std::string mod = ProTracker(dir, "tune.mod");
    const uint32_t h = MusicLoad(false, mod.c_str(), 0, 0, AUDIO_STREAM_DECODE | AUDIO_MUSIC_STOPBACK | AUDIO_STREAM_PRESCAN, 0);
    ASSERT_NE(h, 0u);
    AudioChannelInfo info;
    ASSERT_TRUE(ChannelGetInfo(h, &info));
    EXPECT_EQ(info.ctype, AUDIO_CTYPE_MUSIC);
    EXPECT_EQ(info.chans, 2u);
    EXPECT_NEAR(ChannelBytes2Seconds(h, ChannelGetLength(h, AUDIO_POS_BYTE)), 7.68, 0.01);
    const std::vector<float> all = DecodeAll(h);
    // The rendered sound is measured apart from the reported length: floats, halved to stereo
    // frames, divided by the rate. The tolerance is wider than for the reported length.
    EXPECT_NEAR(double(all.size()) / 2 / info.freq, 7.68, 0.05);
    // The length alone would also fit silence, so the peak shows that notes were really rendered.
    float peak = 0;
    for (float v : all) peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.05f);
    // The refusal must also leave the handle alive, since MusicFree has to succeed on it next.
    EXPECT_FALSE(StreamFree(h));
    EXPECT_TRUE(MusicFree(h));
    // Not a module: music refuses a WAV, streams refuse a module.
    const std::string wav = Sox(dir, "s.wav", 44100, 2, 1000);
    EXPECT_EQ(MusicLoad(false, wav.c_str(), 0, 0, AUDIO_STREAM_DECODE, 0), 0u);
    EXPECT_EQ(ErrorGetCode(), AUDIO_ERROR_FORMAT);
}

TEST_F(EngineTest, UnicodeFileName) {
    const std::string wav = Sox(dir, "s.wav", 44100, 1, 4410);
    // A hex escape takes in every hex digit that follows, so the t, the space and the dot matter:
    // none is a hex digit, and each ends the escape before it.
    const std::string other = dir.Path("\xC3\xA9t\xC3\xA9 \xE2\x99\xAB.wav");  // "été ♫.wav"
    // The file is made under a plain name first, so the tool that writes it never meets the
    // accented one.
    std::filesystem::rename(wav, other);
    std::u16string name = std::filesystem::path(other).u16string();
    // The flag tells the engine that the name is UTF-16 rather than a byte string.
    const uint32_t h = StreamCreateFile(false, name.c_str(), 0, 0, AUDIO_UNICODE | AUDIO_STREAM_DECODE);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(ChannelGetLength(h, AUDIO_POS_BYTE), 4410 * 2);
    EXPECT_EQ(StreamCreateFile(false, u"/no/such/file.wav", 0, 0, AUDIO_UNICODE), 0u);
    EXPECT_EQ(ErrorGetCode(), AUDIO_ERROR_FILEOPEN);
}

// An ID3v2.3 tag with a title and a zlib-compressed frame libmpg123 does not know (the waveform
// cache frame "SESC"), in front of Mp3.
std::vector<uint8_t> Tagged(const std::vector<uint8_t>& mp3) {
    // Builds one frame: four letters of id, the payload size as four plain big-endian bytes, two
    // flag bytes, then the payload. The size leaves out these ten header bytes, so the six-byte
    // title gives 0, 0, 0, 6.
    const auto frame = [](const char* id, std::vector<uint8_t> payload, uint8_t flags2) {
        std::vector<uint8_t> f(id, id + 4);
        for (int shift = 24; shift >= 0; shift -= 8) f.push_back(uint8_t(payload.size() >> shift));
        f.push_back(0);
        f.push_back(flags2);
        f.insert(f.end(), payload.begin(), payload.end());
        return f;
    };
    // A compressed frame: the size before compression, then a zlib stream (stored, not deflated).
    const std::vector<uint8_t> cache{1, 2, 3, 4, 5, 6, 7, 8};
    // The lengths are written as single low bytes with fixed high bytes, so the cache must stay
    // below 256 bytes. Its 8 bytes give a stored length of 08 00 and the complement F7 FF.
    std::vector<uint8_t> sesc{0, 0, 0, uint8_t(cache.size()), 0x78, 0x01, 0x01, uint8_t(cache.size()), 0,
                              uint8_t(~cache.size()), 0xFF};
    sesc.insert(sesc.end(), cache.begin(), cache.end());
    for (int i = 0; i < 4; ++i) sesc.push_back(0);  // adler-32 left wrong: libmpg123 never gets this far
    // The leading zero is the text encoding byte, not part of the title.
    std::vector<uint8_t> body = frame("TIT2", {0, 'T', 'i', 't', 'l', 'e'}, 0);
    // 0x80 in the second flag byte marks the frame as compressed, which is why its payload starts
    // with the size before compression.
    const std::vector<uint8_t> unknown = frame("SESC", sesc, 0x80);
    body.insert(body.end(), unknown.begin(), unknown.end());
    std::vector<uint8_t> out{'I', 'D', '3', 3, 0, 0};
    // Unlike the frame sizes, the tag size carries 7 bits a byte and leaves out the tag's own
    // ten-byte header. Here the frames take 16 and 33 bytes, so the size is 49, written 0, 0, 0,
    // 49.
    for (int shift = 21; shift >= 0; shift -= 7) out.push_back(uint8_t((body.size() >> shift) & 0x7F));
    out.insert(out.end(), body.begin(), body.end());
    out.insert(out.end(), mp3.begin(), mp3.end());
    return out;
}

// The decoders never print on the user's terminal; a file they refuse is told by the error code.
TEST_F(EngineTest, DecodersStayQuietOnATaggedMp3) {
    const std::string mp3 = dir.Path("tagged.mp3");
    WriteBytes(mp3, Tagged(ReadBytes(Lame(dir, Sox(dir, "s.wav", 44100, 2, 44100), "s.mp3", "-b 128"))));
    // Starts after the media is made, so that output of the encoding tools is not counted against
    // the decoders.
    testing::internal::CaptureStderr();
    const uint32_t decoder = StreamCreateFile(false, mp3.c_str(), 0, 0, AUDIO_STREAM_DECODE | AUDIO_STREAM_PRESCAN);
    std::vector<uint8_t> block(65536);
    int64_t total = 0;
    // The handle is tested in the loop because a fatal assertion has to wait until the capture is
    // over.
    for (int64_t got = 0; decoder != 0 && (got = ChannelGetData(decoder, block.data(), 65536)) > 0;) total += got;
    const uint32_t player = StreamCreateFile(false, mp3.c_str(), 0, 0, 0);
    const uint32_t music = MusicLoad(false, mp3.c_str(), 0, 0, AUDIO_STREAM_DECODE | AUDIO_STREAM_PRESCAN, 0);
    // Kept at once, before a later call can replace the error code.
    const auto musicError = ErrorGetCode();
    const auto cache = ComputeSampleCache(std::filesystem::path(mp3).u16string(), 0, nullptr, nullptr);
    // Must come before the first ASSERT: a return with the capture still open would break the next
    // test that starts one.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_NE(decoder, 0u);
    // One second of stereo 16-bit sound, 176400 bytes: the tag in front adds nothing to it.
    EXPECT_EQ(total, 44100 * 2 * 2);
    EXPECT_NE(player, 0u);
    EXPECT_EQ(music, 0u);
    EXPECT_EQ(musicError, AUDIO_ERROR_FORMAT);
    EXPECT_FALSE(cache.cache.empty());
    StreamFree(decoder);
    StreamFree(player);
}

// Only regular files are decoded. A FIFO is refused at once (opening it for reading would wait for
// a writer, in the engine's caller or in the cache worker), devices are refused instead of
// decoded without end, a folder cannot be read: each as a file that cannot be opened.
TEST_F(EngineTest, RefusesWhatIsNotARegularFile) {
    testsupport::FifoGuard fifo(dir.Path("fifo.mp3"));
    ASSERT_TRUE(fifo.Made());
    const std::string folder = dir.Path("folder.mp3");
    std::filesystem::create_directory(folder);
    for (const std::string& path : {fifo.Path(), std::string("/dev/zero"), std::string("/dev/urandom"), folder}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(StreamCreateFile(false, path.c_str(), 0, 0, AUDIO_STREAM_DECODE | AUDIO_STREAM_PRESCAN), 0u);
        EXPECT_EQ(ErrorGetCode(), AUDIO_ERROR_FILEOPEN);
        EXPECT_EQ(StreamCreateFile(false, path.c_str(), 0, 0, 0), 0u) << "a playing stream";
        EXPECT_EQ(ErrorGetCode(), AUDIO_ERROR_FILEOPEN);
        EXPECT_EQ(MusicLoad(false, path.c_str(), 0, 0, AUDIO_STREAM_DECODE | AUDIO_STREAM_PRESCAN, 0), 0u);
        EXPECT_EQ(ErrorGetCode(), AUDIO_ERROR_FILEOPEN);
        EXPECT_FALSE(ComputeSampleCache(std::filesystem::path(path).u16string(), 0, nullptr, nullptr).hadDecoder);
    }
    // Asked after the loop, once every kind of opening has been tried on the FIFO.
    EXPECT_FALSE(fifo.Unblocked()) << "an opening waited for a writer of the FIFO";
}

// Damaged files: handle 0, or a stream no longer than the original that decodes to its end.
enum class Damage { Truncated, Garbage, HeaderOnly, Empty, Zeros, Flipped };

const char* DamageText(Damage damage) {
    // Indexed by the enum's value, so the order here must follow the enumerators.
    static const char* names[] = {"Truncated", "Garbage", "HeaderOnly", "Empty", "Zeros", "Flipped"};
    return names[static_cast<int>(damage)];
}

// The kind picks the generator, becomes the extension of the damaged file and starts the test's
// name, so it must stay a plain word.
struct Case {
    std::string kind;  // wav, mp3, mod
    Damage damage;
    friend void PrintTo(const Case& c, std::ostream* os) { *os << c.kind << "_" << DamageText(c.damage); }
};

class Damaged : public EngineTest, public testing::WithParamInterface<Case> {};

TEST_P(Damaged, NeverCrashes) {
    const auto& [kind, damage] = GetParam();
    std::string good;
    if (kind == "mod") {
        good = ProTracker(dir, "good.mod");
    } else {
        good = Sox(dir, "good.wav", 44100, 2, 44100, "sine 440");
        if (kind == "mp3") good = Lame(dir, good, "good.mp3", "-V 4");
    }
    std::vector<uint8_t> bytes = ReadBytes(good);
    const size_t size = bytes.size();
    // A fixed seed makes the same damage on each run, so a failure can be repeated.
    std::mt19937 random(7);
    switch (damage) {
        case Damage::Truncated: bytes.resize(size / 2); break;
        case Damage::Garbage: for (auto& b : bytes) b = uint8_t(random()); break;
        // The minimum keeps resize from growing a shorter file, which would pad it with zeros.
        case Damage::HeaderOnly: bytes.resize(std::min<size_t>(size, kind == "mod" ? 1084 : 60)); break;
        case Damage::Empty: bytes.clear(); break;
        case Damage::Zeros: std::fill(bytes.begin() + std::min<size_t>(size, 200), bytes.end(), 0); break;
        case Damage::Flipped:
            // Setting the lowest bit keeps the mask from being zero, so each byte touched really
            // changes. The first byte is among them, then 97, 194 and so on.
            for (size_t i = 0; i < bytes.size(); i += 97) bytes[i] ^= uint8_t(random() | 1);
            break;
    }
    const std::string bad = dir.Path("bad." + kind);
    WriteBytes(bad, bytes);
    const int64_t goodLength = 44100 * 2 * 2;
    // Each file goes to both loaders, whatever its kind, so each also meets data meant for the
    // other.
    for (const bool music : {false, true}) {
        const uint32_t h = music ? MusicLoad(false, bad.c_str(), 0, 0, AUDIO_STREAM_DECODE | AUDIO_STREAM_PRESCAN, 0)
                                 : StreamCreateFile(false, bad.c_str(), 0, 0, AUDIO_STREAM_DECODE | AUDIO_STREAM_PRESCAN);
        // Refusing the file is a valid outcome, so there is nothing more to check.
        if (h == 0) continue;
        const int64_t length = ChannelGetLength(h, AUDIO_POS_BYTE);
        if (kind != "mod" && !music && damage == Damage::Truncated) {
            EXPECT_LE(length, goodLength);
        }
        // The cap of 100 times the good length, 17640000 bytes, turns a decoder that never ends
        // into a failed test instead of a hang.
        int64_t total = 0, got = 0;
        std::vector<uint8_t> block(4096);
        while ((got = ChannelGetData(h, block.data(), 4096)) > 0 && total < 100 * goodLength) total += got;
        EXPECT_LT(total, 100 * goodLength);
        float fft[512];
        // Asks for a spectrum after the reads are done. The result is ignored; the call just has
        // to return.
        ChannelGetData(h, fft, AUDIO_DATA_FFT512 | AUDIO_DATA_FFT_INDIVIDUAL);
        music ? MusicFree(h) : StreamFree(h);
    }
    // The waveform cache survives it too.
    const auto result = ComputeSampleCache(std::filesystem::path(bad).u16string(), 0, nullptr, nullptr);
    EXPECT_LE(result.cache.size(), size_t(goodLength));
}

// Pairs each kind with each damage, 18 cases in all. A new enumerator has to be added here as well
// as to the names.
std::vector<Case> AllDamage() {
    std::vector<Case> cases;
    for (const char* kind : {"wav", "mp3", "mod"})
        for (Damage d : {Damage::Truncated, Damage::Garbage, Damage::HeaderOnly, Damage::Empty, Damage::Zeros, Damage::Flipped})
            cases.push_back({kind, d});
    return cases;
}

std::string DamageName(const testing::TestParamInfo<Case>& info) {
    return info.param.kind + "_" + DamageText(info.param.damage);
}

INSTANTIATE_TEST_SUITE_P(Files, Damaged, testing::ValuesIn(AllDamage()), DamageName);

}  // namespace
