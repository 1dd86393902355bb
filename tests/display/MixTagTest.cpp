// SPDX-License-Identifier: LGPL-2.1-or-later
#include <gtest/gtest.h>

#include "Subsongs.h"

using namespace quavex;
using tagwell::TID3v2Tag;

namespace {

// Checks how subsongs are read from a mix-tag text held in ID3v2 frames, and how HTML references
// in such texts are decoded. MixTag turns a list of Track values into the tagged text, and Read
// stores that text in a fresh tag, runs StreamLoadSubtracks on it and hands back the list. The
// tests then compare starts, titles and artists by index. Texts that MixTag cannot produce, such
// as a misplaced signature or an unclosed track, are written out by hand. The Entities cases call
// DecodeHTMLEntities directly.
struct Track {
    std::u16string artist, title, length;
};

// A mix-tag text as the other program lays it out: a line before the signature, one after it,
// then the tracks with indented elements.
std::u16string MixTag(const std::vector<Track>& tracks, std::u16string_view lineEnd = u"\r\n") {
    // These first line ends stay CR LF whatever lineEnd is, so a test's choice of line end applies
    // only from the <MixTag> line on.
    std::u16string text = u"Helium\r\n#Helium2 MixTag\r\n<MixTag>";
    // The line end goes before the text, so the result ends with </MixTag> and no line end after
    // it.
    auto line = [&](std::u16string_view s) { text += std::u16string(lineEnd) + std::u16string(s); };
    for (const Track& t : tracks) {
        line(u"  <Track>");
        // An empty field leaves its whole element out rather than writing an empty one; the tests
        // of missing elements depend on this.
        if (!t.artist.empty()) line(u"    <Artist>" + t.artist + u"</Artist>");
        if (!t.title.empty()) line(u"    <Title>" + t.title + u"</Title>");
        if (!t.length.empty()) line(u"    <SongLength>" + t.length + u"</SongLength>");
        line(u"  </Track>");
    }
    line(u"</MixTag>");
    return text;
}

// The list comes back even when the load fails; pass found to tell a failure from a mix tag
// without tracks.
TSubsongSeeks Read(const std::u16string& text, bool* found = nullptr) {
    TID3v2Tag tag;
    tag.SetUnicodeText("TIT2", u"Mix");
    tag.SetUnicodeText("TXXX", text);
    TSubsongSeeks list;
    const bool ok = StreamLoadSubtracks(u"", tag, list);
    if (found) *found = ok;
    return list;
}

}  // namespace

TEST(MixTag, StartsAreTheSumsOfTheLengthsBefore) {
    bool found = false;
    const TSubsongSeeks list = Read(MixTag({{u"A", u"One", u"180"}, {u"B", u"Two", u"200"}, {u"C", u"Three", u"240"}}),
                                    &found);
    ASSERT_TRUE(found);
    // Lengths are in seconds and starts in milliseconds: 180 gives 180000, and 200 more gives
    // 380000. The last length, 240, shows up in no start.
    EXPECT_EQ(list.Seeks.Items(), (std::vector<std::u16string>{u"0", u"180000", u"380000"}));
    EXPECT_EQ(list.Titles.Items(), (std::vector<std::u16string>{u"One", u"Two", u"Three"}));
    EXPECT_EQ(list.Artists.Items(), (std::vector<std::u16string>{u"A", u"B", u"C"}));
    EXPECT_EQ(list.AlbumTitles.Items(), (std::vector<std::u16string>{u"", u"", u""}));
}

TEST(MixTag, MissingOrBadLengthCountsOneMillisecondAndTheNextTrackIsStillRead) {
    const TSubsongSeeks list = Read(
        MixTag({{u"A", u"One", u"180"}, {u"B", u"Two", u""}, {u"C", u"Three", u"x1"}, {u"D", u"Four", u"10"}}, u"\n"));
    // Two has no length and Three an unreadable one, so each adds 1 to the 180000 of One: 180001,
    // then 180002. Unlike a missing artist, a missing length does not swallow the track after it.
    EXPECT_EQ(list.Seeks.Items(), (std::vector<std::u16string>{u"0", u"180000", u"180001", u"180002"}));
    EXPECT_EQ(list.Titles.Items(), (std::vector<std::u16string>{u"One", u"Two", u"Three", u"Four"}));
}

