// SPDX-License-Identifier: LGPL-2.1-or-later
#include <gtest/gtest.h>
#include <unistd.h>

#include "Subsongs.h"
#include "MediaFiles.h"
#include "TempFolder.h"

using namespace quavex;
using namespace testsupport;
using quavex::toolkit::EStringListError;

namespace {

// Gathers what one read of a sheet yields. The four lists are parallel by track only while each
// track has the matching line, since a track without PERFORMER adds nothing to artists.
struct CueList {
    TStringList titles, artists, seeks, albums;
    std::u16string album;
};

CueList ReadLines(const TStringList& lines) {
    CueList c;
    c.album = ReadCueSheet(lines, c.titles, c.artists, c.seeks, c.albums);
    return c;
}

// Skips the file and its encoding, so a sheet can be given as a literal. Errors from ReadCueSheet
// pass straight through to the EXPECT_THROW of the caller.
CueList ReadText(std::u16string_view text) {
    TStringList lines;
    lines.SetText(text);
    return ReadLines(lines);
}

// Puts end after the last line too, so the joined sheet finishes with a line end.
std::string Join(const std::vector<std::string>& lines, const std::string& end) {
    std::string out;
    for (const auto& l : lines) out += l + end;
    return out;
}

// A cue sheet in the shape CD rippers write: remarks, a catalogue, a WAVE file, flags, pregaps
// with INDEX 00 before INDEX 01.
const std::vector<std::string> kRipperCue = {
    "REM GENRE \"Electronic\"",
    "REM DATE 1998",
    "REM DISCID 860B640B",
    "REM COMMENT \"ExactAudioCopy v1.6\"",
    "CATALOG 0724384960650",
    "PERFORMER \"Massive Attack\"",
    "TITLE \"Mezzanine\"",
    "FILE \"Massive Attack - Mezzanine.wav\" WAVE",
    "  TRACK 01 AUDIO",
    "    TITLE \"Angel\"",
    "    PERFORMER \"Massive Attack\"",
    "    ISRC GBAAA9800283",
    "    INDEX 01 00:00:00",
    "  TRACK 02 AUDIO",
    "    TITLE \"Risingson\"",
    "    PERFORMER \"Massive Attack\"",
    "    FLAGS DCP",
    "    INDEX 00 06:16:50",
    "    INDEX 01 06:18:37",
    "  TRACK 03 AUDIO",
    "    TITLE \"Teardrop\"",
    "    PERFORMER \"Massive Attack feat. Elizabeth Fraser\"",
    "    INDEX 00 00:00:00",
    "    INDEX 01 00:02:00",
    "  TRACK 04 AUDIO",
    "    TITLE \"Group Four\"",
    "    PERFORMER \"Massive Attack\"",
    "    INDEX 01 101:30:15",
};

// Starts are multiples of 437160 ms, which is 07:17:12 exactly (160 ms are 12 frames of 1/75 s).
// No start is truncated on writing, so the list can be compared for equality after a round trip.
// The blanks and the tab around the album title are there to be trimmed.
TSubsongSeeks TenSubsongs() {
    TSubsongSeeks list;
    list.AlbumTitle = u"  The Album \t";
    for (int i = 0; i < 10; ++i) {
        const std::u16string n = quavex::toolkit::Utf8ToUnicode(std::to_string(i));
        list.Add(quavex::toolkit::Utf8ToUnicode(std::to_string(i * 437160)), u"Title " + n, u"Artist " + n, u"");
    }
    return list;
}

}  // namespace

// One cue time and the milliseconds it must give. The name becomes part of the gtest test name, so
// it must be unique in its list and hold no blanks or punctuation.
struct TimeCase {
    const char* name;
    std::u16string time;
    int64_t ms;
    // Found by gtest through argument-dependent lookup; without it a failing case would be printed
    // as the raw bytes of the struct.
    friend void PrintTo(const TimeCase& c, std::ostream* os) { *os << c.name; }
};

