// SPDX-License-Identifier: LGPL-2.1-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

#include "StringList.h"
#include "TagStrings.h"

using namespace quavex::toolkit;

// Checks how a string list splits and joins text, tracks revisions, guards its indexes, decodes
// text files and saves itself. Splitting and decoding run from tables: a case struct feeds a
// parameterised test, which becomes one test per row, named after the row. The remaining tests
// stand alone and build their own lists. The file-saving test also works on the process itself: it
// lowers the file size limit and ignores a signal for the length of one save, so both must be put
// back before anything else writes.
struct SplitCase {
    const char* name;
    std::u16string text;
    std::vector<std::u16string> lines;
    friend void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }
};

class StringListSplit : public ::testing::TestWithParam<SplitCase> {};

// The whole vector is compared, so an entry too many at the end fails just as a lost empty one
// does.
TEST_P(StringListSplit, SplitsAtEveryKindOfLineEnd) {
    TStringList list;
    list.SetText(GetParam().text);
    EXPECT_EQ(list.Items(), GetParam().lines);
}

// CR LF is one break in that order alone. In "a\n\rb" the LF ends "a", the CR then ends an empty
// entry, and "b" is left over: three entries. Row names become test names, so they must be unique
// and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Texts, StringListSplit,
    ::testing::Values(SplitCase{"Empty", u"", {}},
                      SplitCase{"NoLineEnd", u"a", {u"a"}},
                      SplitCase{"FinalBreakAddsNoEntry", u"a\r\nb\r\n", {u"a", u"b"}},
                      SplitCase{"LoneBreakIsOneEmptyEntry", u"\r\n", {u""}},
                      SplitCase{"EmptyLinesKept", u"a\r\n\r\nb", {u"a", u"", u"b"}},
                      SplitCase{"CrAndLfAlone", u"a\rb\nc", {u"a", u"b", u"c"}},
                      SplitCase{"LfCrIsTwoBreaks", u"a\n\rb", {u"a", u"", u"b"}},
                      SplitCase{"CrAtTheEnd", u"a\r", {u"a"}}),
    [](const auto& info) { return info.param.name; });

// The round trip holds because a final break adds no entry: three entries give three breaks and
// come back as three. An empty list must give no text at all, since a lone CR LF would read back
// as one empty entry.
TEST(StringList, TextEndsEveryEntryWithCrLf) {
    const TStringList list{u"a", u"", u"b"};
    EXPECT_EQ(list.Text(), u"a\r\n\r\nb\r\n");
    TStringList back;
    back.SetText(list.Text());
    EXPECT_EQ(back, list);
    EXPECT_EQ(TStringList().Text(), u"");
}

TEST(StringList, EveryChangeGivesANewRevisionAndACopyKeepsIt) {
    TStringList list{u"a", u"b"};
    std::vector<uint64_t> seen{list.Revision()};
    // Starting from a, b the list becomes a b c, then d a b c, then d e b c, then e b c, and last
    // f g.
    const std::function<void(TStringList&)> changes[] = {
        [](TStringList& l) { l.Add(u"c"); },           [](TStringList& l) { l.Insert(0, u"d"); },
        [](TStringList& l) { l.Put(1, u"e"); },        [](TStringList& l) { l.Delete(0); },
        [](TStringList& l) { l.SetText(u"f\r\ng"); },
    };
    for (const auto& change : changes) {
        const TStringList before = list;
        EXPECT_EQ(before.Revision(), list.Revision());
        change(list);
        // Searches all revisions seen so far, not just the latest, so returning to an older number
        // fails too.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), list.Revision()), 0);
        seen.push_back(list.Revision());
        EXPECT_NE(before.Revision(), list.Revision());
    }
    // A list moved from is empty, so it cannot share a revision with different entries.
    TStringList moved = std::move(list);
    // The revision travels with the entries, and the emptied source takes a different one. Reading
    // the source after the move is intended here.
    EXPECT_EQ(moved.Revision(), seen.back());
    EXPECT_TRUE(list.Empty());
    EXPECT_NE(list.Revision(), moved.Revision());
    EXPECT_EQ(moved, (TStringList{u"f", u"g"}));
}

