// SPDX-License-Identifier: LGPL-2.1-or-later
#include <gtest/gtest.h>

#include <random>

#include "SubsongSeeks.h"
#include "TagStrings.h"

using namespace quavex;

namespace {
// Checks how a list of subsong starts, with titles, artists and album titles held in parallel by
// index, behaves when entries are added, removed, found, cleared and appended. Most tests build
// their list through Add here, so the texts derive from the start ("t0" and "a0" for "0"). Others
// write to Seeks directly, which skips the insertion rule and leaves the lists unordered or of
// unequal length. PlainRule restates that rule independently, and the randomised test compares Add
// with it after every kind of change.
TSubsongSeeks ListOf(std::initializer_list<std::u16string> seeks) {
    TSubsongSeeks list;
    for (const auto& s : seeks) list.Add(s, u"t" + s, u"a" + s, u"");
    return list;
}
}  // namespace

struct InsertCase {
    const char* name;
    std::u16string seek;
    int32_t index;
    std::vector<std::u16string> seeks;
    friend void PrintTo(const InsertCase& c, std::ostream* os) { *os << c.name; }
};

class InsertionRule : public ::testing::TestWithParam<InsertCase> {};

// The expected index serves twice: as Add's return value and as the place where title, artist and
// album must all have landed, so a list that inserted elsewhere than Seeks is caught.
TEST_P(InsertionRule, InsertsBetweenEnclosingStartsOrAppends) {
    TSubsongSeeks list = ListOf({u"0", u"10000"});
    EXPECT_EQ(list.Add(GetParam().seek, u"new", u"artist", u"album"), GetParam().index);
    EXPECT_EQ(list.Seeks.Items(), GetParam().seeks);
    EXPECT_EQ(list.Titles.Strings(GetParam().index), u"new");
    EXPECT_EQ(list.Artists.Strings(GetParam().index), u"artist");
    EXPECT_EQ(list.AlbumTitles.Strings(GetParam().index), u"album");
    EXPECT_EQ(list.Titles.Count(), 3);
}

// Both comparisons are strict, so a start equal to a neighbour has no enclosing pair and is
// appended: 10000 in 0, 10000 goes to index 2, not 1. The same fallback takes -5, which leaves the
// list unordered.
INSTANTIATE_TEST_SUITE_P(
    Starts, InsertionRule,
    ::testing::Values(InsertCase{"Between", u"5000", 1, {u"0", u"5000", u"10000"}},
                      InsertCase{"AfterTheLast", u"20000", 2, {u"0", u"10000", u"20000"}},
                      InsertCase{"EqualGoesToTheEnd", u"10000", 2, {u"0", u"10000", u"10000"}},
                      InsertCase{"EqualToTheFirstGoesToTheEnd", u"0", 2, {u"0", u"10000", u"0"}},
                      InsertCase{"BelowTheFirstGoesToTheEnd", u"-5", 2, {u"0", u"10000", u"-5"}}),
    [](const auto& info) { return info.param.name; });

TEST(SubsongSeeks, LastEnclosingPairWinsInAnUnorderedList) {
    // Starts 0, 100, 50, 200: only the pair 50, 200 encloses 150; 20 is enclosed by 0, 100.
    TSubsongSeeks list = ListOf({u"0", u"100"});
    // Written straight to Seeks, since Add would place 50 between 0 and 100.
    list.Seeks.Add(u"50");
    list.Seeks.Add(u"200");
    EXPECT_EQ(list.Add(u"150", u"", u"", u""), 3);
    // The list is now 0, 100, 50, 150, 200; only its first pair encloses 20, hence index 1.
    EXPECT_EQ(list.Add(u"20", u"", u"", u""), 1);
}

// The insertion rule stated plainly: the last pair of neighbours with the start strictly between
// them takes it; -1 when the start or any start of the list is no integer.
int32_t PlainRule(const std::vector<std::u16string>& seeks, const std::u16string& seek) {
    int64_t start = 0;
    if (!quavex::toolkit::ParseDecimal(seek, start)) return -1;
    // Every start is parsed before a place is chosen, so one bad entry gives -1 even if an earlier
    // pair would already fit.
    std::vector<int64_t> values;
    for (const auto& s : seeks) {
        int64_t v = 0;
        if (!quavex::toolkit::ParseDecimal(s, v)) return -1;
        values.push_back(v);
    }
    // Without an enclosing pair the start is appended; for an empty list that is index 0.
    auto pos = static_cast<int32_t>(values.size());
    // There is no break, so a later pair overwrites an earlier one. Writing i + 1 < size() rather
    // than i < size() - 1 keeps the unsigned bound from wrapping on an empty list.
    for (size_t i = 0; i + 1 < values.size(); ++i)
        if (values[i] < start && start < values[i + 1]) pos = static_cast<int32_t>(i + 1);
    return pos;
}

