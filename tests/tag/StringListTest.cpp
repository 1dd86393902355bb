/*
 * Checks how text is cut into a list of lines and joined again, and how the bytes of a text file
 * become UTF-16. Splitting and joining have to fit together: joining ends every entry with CR LF,
 * and splitting adds no entry for a final break, so a list survives the round trip. Decoding is
 * tested apart from the list, with the leading bytes choosing the encoding.
 */
#include <gtest/gtest.h>

#include "TagStrings.h"

using namespace tagwell;

struct SplitCase {
    const char* name;
    std::u16string text;
    std::vector<std::u16string> lines;
    friend void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }
};

class StringListSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(StringListSplit, SplitsAtEveryKindOfLineEnd) {
    TStringList list;
    list.SetText(GetParam().text);
    EXPECT_EQ(list.Items(), GetParam().lines);
}

// CR LF counts as one break, but LF CR as two, which puts an empty line between them. A break ends
// a line rather than separating two, so a lone CR LF gives one empty entry and empty text gives
// none.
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

TEST(StringList, TextEndsEveryEntryWithCrLf) {
    const TStringList list{u"a", u"", u"b"};
    EXPECT_EQ(list.Text(), u"a\r\n\r\nb\r\n");
    TStringList back;
    back.SetText(list.Text());
    EXPECT_EQ(back, list);
    // An empty list gives empty text, while a list with one empty entry would give a single CR LF,
    // so the two stay distinct.
    EXPECT_EQ(TStringList().Text(), u"");
}

TEST(StringList, IndexErrorsRaiseAndChangeNothing) {
    TStringList list{u"a", u"b"};
    EXPECT_THROW(list.Strings(2), EStringListError);
    EXPECT_THROW(list.Strings(-1), EStringListError);
    EXPECT_THROW(list.Delete(2), EStringListError);
    // Insert accepts an index equal to the count, which appends; with two entries, 3 is the first
    // one refused. Strings and Delete already refuse 2.
    EXPECT_THROW(list.Insert(3, u"x"), EStringListError);
    list.Insert(2, u"c");  // at the end
    // Also shows that the refused calls above left the entries as they were.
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

// Without a mark each byte is taken as the Latin-1 character of the same value. The UTF-16 texts
// need explicit lengths because they contain zero bytes. In the last case 41 00 gives "A", and the
// single 42 left over is half a unit and is dropped.
INSTANTIATE_TEST_SUITE_P(
    Marks, TextFileDecoding,
    ::testing::Values(FileCase{"Latin1", "\xE9t\xE9", u"\u00e9t\u00e9"},
                      FileCase{"Utf8", "\xEF\xBB\xBF\xC3\xA9t\xC3\xA9", u"\u00e9t\u00e9"},
                      FileCase{"Utf16LittleEndian", std::string("\xFF\xFE\x41\x00\x6B\x26", 6), u"A\u266b"},
                      FileCase{"Utf16BigEndian", std::string("\xFE\xFF\x00\x41\x26\x6B", 6), u"A\u266b"},
                      FileCase{"Utf16OddByteDropped", std::string("\xFF\xFE\x41\x00\x42", 5), u"A"}),
    [](const auto& info) { return info.param.name; });