// With two entries, reading and deleting accept 0 and 1, while inserting also accepts 2, the place
// after the last entry. The closing comparison would show a trace left by a rejected call.
TEST(StringList, IndexErrorsRaiseAndChangeNothing) {
    TStringList list{u"a", u"b"};
    EXPECT_THROW(list.Strings(2), EStringListError);
    EXPECT_THROW(list.Strings(-1), EStringListError);
    EXPECT_THROW(list.Delete(2), EStringListError);
    EXPECT_THROW(list.Insert(3, u"x"), EStringListError);
    list.Insert(2, u"c");  // at the end
    EXPECT_EQ(list, (TStringList{u"a", u"b", u"c"}));
}

struct FileCase {
    const char* name;
    std::string bytes;
    std::u16string text;
    friend void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }
};

class TextFileDecoding : public ::testing::TestWithParam<FileCase> {};

TEST_P(TextFileDecoding, ByteOrderMarkSelectsTheEncoding) { EXPECT_EQ(DecodeTextFile(GetParam().bytes), GetParam().text); }

// Texts holding zero bytes are built with an explicit length, because a plain literal would end at
// the first zero. Without a mark each byte is its own code point, E9 giving U+00E9. After FF FE
// the pair 6B 26 is read low byte first as U+266B; after FE FF the same character is stored as 26
// 6B.
INSTANTIATE_TEST_SUITE_P(
    Marks, TextFileDecoding,
    ::testing::Values(FileCase{"Latin1", "\xE9t\xE9", u"\u00e9t\u00e9"},
                      FileCase{"Utf8", "\xEF\xBB\xBF\xC3\xA9t\xC3\xA9", u"\u00e9t\u00e9"},
                      FileCase{"Utf16LittleEndian", std::string("\xFF\xFE\x41\x00\x6B\x26", 6), u"A\u266b"},
                      FileCase{"Utf16BigEndian", std::string("\xFE\xFF\x00\x41\x26\x6B", 6), u"A\u266b"},
                      FileCase{"Utf16OddByteDropped", std::string("\xFF\xFE\x41\x00\x42", 5), u"A"}),
    [](const auto& info) { return info.param.name; });

TEST(StringListFile, SavingOverAFileReplacesItWholeAndKeepsItsMode) {
    const auto dir = std::filesystem::temp_directory_path() / ("strings-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "album.cue").string();
    std::ofstream(path) << "an old cue sheet that is longer than the new one\r\n";
    // An unusual mode, so finding it again after the save shows that it was carried over and not
    // given by default.
    std::filesystem::permissions(path, std::filesystem::perms(0640));

    TStringList lines;
    lines.Add(u"TITLE \"x\"");
    ASSERT_TRUE(lines.SaveToFile(path, TTextFileEncoding::Ansi));
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "TITLE \"x\"\r\n");
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0640));
    // A single entry in the folder means no temporary file stayed behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);

    // A write that fails half-way (here: a file size limit, as a full disk would) keeps the old file.
    TStringList longer;
    // 202 bytes once saved with its line end, well over the limit of 64 set below.
    longer.Add(std::u16string(200, u'x'));
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // The signal's default action ends the process; ignored, the oversized write fails with an
    // error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Just the soft limit is lowered, so an unprivileged process may raise it again.
    small.rlim_cur = 64;
    ::setrlimit(RLIMIT_FSIZE, &small);
    const bool saved = longer.SaveToFile(path, TTextFileEncoding::Ansi);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved);
    std::ifstream again(path, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), "TITLE \"x\"\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);

    const std::string fresh = (dir / "new.cue").string();
    ASSERT_TRUE(lines.SaveToFile(fresh, TTextFileEncoding::Ansi));
    EXPECT_TRUE(std::filesystem::exists(fresh));
    EXPECT_FALSE(lines.SaveToFile((dir / "missing" / "x.cue").string(), TTextFileEncoding::Ansi));
    std::filesystem::remove_all(dir);
}