class CueTimeReading : public ::testing::TestWithParam<TimeCase> {};
// A frame is 1/75 s and the remainder is dropped: 03:25:37 is 205 s plus 37 * 1000 / 75 = 493.3,
// hence 205493. Minutes may have more than two digits.
TEST_P(CueTimeReading, GivesTruncatedMilliseconds) { EXPECT_EQ(CueTimeToMilliseconds(GetParam().time), GetParam().ms); }
INSTANTIATE_TEST_SUITE_P(Times, CueTimeReading,
                         ::testing::Values(TimeCase{"Zero", u"00:00:00", 0},
                                           TimeCase{"FramesTruncated", u"03:25:37", 205493},
                                           TimeCase{"LastFrame", u"00:59:74", 59986},
                                           TimeCase{"HundredMinutes", u"100:00:00", 6000000},
                                           TimeCase{"ThousandMinutes", u"1000:00:01", 60000013},
                                           TimeCase{"TrailingBlanks", u"01:00:00  ", 60000}),
                         [](const auto& info) { return info.param.name; });

// Blanks after the time are accepted, but other text there is not. The rest covers missing, empty,
// signed, overlong and surplus fields. The last one has a minute count beyond 32 bits, though its
// milliseconds would still fit int64_t.
TEST(CueTime, TextThatIsNoCueTimeRaises) {
    for (const std::u16string bad : {u"", u"00:00", u"0a:00:00", u"00:00:", u"00:000:00", u"-1:00:00", u"00:00:00:00",
                                     u"00:00:00 x", u"99999999999:00:00"})
        EXPECT_THROW(CueTimeToMilliseconds(bad), EConvertError) << quavex::toolkit::UnicodeToUtf8(bad);
}

struct WriteCase {
    const char* name;
    uint32_t ms;
    std::u16string time;
    friend void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }
};

class CueTimeWriting : public ::testing::TestWithParam<WriteCase> {};
// Truncates as well, so reading and writing are not exact inverses: 03:25:37 reads as 205493,
// whose 493 ms are 36.975 frames and come back as frame 36. The largest uint32_t gives 71582
// minutes, which shows that the minutes field grows as needed.
TEST_P(CueTimeWriting, GivesMinutesSecondsFrames) { EXPECT_EQ(MillisecondsToCueTime(GetParam().ms), GetParam().time); }
INSTANTIATE_TEST_SUITE_P(Times, CueTimeWriting,
                         ::testing::Values(WriteCase{"Zero", 0, u"00:00:00"},
                                           WriteCase{"FramesTruncated", 205493, u"03:25:36"},
                                           WriteCase{"LastFrame", 59999, u"00:59:74"},
                                           WriteCase{"OneHour", 3600000, u"60:00:00"},
                                           WriteCase{"HundredMinutes", 6000000, u"100:00:00"},
                                           WriteCase{"Largest", 4294967295u, u"71582:47:22"}),
                         [](const auto& info) { return info.param.name; });

// Only multiples of 40 ms are whole in both units, 40 ms being exactly 3 frames. 6000040 becomes
// 100:00:03 and returns unchanged, whereas a start such as 205493 would lose part of a frame.
TEST(CueTime, FrameBoundariesSurviveBothWays) {
    for (uint32_t ms : {40u, 960u, 6000040u, 3599960u}) EXPECT_EQ(CueTimeToMilliseconds(MillisecondsToCueTime(ms)), ms);
}

class RipperCue : public ::testing::TestWithParam<const char*> {};

// The first INDEX line after a TRACK counts, even when it is INDEX 00. Track 2 therefore starts at
// 06:16:50 = 376 s + 666 ms = 376666, not at its INDEX 01 (378493). Track 3 starts at 0 in the
// same way, so the starts need not rise.
TEST_P(RipperCue, ReadsEveryTrackFromItsFirstIndexLine) {
    TempDir dir;
    WriteString(dir.Path("Mezzanine.cue"), Join(kRipperCue, GetParam()));
    CueList c;
    c.album = StreamLoadCUE(dir.Name("Mezzanine.flac"), c.titles, c.artists, c.seeks, c.albums);
    EXPECT_EQ(c.album, u"Mezzanine");
    EXPECT_EQ(c.seeks.Items(), (std::vector<std::u16string>{u"0", u"376666", u"0", u"6090200"}));
    EXPECT_EQ(c.titles.Items(), (std::vector<std::u16string>{u"Angel", u"Risingson", u"Teardrop", u"Group Four"}));
    EXPECT_EQ(c.artists.Strings(2), u"Massive Attack feat. Elizabeth Fraser");
    // The sheet's own title is repeated once per track, so this list stays as long as the seeks.
    EXPECT_EQ(c.albums.Items(), std::vector<std::u16string>(4, u"Mezzanine"));
}