TEST(SubsongSeeks, AddFollowsTheRuleWhateverChangedTheListBefore) {
    // Adds in order, at random, equal and lower starts, mixed with changes made to Seeks from
    // outside (put, append, assign, remove, clear, an entry that is no number), each checked
    // against the rule applied to the whole list.
    std::mt19937 random(11);
    for (int run = 0; run < 40; ++run) {
        TSubsongSeeks list;
        int64_t next = 0;
        for (int step = 0; step < 120; ++step) {
            const int what = static_cast<int>(random() % 20);
            const auto count = static_cast<uint32_t>(list.Count());
            // The count test also protects the modulo from a zero divisor. When such a guard
            // fails, the step falls through to the Add at the end.
            if (what == 0 && count > 0) {
                list.Seeks.Put(static_cast<int32_t>(random() % count), quavex::toolkit::Utf8ToUnicode(std::to_string(random() % 5000)));
            } else if (what == 1) {
                list.Seeks.Add(quavex::toolkit::Utf8ToUnicode(std::to_string(random() % 5000)));
            } else if (what == 2 && count > 0) {
                // The result is ignored because appending to Seeks alone leaves the other lists
                // shorter, and Remove then answers false.
                list.Remove(static_cast<int32_t>(random() % count));
            } else if (what == 3 && random() % 4 == 0) {
                list.Clear();
                next = 0;
            } else if (what == 4 && random() % 3 == 0 && count > 0) {
                list.Seeks.Put(static_cast<int32_t>(random() % count), u"x");
            } else if (what == 5) {
                // The contents stay the same but arrive by assignment; the next Add must still
                // follow the rule.
                TStringList copy = list.Seeks;
                list.Seeks = std::move(copy);
            } else {
                // Below 12 the start grows by 1 to 50 over the previous one of this kind; from 12
                // on it is anywhere in 0 to 4999, often lower or equal.
                const std::u16string seek =
                    quavex::toolkit::Utf8ToUnicode(std::to_string(what < 12 ? next += 1 + random() % 50 : random() % 5000));
                const std::vector<std::u16string> before = list.Seeks.Items();
                const int32_t expected = PlainRule(before, seek);
                // The new start is always digits here, so -1 can only come from an entry set to
                // "x".
                if (expected < 0) {
                    EXPECT_THROW(list.Add(seek, u"", u"", u""), EConvertError);
                    EXPECT_EQ(list.Seeks.Items(), before);
                    // Give the entry that is no number a value again.
                    for (int32_t i = 0; i < list.Count(); ++i)
                        if (list.Seeks.Strings(i) == u"x") list.Seeks.Put(i, u"7");
                } else {
                    // ASSERT ends the test at the first mismatch, as later steps build on this
                    // list.
                    ASSERT_EQ(list.Add(seek, u"", u"", u""), expected) << "run " << run << " step " << step;
                    std::vector<std::u16string> after = before;
                    after.insert(after.begin() + expected, seek);
                    ASSERT_EQ(list.Seeks.Items(), after);
                }
            }
        }
    }
}

TEST(SubsongSeeks, AddRefusesAStartThatIsNoIntegerAndKeepsTheList) {
    // The last value has 20 digits and exceeds the 64-bit range, so overflow is refused like
    // malformed text.
    for (const std::u16string bad : {u"", u"12a", u"1.5", u" 5", u"-", u"99999999999999999999"}) {
        TSubsongSeeks list = ListOf({u"0", u"10000"});
        EXPECT_THROW(list.Add(bad, u"", u"", u""), EConvertError) << quavex::toolkit::UnicodeToUtf8(bad);
        EXPECT_EQ(list.Count(), 2);
        EXPECT_EQ(list.Titles.Count(), 2);
    }
    TSubsongSeeks empty;
    // With no neighbours to compare, the start must still be parsed.
    EXPECT_THROW(empty.Add(u"abc", u"", u"", u""), EConvertError);
    EXPECT_EQ(empty.Count(), 0);
}