TEST(MixTag, LinesEndAtCrLfCrOrLf) {
    const std::vector<Track> tracks{{u"A", u"One", u"180"}, {u"B", u"Two", u"200"}};
    const std::vector<std::u16string> seeks{u"0", u"180000"}, titles{u"One", u"Two"};
    // LF CR is two line ends: an empty line between the elements.
    for (const std::u16string_view end : {u"\r", u"\n", u"\r\n", u"\n\r"}) {
        const TSubsongSeeks list = Read(MixTag(tracks, end));
        EXPECT_EQ(list.Seeks.Items(), seeks);
        EXPECT_EQ(list.Titles.Items(), titles);
    }
    std::u16string text = MixTag(tracks);
    // Eight characters, the first line with its CR LF, give way to seven, which leaves the CR at
    // index 6 for the next replacement.
    text.replace(0, 8, u"Helium\r");  // the signature after a lone CR
    EXPECT_EQ(Read(text).Titles.Items(), titles);
    text.replace(6, 1, u"\r\n\n");  // an empty second line: no signature there
    // Starts as true so that the false below must come from the load.
    bool found = true;
    EXPECT_EQ(Read(text, &found).Count(), 0);
    EXPECT_FALSE(found);
}

TEST(MixTag, MissingArtistIsLookedForInTheFollowingTrack) {
    // The element lookups share one line cursor: with no artist in the first track, its title
    // and length come from the second one, and the two tracks make one subsong.
    const TSubsongSeeks list = Read(MixTag({{u"", u"One", u"100"}, {u"B", u"Two", u"200"}, {u"C", u"Three", u"5"}}));
    EXPECT_EQ(list.Artists.Items(), (std::vector<std::u16string>{u"", u"C"}));
    EXPECT_EQ(list.Titles.Items(), (std::vector<std::u16string>{u"Two", u"Three"}));
    // The start of Three is the 200 of the second track alone; the 100 of the first was passed
    // over along with its title.
    EXPECT_EQ(list.Seeks.Items(), (std::vector<std::u16string>{u"0", u"200000"}));
}

TEST(MixTag, TitlesAndArtistsAreDecoded) {
    const TSubsongSeeks list = Read(MixTag({{u"Sigur R&oacute;s", u"Rock &amp; Roll", u"1"}}));
    EXPECT_EQ(list.Titles.Strings(0), u"Rock & Roll");
    EXPECT_EQ(list.Artists.Strings(0), u"Sigur R\u00f3s");
}

TEST(MixTag, OnlyTheSignatureOnTheSecondLineCounts) {
    bool found = true;
    // The track itself is complete, so only the place of the signature can make this fail.
    Read(u"#Helium2 MixTag\r\nx\r\n\r\n<Track>\r\n<SongLength>5</SongLength>\r\n</Track>", &found);
    EXPECT_FALSE(found);
    // The signature is compared with regard to case.
    Read(u"x\r\n#helium2 mixtag\r\n", &found);
    EXPECT_FALSE(found);
    // A signature that ends the text without a line end is enough for success, so true does not
    // promise any subsongs.
    const TSubsongSeeks empty = Read(u"x\r\n#Helium2 MixTag", &found);
    EXPECT_TRUE(found);
    EXPECT_EQ(empty.Count(), 0);
}

