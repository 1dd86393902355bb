// SPDX-License-Identifier: LGPL-2.1-or-later
// The flat interface driven in-process by a Qt host: the settings record byte for byte, the
// failure values for nil, freed, made-up handles and slots outside the list, and the functions
// the display operations are reached through.
#include <filesystem>
#include <set>

#include <QElapsedTimer>

#include "ApiFixture.h"
#include "FifoGuard.h"

namespace quavextest {
namespace {

// Bytes of the record at Offset, as a little-endian integer of Size bytes.
int64_t Field(const TQuavexSettings& s, size_t offset, size_t size) {
    // The value starts at zero because a 4-byte copy fills only its low half. The cast through
    // int32_t then restores the sign: the bytes FF FF FF FF give -1, where the plain 64-bit value
    // would be 4294967295.
    uint64_t value = 0;
    std::memcpy(&value, reinterpret_cast<const uint8_t*>(&s) + offset, size);
    if (size == 4) return static_cast<int32_t>(value);
    return static_cast<int64_t>(value);
}

void SetField(TQuavexSettings& s, size_t offset, size_t size, int64_t value) {
    // Copies the low-order bytes of value, which are the first ones in memory on a little-endian
    // machine. Nothing checks the range, so offset + size has to stay inside the record.
    std::memcpy(reinterpret_cast<uint8_t*>(&s) + offset, &value, size);
}

// Start of each 4-byte boolean in TQuavexSettings. Two tests below rely on this list, so it has to
// follow the record's layout together with the table in the next test.
constexpr size_t kBooleanOffsets[] = {0, 36, 40, 64, 68, 72, 88, 92, 96, 100, 108, 112, 116, 120, 124, 128, 132};

TEST_F(ApiFixture, FreshComponentSettingsByteForByte) {
    TQuavexSettings s;
    // A non-zero fill makes a field that GetSettings leaves out show up as a wrong value, and lets
    // the end of the test tell whether the padding was written.
    std::memset(&s, 0xA5, sizeof s);
    ASSERT_EQ(Quavex_GetSettings(handle, &s), QUAVEX_DONE);
    struct Expect { size_t offset, size; int64_t value; };
    // The offsets are plain numbers, not offsetof, so a field that moves or changes size fails
    // here even though every caller still compiles. SampleAmplitude and Panel3DColor are left out
    // and compared below: one is a floating-point value, the other is checked against the
    // component's own colour.
    const Expect table[] = {
        {0, 4, -1},       {8, 8, 300000}, {16, 4, 0x00BB00}, {20, 4, 0xBB0000}, {24, 4, 0},
        {28, 4, 0xFF},    {32, 4, 0xFFFF}, {36, 4, -1},      {40, 4, -1},       {48, 8, 1},
        {56, 8, 3},       {64, 4, 0},     {68, 4, 0},        {72, 4, 0},        {76, 4, 10},
        {88, 4, -1},      {92, 4, -1},    {96, 4, 0},        {100, 4, 0},       {108, 4, -1},
        {112, 4, -1},     {116, 4, 0},    {120, 4, -1},      {124, 4, -1},      {128, 4, -1},
        {132, 4, 0},      {136, 8, 0},
    };
    for (const Expect& e : table) EXPECT_EQ(Field(s, e.offset, e.size), e.value) << "offset " << e.offset;
    EXPECT_EQ(s.SampleAmplitude, 1.0);
    EXPECT_EQ(static_cast<int32_t>(s.Panel3DColor), ComponentOf(handle).Panel3DColor());
    // The padding keeps what the host had there.
    for (size_t offset : {4, 5, 6, 7, 44, 45, 46, 47})
        EXPECT_EQ(reinterpret_cast<const uint8_t*>(&s)[offset], 0xA5) << "padding at " << offset;
}

TEST_F(ApiFixture, BooleansReadAnyNonZeroAndAreWrittenAsMinusOne) {
    for (size_t offset : kBooleanOffsets) {
        // Each value catches a different shortcut: 2 fails a comparison with 1, 0x100 has a zero
        // low byte and fails a test of one byte, and -1 is the form the library itself writes.
        for (int64_t written : {1, 2, 0x100, -1}) {
            // The record is read afresh for each value, so SetSettings gets the component's
            // current settings with one field changed. A merely zeroed record would ask for zero
            // in all the others.
            TQuavexSettings s{};
            ASSERT_EQ(Quavex_GetSettings(handle, &s), QUAVEX_DONE);
            SetField(s, offset, 4, written);
            ASSERT_EQ(Quavex_SetSettings(handle, &s), QUAVEX_DONE);
            TQuavexSettings back{};
            ASSERT_EQ(Quavex_GetSettings(handle, &back), QUAVEX_DONE);
            EXPECT_EQ(Field(back, offset, 4), -1) << "offset " << offset << " written " << written;
        }
        // The same field has to go back to 0 as well, which shows that -1 was not simply stuck. It
        // stays off for the rest of the loop, so later offsets are tried with the earlier booleans
        // false.
        TQuavexSettings s{};
        Quavex_GetSettings(handle, &s);
        SetField(s, offset, 4, 0);
        Quavex_SetSettings(handle, &s);
        Quavex_GetSettings(handle, &s);
        EXPECT_EQ(Field(s, offset, 4), 0) << "offset " << offset;
    }
}

TEST_F(ApiFixture, SetSettingsAppliesEveryFieldAndNeverReadsPadding) {
    // Starting from the current settings keeps Direct3D9 at a value the component accepts. The
    // booleans, counts and sizes set below differ from the defaults in the first test, so a field
    // that is not applied cannot pass by accident, and the colours have three different bytes
    // each, so swapped channels show up.
    TQuavexSettings s{};
    ASSERT_EQ(Quavex_GetSettings(handle, &s), QUAVEX_DONE);
    s.AllowSelect = 0;
    s.SampleResolution = 12345;
    s.SampleUpColor = 0x010203;
    s.SampleDownColor = 0x040506;
    s.SampleBackColor = 0x070809;
    s.SampleFFTTopColor = 0x0A0B0C;
    s.SampleFFTBottomColor = 0x0D0E0F;
    s.SampleAnim = 0;
    s.SampleFFT = 0;
    s.BaseStreamCount = 7;
    s.SelectionRepeat = 5;
    s.WriteSESC = 1;
    s.AlwaysWriteSESC = 1;
    s.WriteSubsongs = 1;
    s.ScrollBarHeight = 17;
    s.SampleAmplitude = 0.1;
    s.AutoReInit = 0;
    s.ShowSubsongs = 0;
    s.SuppressErrors = 1;
    s.FollowCursor = 1;
    s.Panel3DColor = 0x112233;
    s.UpdateSelectionPlayOnMove = 0;
    s.CacheSampleInSeparateThread = 0;
    s.SampleScroll = 1;
    s.AllowQuickPlay = 0;
    s.AllowWheelZoom = 0;
    s.ShowCursor = 0;
    s.AllowAmplitudeChangeWithKey = 1;
    // Junk in the padding must not influence SetSettings. The pattern differs from the 0x33 used
    // for reading back, so padding bytes carried through the component would be noticed.
    std::memset(s.Padding0, 0xEE, sizeof s.Padding0);
    std::memset(s.Padding1, 0xEE, sizeof s.Padding1);
    ASSERT_EQ(Quavex_SetSettings(handle, &s), QUAVEX_DONE);

    const quavex::TQuavex& c = ComponentOf(handle);
    EXPECT_FALSE(c.AllowSelect());
    EXPECT_EQ(c.SampleResolution(), 12345);
    EXPECT_EQ(c.SampleUpColor(), 0x010203);
    EXPECT_EQ(c.SampleDownColor(), 0x040506);
    EXPECT_EQ(c.SampleBackColor(), 0x070809);
    EXPECT_EQ(c.SampleFFTTopColor(), 0x0A0B0C);
    EXPECT_EQ(c.SampleFFTBottomColor(), 0x0D0E0F);
    EXPECT_FALSE(c.SampleAnim());
    EXPECT_FALSE(c.SampleFFT());
    EXPECT_EQ(c.BaseStreamCount(), 7);
    EXPECT_EQ(c.Streams().Index.size(), 1u) << "the slot list keeps its length";
    EXPECT_EQ(c.SelectionRepeat(), 5);
    EXPECT_TRUE(c.WriteSESC());
    EXPECT_TRUE(c.AlwaysWriteSESC());
    EXPECT_TRUE(c.WriteSubsongs());
    EXPECT_EQ(c.ScrollBarHeight(), 17);
    // The component keeps the amplitude as a float. 0.1 has no exact binary form, and 0.1f widened
    // to double is about 0.1000000015, so a comparison with the double 0.1 would fail.
    EXPECT_EQ(c.SampleAmplitude(), 0.1f);
    EXPECT_FALSE(c.AutoReInit());
    EXPECT_FALSE(c.ShowSubsongs());
    EXPECT_TRUE(c.SuppressErrors());
    EXPECT_TRUE(c.FollowCursor());
    EXPECT_EQ(c.Panel3DColor(), 0x112233);
    EXPECT_FALSE(c.UpdateSelectionPlayOnMove());
    EXPECT_FALSE(c.CacheSampleInSeparateThread());
    EXPECT_TRUE(c.SampleScroll());
    EXPECT_FALSE(c.AllowQuickPlay());
    EXPECT_FALSE(c.AllowWheelZoom());
    EXPECT_FALSE(c.ShowCursor());
    EXPECT_TRUE(c.AllowAmplitudeChangeWithKey());

    // Reading back gives the same fields (the amplitude widened from its 32-bit value) and leaves
    // the host's padding alone.
    TQuavexSettings back;
    std::memset(&back, 0x33, sizeof back);
    ASSERT_EQ(Quavex_GetSettings(handle, &back), QUAVEX_DONE);
    EXPECT_EQ(back.SampleAmplitude, static_cast<double>(0.1f));
    // The double that came back differs from the one sent, as just checked, so it is replaced
    // before the byte comparison, which would otherwise fail on its bytes.
    back.SampleAmplitude = s.SampleAmplitude;
    for (size_t offset = 0; offset < sizeof s; ++offset) {
        const bool padding = (offset >= 4 && offset < 8) || (offset >= 44 && offset < 48);
        const uint8_t got = reinterpret_cast<const uint8_t*>(&back)[offset];
        if (padding) {
            EXPECT_EQ(got, 0x33) << "padding at " << offset;
        } else {
            // The expected byte is the one sent, except inside a true boolean: 1 was sent as 01 00
            // 00 00 and comes back as FF FF FF FF, so all four bytes are expected to be FF. A
            // false boolean stays 00.
            uint8_t want = reinterpret_cast<const uint8_t*>(&s)[offset];
            // Booleans written as 1 read back as -1.
            for (size_t b : kBooleanOffsets)
                if (offset >= b && offset < b + 4 && Field(s, b, 4) != 0) want = 0xFF;
            EXPECT_EQ(got, want) << "offset " << offset;
        }
    }
}

TEST_F(ApiFixture, RenderSystemIsSharedWithReferenceCounting) {
    quavex::TQuavex& c = ComponentOf(handle);
    TQuavexSettings s{};
    // An address the library never handed out is refused and changes nothing.
    int foreign = 0;
    // The record is valid apart from the pointer set next, so the refusal can only come from that
    // pointer. The new resolution travels in the same record and must not be applied: a refused
    // record changes nothing, not even its good fields.
    Quavex_GetSettings(handle, &s);
    s.Direct3D9 = &foreign;
    s.SampleResolution = 777;
    EXPECT_EQ(Quavex_SetSettings(handle, &s), QUAVEX_FAILED);
    EXPECT_EQ(c.SampleResolution(), 300000);

    MakeWav(dir, "a.wav", 44100, 2, 2.0, "sine 300");
    OpenAndWait(dir.Path("a.wav"));
    Quavex_Render(handle, 0);
    Quavex_GetSettings(handle, &s);
    // This holds with both sides null too, so it is checked before the test may be skipped for
    // want of a render system.
    EXPECT_EQ(s.Direct3D9, c.g_pD3D.get());
    if (!c.g_pD3D) GTEST_SKIP() << "no render system was made (no OpenGL here)";
    // The later counts are compared with this one because the number of holders inside the
    // component is not fixed here. With 2 holders now, 3 are expected while the second component
    // shares the system and 2 after it lets go. The raw pointer in the record holds no reference.
    const long uses = c.g_pD3D.use_count();
    // Handing back what GetSettings gave changes nothing.
    EXPECT_EQ(Quavex_SetSettings(handle, &s), QUAVEX_DONE);
    EXPECT_EQ(c.g_pD3D.get(), s.Direct3D9);
    EXPECT_EQ(c.g_pD3D.use_count(), uses);

    // A second component takes a reference on it.
    QWidget otherHost;
    otherHost.resize(200, 100);
    otherHost.show();
    TQuavexHandle other = Quavex_Create(otherHost.winId());
    ASSERT_NE(other, nullptr);
    TQuavexSettings o{};
    Quavex_GetSettings(other, &o);
    o.Direct3D9 = s.Direct3D9;
    EXPECT_EQ(Quavex_SetSettings(other, &o), QUAVEX_DONE);
    EXPECT_EQ(ComponentOf(other).g_pD3D.get(), s.Direct3D9);
    EXPECT_EQ(c.g_pD3D.use_count(), uses + 1);
    // Nil releases it again.
    o.Direct3D9 = nullptr;
    // Null in Direct3D9 is an order to release, not a request to leave things as they are. A host
    // that changes other settings therefore has to pass on the pointer it got from GetSettings.
    EXPECT_EQ(Quavex_SetSettings(other, &o), QUAVEX_DONE);
    EXPECT_EQ(ComponentOf(other).g_pD3D, nullptr);
    EXPECT_EQ(c.g_pD3D.use_count(), uses);
    // The component is freed while its host window still exists. Deleting the window first would
    // take the component along and leave its handle still to be freed.
    EXPECT_EQ(Quavex_Free(other), QUAVEX_DONE);
}

// Every function with a handle that is not live answers its failure value.
void ExpectFailuresFor(TQuavexHandle h, const std::string& what) {
    SCOPED_TRACE(what);
    TQuavexSettings s{};
    // Arbitrary marks: a failed GetSelectionPosition must leave the caller's variables as they
    // were.
    int64_t start = 11, end = 22;
    const std::u16string text = u"x.wav";
    EXPECT_EQ(Quavex_Open(h, Utf16(text), 0, 0), QUAVEX_FAILED);
    EXPECT_EQ(Quavex_Render(h, 0), QUAVEX_FAILED);
    EXPECT_EQ(Quavex_Close(h, 0), QUAVEX_FAILED);
    EXPECT_EQ(Quavex_SetSettings(h, &s), QUAVEX_FAILED);
    EXPECT_EQ(Quavex_GetSettings(h, &s), QUAVEX_FAILED);
    EXPECT_EQ(Quavex_GetSelectionPosition(h, 0, &start, &end), QUAVEX_FAILED);
    EXPECT_EQ(start, 11);
    EXPECT_EQ(end, 22);
    EXPECT_EQ(Quavex_StreamSaveWAV(h, Utf16(text), 0, 100), QUAVEX_FAILED);
    EXPECT_EQ(Quavex_StreamSaveWAV32(h, Utf16(text), 0, 100), QUAVEX_FAILED);
    EXPECT_EQ(Quavex_Clear(h), QUAVEX_FAILED);
    EXPECT_EQ(Quavex_Zoom(h), QUAVEX_FAILED);
    EXPECT_EQ(Quavex_ShowAll(h), QUAVEX_FAILED);
    EXPECT_EQ(Quavex_SelectAll(h), QUAVEX_FAILED);
    EXPECT_EQ(Quavex_PlaySelection(h), QUAVEX_FAILED);
    // From here the failure value follows the kind of result: false for yes-or-no functions, 0 for
    // lengths, progress and channels. A length of 0 therefore does not tell a dead handle from an
    // empty stream.
    EXPECT_EQ(Quavex_GetStreamLength(h, 0), 0);
    EXPECT_EQ(Quavex_ReAlign(h, 1), QUAVEX_FALSE);
    EXPECT_EQ(Quavex_GetProgress(h), 0);
    EXPECT_EQ(Quavex_Play(h, 0, 0, 0, 1), QUAVEX_FALSE);
    EXPECT_EQ(Quavex_Pause(h, 0), QUAVEX_FALSE);
    EXPECT_EQ(Quavex_GetBASSChannel(h, 0), 0u);
    EXPECT_EQ(Quavex_AddSubsong(h, 0, Utf16(text), Utf16(text), Utf16(text)), QUAVEX_FALSE);
    EXPECT_EQ(Quavex_SetActiveIndex(h, 0), QUAVEX_FALSE);
    // Freeing comes last, so none of the failures above can be an effect of this call.
    EXPECT_EQ(Quavex_Free(h), QUAVEX_FAILED);
}

TEST_F(ApiFixture, NilFreedAndMadeUpHandlesReachNothing) {
    ExpectFailuresFor(nullptr, "nil handle");
    // The address belongs to a real object, so reading through it need not crash. The refusal has
    // to come from looking the handle up, not from dereferencing it.
    int notAComponent = 0;
    ExpectFailuresFor(&notAComponent, "made-up handle");
    QWidget otherHost;
    otherHost.show();
    TQuavexHandle freed = Quavex_Create(otherHost.winId());
    ASSERT_NE(freed, nullptr);
    ASSERT_EQ(Quavex_Free(freed), QUAVEX_DONE);
    ExpectFailuresFor(freed, "freed handle");
    // The live component is untouched by all of it.
    TQuavexSettings s{};
    EXPECT_EQ(Quavex_GetSettings(handle, &s), QUAVEX_DONE);
    EXPECT_EQ(s.SampleResolution, 300000);
}

// A freed handle stays dead also when a new component takes the memory of the freed one (as an
// allocator does for the next object of the same size): no value is handed out twice.
TEST_F(ApiFixture, AFreedHandleNeverReachesALaterComponent) {
    QWidget otherHost;
    otherHost.show();
    // The set starts with the fixture's own handle, so a repeat of that one is caught too.
    std::set<TQuavexHandle> seen{handle};
    TQuavexHandle stale = nullptr;
    for (int round = 0; round < 100; ++round) {
        TQuavexHandle h = Quavex_Create(otherHost.winId());
        ASSERT_NE(h, nullptr);
        ASSERT_TRUE(seen.insert(h).second) << "round " << round << ": a handle was handed out again";
        if (stale) {
            TQuavexSettings s{};
            ASSERT_EQ(Quavex_GetSettings(h, &s), QUAVEX_DONE);
            // If the stale handle led to the new component, this 7 would replace its 300000, which
            // the check below would see. Round 0 has no stale handle yet, so 99 of the 100 rounds
            // make this check.
            s.SampleResolution = 7;
            EXPECT_EQ(Quavex_SetSettings(stale, &s), QUAVEX_FAILED);
            EXPECT_EQ(Quavex_Free(stale), QUAVEX_FAILED);
            EXPECT_EQ(ComponentOf(h).SampleResolution(), 300000) << "the stale handle reached the new component";
        }
        ASSERT_EQ(Quavex_Free(h), QUAVEX_DONE);
        // Keeps the handle freed last, whose memory is the likeliest to be taken by the next
        // round's component.
        stale = h;
    }
}

// A host that deleted the window its component sat in (taking the component with it) still
// frees the handle, once.
TEST_F(ApiFixture, FreeAfterTheHostDeletedItsWindowReleasesTheHandle) {
    // Held by pointer so that the test can delete the window midway. The component is a child
    // widget of its host and is destroyed with it, while the handle stays registered until
    // Quavex_Free.
    auto otherHost = std::make_unique<QWidget>();
    otherHost->show();
    TQuavexHandle h = Quavex_Create(otherHost->winId());
    ASSERT_NE(h, nullptr);
    otherHost.reset();
    EXPECT_EQ(Quavex_Render(h, 0), QUAVEX_FAILED) << "no component any more";
    EXPECT_EQ(Quavex_Free(h), QUAVEX_DONE);
    EXPECT_EQ(Quavex_Free(h), QUAVEX_FAILED) << "freed already";
}

TEST_F(ApiFixture, SlotsOutsideTheListReachNothing) {
    // The file is never made, but that is not what fails: opening a missing file in a valid slot
    // answers QUAVEX_DONE, as a later test shows. The failures below come from the index alone.
    const std::u16string name = dir.Name("none.wav");
    int64_t start = 11, end = 22;
    // The list has one slot, so 1 is the first index past its end.
    for (int32_t index : {1, -1, 1000, INT32_MIN}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(Quavex_Open(handle, Utf16(name), index, 0), QUAVEX_FAILED);
        EXPECT_EQ(Quavex_Render(handle, index), QUAVEX_FAILED);
        // Close takes an unsigned index, so -1 arrives as 4294967295 and INT32_MIN as 2147483648.
        // Both have to be refused as well.
        EXPECT_EQ(Quavex_Close(handle, static_cast<uint32_t>(index)), QUAVEX_FAILED);
        EXPECT_EQ(Quavex_GetSelectionPosition(handle, index, &start, &end), QUAVEX_FAILED);
        EXPECT_EQ(Quavex_GetStreamLength(handle, index), 0);
        EXPECT_EQ(Quavex_Play(handle, index, 0, 0, 1), QUAVEX_FALSE);
        EXPECT_EQ(Quavex_Pause(handle, index), QUAVEX_FALSE);
        EXPECT_EQ(Quavex_GetBASSChannel(handle, index), 0u);
        EXPECT_EQ(Quavex_AddSubsong(handle, index, Utf16(name), Utf16(name), Utf16(name)), QUAVEX_FALSE);
    }
    EXPECT_EQ(Quavex_SetActiveIndex(handle, 1), QUAVEX_FALSE);
    EXPECT_EQ(Quavex_SetActiveIndex(handle, -1), QUAVEX_TRUE) << "-1 means no active stream";
    // The refused openings must not have been counted as streams.
    EXPECT_EQ(ComponentOf(handle).Streams().Items, 0);
    // Null out-pointers and records are failures, not crashes.
    EXPECT_EQ(Quavex_GetSelectionPosition(handle, 0, nullptr, &end), QUAVEX_FAILED);
    EXPECT_EQ(Quavex_GetSettings(handle, nullptr), QUAVEX_FAILED);
    EXPECT_EQ(Quavex_SetSettings(handle, nullptr), QUAVEX_FAILED);
}

TEST_F(ApiFixture, CreateNeedsAWindowThatExists) {
    EXPECT_EQ(Quavex_Create(0), nullptr);
    EXPECT_EQ(Quavex_Create(0x7ffffff0), nullptr) << "no such X window";
}

TEST_F(ApiFixture, ComponentFillsTheHostAndReAlignFollowsItsSize) {
    quavex::TQuavex& c = ComponentOf(handle);
    EXPECT_EQ(c.parentWidget(), host.get());
    EXPECT_EQ(c.geometry(), QRect(0, 0, 683, 263));
    EXPECT_TRUE(c.isVisible());
    host->resize(500, 200);
    EXPECT_EQ(Quavex_ReAlign(handle, host->winId()), QUAVEX_TRUE);
    // The size comes from the host's current geometry: the fixture made it 683 by 263, and the
    // component has to be 500 by 200 after the call.
    EXPECT_EQ(c.geometry(), QRect(0, 0, 500, 200));
    EXPECT_EQ(Quavex_ReAlign(handle, 0), QUAVEX_FALSE);
}

TEST_F(ApiFixture, OpenSelectPlayPauseThroughTheInterface) {
    MakeWav(dir, "b.wav", 44100, 2, 2.0, "sine 440");
    const int64_t length = OpenAndWait(dir.Path("b.wav"));
    // Lengths are in bytes: 44100 frames a second for 2 seconds at 4 bytes a frame (two 16-bit
    // channels) make 352800.
    EXPECT_EQ(length, 44100 * 2 * 4);
    EXPECT_EQ(Quavex_Render(handle, 0), QUAVEX_DONE);
    EXPECT_EQ(ComponentOf(handle).ActiveIndex(), 0);
    EXPECT_EQ(Quavex_SelectAll(handle), QUAVEX_DONE);
    // Starting at -1 matters because the expected start is 0: a start that was never written would
    // otherwise pass.
    int64_t start = -1, end = -1;
    EXPECT_EQ(Quavex_GetSelectionPosition(handle, 0, &start, &end), QUAVEX_DONE);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, length);
    const uint32_t channel = Quavex_GetBASSChannel(handle, 0);
    EXPECT_NE(channel, 0u);
    EXPECT_EQ(Quavex_Play(handle, 0, 0, 0, 1), QUAVEX_TRUE);
    // The engine is asked directly, so this checks the channel itself and not just the value
    // Quavex_Play returned.
    EXPECT_EQ(audio::ChannelIsActive(channel), audio::AUDIO_ACTIVE_PLAYING);
    EXPECT_EQ(Quavex_Pause(handle, 0), QUAVEX_TRUE);
    EXPECT_EQ(audio::ChannelIsActive(channel), audio::AUDIO_ACTIVE_PAUSED);
    const int32_t progress = Quavex_GetProgress(handle);
    EXPECT_TRUE(progress >= 0 && progress <= 100) << progress;
    EXPECT_EQ(Quavex_Close(handle, 0), QUAVEX_DONE);
    EXPECT_EQ(Quavex_GetStreamLength(handle, 0), 0);
    EXPECT_EQ(Quavex_GetBASSChannel(handle, 0), 0u);
}

// Files that cannot be read open as empty streams, in both cache routes, and return at once: a
// FIFO among them (opening it for reading would wait for a writer, in the cache worker or on the
// host's thread), a device and a folder. Playing makes no stream of them either.
TEST_F(ApiFixture, OpenOfAnUnreadableFileIsDoneAndShowsAnEmptyStream) {
    testsupport::FifoGuard fifo(dir.Path("fifo.mp3"));
    ASSERT_TRUE(fifo.Made());
    std::filesystem::create_directory(dir.Path("folder.mp3"));
    const std::string paths[] = {dir.Path("missing.mp3"), fifo.Path(), "/dev/zero", dir.Path("folder.mp3")};
    for (const bool threaded : {true, false}) {
        TQuavexSettings s{};
        ASSERT_EQ(Quavex_GetSettings(handle, &s), QUAVEX_DONE);
        s.CacheSampleInSeparateThread = threaded ? QUAVEX_TRUE : QUAVEX_FALSE;
        ASSERT_EQ(Quavex_SetSettings(handle, &s), QUAVEX_DONE);
        // The paths take turns in slot 0 without a Quavex_Close between them, so each opening also
        // has to replace the one before.
        for (const std::string& path : paths) {
            SCOPED_TRACE(path + (threaded ? " (cache thread)" : " (direct cache)"));
            EXPECT_EQ(Quavex_Open(handle, Utf16(U16(path)), 0, QUAVEX_STREAM_PRESCAN), QUAVEX_DONE);
            EXPECT_EQ(Quavex_SetActiveIndex(handle, 0), QUAVEX_TRUE);
            // Gives the cache thread time to deliver its result through the event loop, so that
            // the zeros below are not merely read too early.
            QTest::qWait(100);
            EXPECT_EQ(Quavex_Render(handle, 0), QUAVEX_DONE);
            EXPECT_EQ(Quavex_GetStreamLength(handle, 0), 0);
            EXPECT_EQ(Quavex_GetBASSChannel(handle, 0), 0u);
            // With nothing to play, PlaySelection still reports success, while Play answers
            // whether playback began.
            EXPECT_EQ(Quavex_PlaySelection(handle), QUAVEX_DONE);
            EXPECT_EQ(Quavex_Play(handle, 0, 0, 0, 1), QUAVEX_FALSE);
        }
    }
    // Freeing waits for the last cache worker: every opening has been tried by then.
    EXPECT_EQ(Quavex_Close(handle, 0), QUAVEX_DONE);
    EXPECT_EQ(Quavex_Free(handle), QUAVEX_DONE);
    // A null handle makes TearDown skip its own Close and Free.
    handle = nullptr;
    EXPECT_FALSE(fifo.Unblocked()) << "an opening waited for a writer of the FIFO";
}

TEST_F(ApiFixture, StreamSaveWAVExportsSlotZeroWhateverIsActive) {
    MakeWav(dir, "c.wav", 44100, 2, 1.0, "sine 440");
    const int64_t length = OpenAndWait(dir.Path("c.wav"));
    // With no active stream, an export that went by the active index would have nothing to write.
    ASSERT_EQ(Quavex_SetActiveIndex(handle, -1), QUAVEX_TRUE);
    const std::u16string out = dir.Name("out.wav");
    EXPECT_EQ(Quavex_StreamSaveWAV(handle, Utf16(out), 0, length), QUAVEX_DONE);
    // One second is 44100 * 4 = 176400 bytes, and with the 44-byte header the file has 176444.
    EXPECT_EQ(ReadBytes(dir.Path("out.wav")).size(), static_cast<size_t>(44 + length));
    const std::u16string out32 = dir.Name("out32.wav");
    EXPECT_EQ(Quavex_StreamSaveWAV32(handle, Utf16(out32), 0, length), QUAVEX_DONE);
    const std::vector<uint8_t> wav32 = ReadBytes(dir.Path("out32.wav"));
    ASSERT_GT(wav32.size(), 44u);
    // Byte 20 is the low byte of the format tag: 12 bytes of RIFF header and 8 of chunk header
    // come before it. Plain PCM would have 1 here.
    EXPECT_EQ(wav32[20], 3) << "IEEE float samples";
}

TEST_F(ApiFixture, AddSubsongAtTheSelectionStart) {
    MakeWav(dir, "d.wav", 44100, 2, 3.0, "sine 440");
    OpenAndWait(dir.Path("d.wav"));
    // A reference into the component's own slot: the test sets SelectionStart directly instead of
    // selecting with the mouse.
    quavex::TBassStreamItem& item = *ComponentOf(handle).StreamItem(0);
    ASSERT_TRUE(item.Subsongs);
    // A selection at byte 0 adds nothing and still succeeds.
    item.SelectionStart = 0;
    EXPECT_EQ(Quavex_AddSubsong(handle, 0, Utf16(u"Artist"), Utf16(u"Title"), Utf16(u"Album")), QUAVEX_TRUE);
    EXPECT_EQ(item.Subsongs->Count(), 0);
    // At one and a half seconds: the first subsong also marks the start of the stream.
    item.SelectionStart = 44100 * 4 * 3 / 2;
    // 44100 * 4 * 3 / 2 is byte 264600, or 1.5 seconds at 176400 bytes a second, and is stored as
    // the text "1500" in milliseconds. The count goes from 0 to 2 because an entry at "0" is put
    // in front.
    EXPECT_EQ(Quavex_AddSubsong(handle, 0, Utf16(u"Artist"), Utf16(u"Title"), Utf16(u"Album")), QUAVEX_TRUE);
    ASSERT_EQ(item.Subsongs->Count(), 2);
    EXPECT_EQ(item.Subsongs->Seeks.Strings(0), u"0");
    EXPECT_EQ(item.Subsongs->Seeks.Strings(1), u"1500");
    // The call takes artist, title, album in that order. Three different texts show that each one
    // lands in its own list.
    EXPECT_EQ(item.Subsongs->Titles.Strings(1), u"Title");
    EXPECT_EQ(item.Subsongs->Artists.Strings(1), u"Artist");
    EXPECT_EQ(item.Subsongs->AlbumTitles.Strings(1), u"Album");
    // Nil texts count as empty.
    item.SelectionStart = 44100 * 4 * 2;
    EXPECT_EQ(Quavex_AddSubsong(handle, 0, nullptr, nullptr, nullptr), QUAVEX_TRUE);
    // Only one entry is added this time, since the mark at 0 exists already. Byte 352800 is 2
    // seconds, still inside the 3-second stream.
    EXPECT_EQ(item.Subsongs->Count(), 3);
    // A start at or past the end adds nothing.
    item.SelectionStart = item.Length;
    // True comes back although nothing is added, so a host cannot tell from the result whether the
    // list grew.
    EXPECT_EQ(Quavex_AddSubsong(handle, 0, nullptr, nullptr, nullptr), QUAVEX_TRUE);
    EXPECT_EQ(item.Subsongs->Count(), 3);
}

}  // namespace
}  // namespace quavextest