// Test names may not hold control characters, so each line end is mapped to a word. The parameter
// is a char pointer, and wrapping it in std::string makes the comparison look at the text instead
// of the pointer.
INSTANTIATE_TEST_SUITE_P(LineEnds, RipperCue, ::testing::Values("\r\n", "\n", "\r"), [](const auto& info) {
    return std::string(info.param) == "\r\n" ? "CrLf" : std::string(info.param) == "\n" ? "Lf" : "Cr";
});

TEST(CueSheet, ByteOrderMarkSelectsTheEncoding) {
    TempDir dir;
    const std::string utf8 = "\xEF\xBB\xBFTITLE \"\xE9\x9F\xB3\"\r\n  TRACK 01 AUDIO\r\n    TITLE \"\xC3\xA9t\xC3\xA9\"\r\n"
                             "    INDEX 01 00:00:00\r\n";
    WriteString(dir.Path("a.CUE"), utf8);
    CueList c;
    c.album = StreamLoadCUE(dir.Name("a.mp3"), c.titles, c.artists, c.seeks, c.albums);
    EXPECT_EQ(c.album, u"\u97f3");
    EXPECT_EQ(c.titles.Items(), std::vector<std::u16string>{u"\u00e9t\u00e9"});
    EXPECT_TRUE(c.artists.Empty());  // no performer line: the lists drift apart

    std::string utf16 = "\xFF\xFE";
    // Every character here is ASCII, so adding a zero byte after each one gives valid UTF-16
    // little endian, matching the FF FE mark.
    for (char ch : std::string("  TRACK 01 AUDIO\n    TITLE \"x\"\n    INDEX 01 00:01:00\n")) utf16 += {ch, '\0'};
    WriteString(dir.Path("a.CUE"), utf16);
    c.album = StreamLoadCUE(dir.Name("a.mp3"), c.titles, c.artists, c.seeks, c.albums);
    // The same lists were filled by the load above, and only the new start is left: a sheet that
    // is found replaces the contents instead of adding to them.
    EXPECT_EQ(c.seeks.Items(), std::vector<std::u16string>{u"1000"});

    // A lone E9 byte is not valid UTF-8 but is an e with acute accent in ISO-8859-1. A sheet with
    // a title and no TRACK line still gives its album and raises nothing.
    WriteString(dir.Path("a.CUE"), "TITLE \"\xE9t\xE9\"\r\n");  // no mark: ISO-8859-1
    EXPECT_EQ(StreamLoadCUE(dir.Name("a.mp3"), c.titles, c.artists, c.seeks, c.albums), u"\u00e9t\u00e9");
}

TEST(CueSheet, WrittenSheetHasTheExpectedLinesAndReadsBackToTheSameList) {
    TempDir dir;
    const TSubsongSeeks list = TenSubsongs();
    const TStringList lines = BuildCueSheet(dir.Name("Live Set.mp3"), list);
    // Must stop the test on a wrong count, because the checks below index fixed lines.
    ASSERT_EQ(lines.Count(), 3 + 4 * 10);
    EXPECT_EQ(lines.Strings(0), u"PERFORMER \"Artist 0\"");
    EXPECT_EQ(lines.Strings(1), u"TITLE \"The Album\"");
    EXPECT_EQ(lines.Strings(2), u"FILE \"Live Set.mp3\" MP3");
    EXPECT_EQ(lines.Strings(3), u"  TRACK 01 AUDIO");
    EXPECT_EQ(lines.Strings(4), u"    TITLE \"Title 0\"");
    EXPECT_EQ(lines.Strings(5), u"    PERFORMER \"Artist 0\"");
    EXPECT_EQ(lines.Strings(6), u"    INDEX 01 00:00:00");
    EXPECT_EQ(lines.Strings(39), u"  TRACK 10 AUDIO");
    EXPECT_EQ(lines.Strings(42), u"    INDEX 01 65:34:33");  // 3934440 ms

    ASSERT_TRUE(SaveCueSheet(lines, CueFileName(dir.Name("Live Set.mp3"))));
    const std::string bytes = ReadString(dir.Path("Live Set.CUE"));
    EXPECT_TRUE(bytes.starts_with("PERFORMER \"Artist 0\"\r\nTITLE"));  // ISO-8859-1, no mark, CR LF
    TSubsongSeeks back;
    back.AlbumTitle = StreamLoadCUE(dir.Name("Live Set.mp3"), back.Titles, back.Artists, back.Seeks, back.AlbumTitles);
    EXPECT_EQ(back.AlbumTitle, u"The Album");
    EXPECT_EQ(back.Seeks, list.Seeks);
    EXPECT_EQ(back.Titles, list.Titles);
    EXPECT_EQ(back.Artists, list.Artists);
}