TEST(SubsongSeeks, AddPadsShorterListsSoTheyStayParallel) {
    TSubsongSeeks list;
    list.Seeks = {u"0", u"1000", u"3000"};
    list.Titles = {u"a", u"b", u"c"};
    list.Artists = {u"x"};
    // 2000 lies between 1000 and 3000, so index 2. Shorter lists are filled with empty strings
    // only up to that index: AlbumTitles ends with 3 entries while Seeks has 4.
    EXPECT_EQ(list.Add(u"2000", u"new", u"who", u"album"), 2);
    EXPECT_EQ(list.AlbumTitles.Items(), (std::vector<std::u16string>{u"", u"", u"album"}));
    EXPECT_EQ(list.Artists.Items(), (std::vector<std::u16string>{u"x", u"", u"who"}));
    EXPECT_EQ(list.Titles.Items(), (std::vector<std::u16string>{u"a", u"b", u"new", u"c"}));
}

TEST(SubsongSeeks, RemoveReportsAShortListButDeletesFromTheOthers) {
    TSubsongSeeks list = ListOf({u"0", u"1000", u"2000"});
    list.AlbumTitles = {u"only"};
    // AlbumTitles has no index 2, which makes the result false, yet the other three lists still
    // lose their entry.
    EXPECT_FALSE(list.Remove(2));
    EXPECT_EQ(list.Seeks.Items(), (std::vector<std::u16string>{u"0", u"1000"}));
    EXPECT_EQ(list.Titles.Count(), 2);
    EXPECT_EQ(list.Artists.Count(), 2);
    EXPECT_EQ(list.AlbumTitles.Count(), 1);
    EXPECT_TRUE(list.Remove(0));
    EXPECT_EQ(list.Seeks.Items(), std::vector<std::u16string>{u"1000"});
    EXPECT_FALSE(list.Remove(-1));
    EXPECT_FALSE(list.Remove(5));
}

TEST(SubsongSeeks, FindComparesTextIgnoringCase) {
    TSubsongSeeks list;
    list.Seeks = {u"0", u"Ab", u"1000"};
    EXPECT_EQ(list.Find(u"1000"), 2);
    EXPECT_EQ(list.Find(u"aB"), 1);
    // Equal as a number but not as text, so not found.
    EXPECT_EQ(list.Find(u"01000"), -1);
}

TEST(SubsongSeeks, ClearEmptiesEverything) {
    TSubsongSeeks list = ListOf({u"0"});
    list.AlbumTitle = u"album";
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(list.Titles.Empty() && list.Artists.Empty() && list.AlbumTitles.Empty() && list.AlbumTitle.empty());
}

TEST(SubsongSeeks, AppendMovesStartsByTheTargetLength) {
    TSubsongSeeks target = ListOf({u"0", u"60000"});
    TSubsongSeeks source;
    source.Seeks = {u"0", u"x", u"30000"};
    source.Titles = {u"one", u"two", u"three"};
    source.Artists = {u"A"};
    // The length exceeds the signed 32-bit range, so the sums need a wider type. A source start
    // that is no number counts as 0: "x" becomes 4000000000, and 30000 becomes 4000030000.
    ASSERT_TRUE(target.Append(source, 4000000000u));
    EXPECT_EQ(target.Seeks.Items(),
              (std::vector<std::u16string>{u"0", u"60000", u"4000000000", u"4000000000", u"4000030000"}));
    EXPECT_EQ(target.Titles.Strings(4), u"three");
    EXPECT_EQ(target.Artists.Strings(2), u"A");
    EXPECT_EQ(target.Artists.Strings(4), u"");
}

TEST(SubsongSeeks, AppendToItselfTakesTheEntriesItHad) {
    TSubsongSeeks list = ListOf({u"0", u"1000"});
    // Entries added during the call must not be read again as source: 0 and 1000 yield 2000 and
    // 3000, then it stops.
    ASSERT_TRUE(list.Append(list, 2000));
    EXPECT_EQ(list.Seeks.Items(), (std::vector<std::u16string>{u"0", u"1000", u"2000", u"3000"}));
}

TEST(SubsongSeeks, AppendReportsAnErrorAsFalse) {
    TSubsongSeeks target;
    target.Seeks = {u"0", u"bad"};
    // Unlike in the source, a start in the target that is no number is an error, and it comes back
    // as false, not as an exception.
    EXPECT_FALSE(target.Append(ListOf({u"0"}), 5));
}