TEST(MixTag, NeedsAUserTextFrameButReadsAnyFrameAndTheLastMixTagWins) {
    TID3v2Tag tag;
    tag.SetUnicodeText("TIT2", MixTag({{u"A", u"One", u"1"}}));
    TSubsongSeeks list;
    EXPECT_FALSE(StreamLoadSubtracks(u"", tag, list));
    tag.AddFrame("TXXX");
    // Frame 0 is TIT2 and frame 1 the TXXX just added. Its plain text shows that the user text
    // frame only has to exist; the mix tag may sit elsewhere.
    tag.SetUnicodeText(1, u"plain user text");
    tag.SetUnicodeText(tag.AddFrame("COMM"), MixTag({{u"B", u"Two", u"2"}, {u"C", u"Three", u"3"}}));
    ASSERT_TRUE(StreamLoadSubtracks(u"", tag, list));
    // One, from the mix tag in TIT2, is absent: the later COMM text replaces it instead of adding
    // to it.
    EXPECT_EQ(list.Titles.Items(), (std::vector<std::u16string>{u"Two", u"Three"}));
}

TEST(MixTag, UnclosedTrackEndsAtTheLastLine) {
    const TSubsongSeeks list =
        Read(u"x\r\n#Helium2 MixTag\r\n\r\n<Track>\r\n<Artist>A</Artist>\r\n<Title>T\r\n<SongLength>9</SongLength>");
    // The track counts although </Track> never comes before the text ends.
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Titles.Strings(0), u"");  // no closing tag on its line: empty, so the search went on
}

struct EntityCase {
    const char* name;
    std::u16string in, out;
    // Lets GoogleTest print a failing case by its name instead of dumping the bytes of the struct.
    friend void PrintTo(const EntityCase& c, std::ostream* os) { *os << c.name; }
};

class Entities : public ::testing::TestWithParam<EntityCase> {};

// References are replaced one kind after another, with &amp; ahead of &lt;. So &amp;lt; first
// becomes &lt; and then <, while &amp;amp;lt; stops at &amp;lt; because the turn of &amp; is over.
TEST_P(Entities, DecodeInTheirOrder) { EXPECT_EQ(DecodeHTMLEntities(GetParam().in), GetParam().out); }

// The case names become part of the test names, so they must be unique and hold only letters,
// digits or underscores. References outside the table stay as written, and names are matched by
// case: &eacute; is decoded, &EACUTE; and &#233; are not.
INSTANTIATE_TEST_SUITE_P(
    References, Entities,
    ::testing::Values(
        EntityCase{"Ampersand", u"Rock &amp; Roll", u"Rock & Roll"},
        EntityCase{"Accents", u"&eacute;t&eacute;", u"\u00e9t\u00e9"},
        EntityCase{"EscapedTwiceLessThan", u"a &amp;lt; b", u"a < b"},
        EntityCase{"EscapedTwiceAccent", u"&amp;eacute;", u"\u00e9"},
        EntityCase{"BrokenBarIsVerticalLine", u"&#166;", u"|"},
        EntityCase{"NonBreakingSpaceIsBlank", u"a&nbsp;b&#32;c", u"a b c"},
        EntityCase{"Symbols", u"&copy;&reg;&#171;&#187;&#215;&#247;&#189;", u"\u00a9\u00ae\u00ab\u00bb\u00d7\u00f7\u00bd"},
        EntityCase{"Capitals", u"&AElig;&ETH;&Oslash;&Yacute;&szlig;", u"\u00c6\u00d0\u00d8\u00dd\u00df"},
        EntityCase{"LastOfTheTable", u"&thorn;&yuml;", u"\u00fe\u00ff"},
        EntityCase{"NotInTheTable", u"&Agrave;&#39;&apos;&#233;&EACUTE;", u"&Agrave;&#39;&apos;&#233;&EACUTE;"},
        EntityCase{"Repeated", u"&lt;&lt;&gt;&quot;", u"<<>\""},
        // An ampersand that a reference gives does not start one of those already applied.
        EntityCase{"AmpersandEscapedThrice", u"&amp;amp;lt;", u"&amp;lt;"},
        EntityCase{"GivenAmpersandBeforeALaterReference", u"&amp;&#32;x", u"& x"},
        EntityCase{"AmpersandsWithoutReferences", u"a & b &\u00e9&", u"a & b &\u00e9&"}),
    [](const auto& info) { return info.param.name; });