// One character outside ISO-8859-1 turns the whole file into UTF-8 with a mark, which is how the
// reader recognises it. The second artist is empty and must still come back as an entry, so its
// PERFORMER line has to be written; otherwise the artists would be one short.
TEST(CueSheet, TextBeyondLatin1IsWrittenAsUtf8AndReadsBack) {
    TempDir dir;
    TSubsongSeeks list;
    list.Add(u"0", u"\u97f3\u697d", u"\u00c9dith", u"");
    list.Add(u"6000040", u"Long", u"", u"");
    ASSERT_TRUE(SaveCueSheet(BuildCueSheet(dir.Name("x.ogg"), list), dir.Name("x.CUE")));
    EXPECT_TRUE(ReadString(dir.Path("x.CUE")).starts_with("\xEF\xBB\xBF"));
    CueList c;
    StreamLoadCUE(dir.Name("x.ogg"), c.titles, c.artists, c.seeks, c.albums);
    EXPECT_EQ(c.titles, list.Titles);
    EXPECT_EQ(c.artists, list.Artists);
    EXPECT_EQ(c.seeks, list.Seeks);  // a hundred minutes and more
}

// A start has to fit uint32_t: 4294967296 is one more than the largest value. The bad start stands
// second, so a valid first one does not let the list through.
TEST(CueSheet, WriterRefusesStartsThatAreNoMilliseconds) {
    for (const std::u16string bad : {u"abc", u"-1", u"4294967296"}) {
        TSubsongSeeks list;
        list.Seeks = {u"0", bad};
        EXPECT_THROW(BuildCueSheet(u"a.mp3", list), EConvertError);
    }
    // Titles and artists may be shorter than the seeks; the missing first artist is written as an
    // empty name.
    TSubsongSeeks shortLists;
    shortLists.Seeks = {u"0"};
    EXPECT_EQ(BuildCueSheet(u"/music/a", shortLists).Strings(0), u"PERFORMER \"\"");
}

struct MalformedCase {
    const char* name;
    std::u16string text;
    friend void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.name; }
};

// Sheets whose structure runs out: no lines at all, or a TRACK with no INDEX line after it. A good
// first track does not save the sheet when the second lacks its INDEX.
class MalformedCue : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedCue, RaisesAListIndexError) { EXPECT_THROW(ReadText(GetParam().text), EStringListError); }

INSTANTIATE_TEST_SUITE_P(
    Sheets, MalformedCue,
    ::testing::Values(MalformedCase{"NoLines", u""},
                      MalformedCase{"TrackIsTheLastLine", u"TITLE \"a\"\r\n  TRACK 01 AUDIO"},
                      MalformedCase{"TrackWithoutIndex", u"  TRACK 01 AUDIO\r\n    TITLE \"a\"\r\n    PERFORMER \"b\""},
                      MalformedCase{"SecondTrackWithoutIndex",
                                    u"  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    TITLE \"b\"\n"}),
    [](const auto& info) { return info.param.name; });

TEST(CueSheet, ShortLinesNeverReadOutsideThemselves) {
    // Lines cut right after their keywords: values are empty, the INDEX time is missing.
    EXPECT_EQ(ReadText(u"TITLE\r\nTITLE \"").album, u"");
    // Keywords without a value still add an empty entry, which keeps the lists in step. Frame 7 is
    // 7 * 1000 / 75 = 93.3, truncated to 93.
    const CueList c = ReadText(u"  TRACK 01 AUDIO\r\n    TITLE\r\n    PERFORMER\r\n    INDEX 01 00:00:07\r\n");
    EXPECT_EQ(c.titles.Items(), std::vector<std::u16string>{u""});
    EXPECT_EQ(c.artists.Items(), std::vector<std::u16string>{u""});
    EXPECT_EQ(c.seeks.Items(), std::vector<std::u16string>{u"93"});
    // Here the INDEX line exists but holds no time, so the time conversion fails (EConvertError)
    // and not the search for the line (EStringListError).
    EXPECT_THROW(ReadText(u"  TRACK 01 AUDIO\r\n    INDEX"), EConvertError);
    EXPECT_THROW(ReadText(u"  TRACK 01 AUDIO\r\n    INDEX 01 "), EConvertError);
    EXPECT_EQ(ReadText(u"  TRACK\r\nT\r\n").seeks.Count(), 0);
}

// With neither TITLE nor PERFORMER, the INDEX directly follows its TRACK. The search must begin
// there and stop there, or the first track would take 10000 from the second.
TEST(CueSheet, TrackWithoutTitleOrPerformerTakesItsOwnIndex) {
    const CueList c = ReadText(u"  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 01 00:10:00\n");
    EXPECT_EQ(c.seeks.Items(), (std::vector<std::u16string>{u"0", u"10000"}));
    EXPECT_TRUE(c.titles.Empty());
}

// The files add up, so each check also shows which spelling wins: .CUE before .cue before .Cue.
// CueFileName gives .CUE, so a newly saved sheet takes precedence over the others. The base name
// must match in case, and the test needs a file system that tells case apart.
TEST(CueSheet, FoundWhateverTheCaseOfItsExtension) {
    TempDir dir;
    const std::u16string audio = dir.Name("song.mp3");
    EXPECT_FALSE(FindCueSheet(audio));
    WriteString(dir.Path("song.Cue"), "");
    WriteString(dir.Path("Song.cue"), "");  // another name
    EXPECT_EQ(FindCueSheet(audio), dir.Name("song.Cue"));
    WriteString(dir.Path("song.cue"), "");
    EXPECT_EQ(FindCueSheet(audio), dir.Name("song.cue"));
    WriteString(dir.Path("song.CUE"), "");
    EXPECT_EQ(FindCueSheet(audio), dir.Name("song.CUE"));
    // Only the last extension of the file name is replaced; a dot in a folder name does not count.
    EXPECT_EQ(CueFileName(u"/a.b/song"), u"/a.b/song.CUE");
    EXPECT_EQ(CueFileName(u"song.tar.mp3"), u"song.tar.CUE");
}

TEST(CueSheet, MissingSheetChangesNothingAndAnUnreadableOneRaises) {
    TempDir dir;
    CueList c;
    // An entry set beforehand shows that the lists are left alone, not cleared, when there is no
    // sheet.
    c.titles = {u"kept"};
    EXPECT_EQ(StreamLoadCUE(dir.Name("a.mp3"), c.titles, c.artists, c.seeks, c.albums), u"");
    EXPECT_EQ(c.titles.Count(), 1);
    std::filesystem::create_directory(dir.Path("b.cue"));  // a folder, not a file: not a cue sheet
    EXPECT_FALSE(FindCueSheet(dir.Name("b.mp3")));
    WriteString(dir.Path("c.cue"), "x");
    std::filesystem::permissions(dir.Path("c.cue"), std::filesystem::perms::none);
    // Permissions do not hold root back, so the check runs only where the file really cannot be
    // read.
    if (::access(dir.Path("c.cue").c_str(), R_OK) != 0) {  // not when running as root
        EXPECT_THROW(StreamLoadCUE(dir.Name("c.mp3"), c.titles, c.artists, c.seeks, c.albums), ECueSheetError);
    }
}
