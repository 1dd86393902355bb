// SPDX-License-Identifier: LGPL-2.1-or-later
// Mix-tags: XML-like track lists that another program keeps in a user text frame, announced by
// "#Helium2 MixTag" on the second line of the text.
#include <array>
#include <bitset>
#include <cstdint>
#include <string_view>
#include <vector>

#include "Subsongs.h"
#include "TagStrings.h"
#include "TextHelpers.h"

namespace quavex {

namespace {

using Lines = std::vector<std::u16string_view>;

// The lines of text split as TStringList::SetText splits them (at CR LF, CR or LF; a final line
// break adds no empty line), as views into text: a mix-tag of thousands of tracks is read
// without a string for each of its lines.
Lines SplitLines(std::u16string_view text) {
    Lines lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size();) {
        const char16_t c = text[i];
        if (c != u'\r' && c != u'\n') {
            ++i;
            continue;
        }
        lines.push_back(text.substr(start, i - start));
        i += (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ? 2 : 1;
        start = i;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// The lines of one mix-tag text and the line cursor that the element lookups share.
class MixTagReader {
public:
    explicit MixTagReader(const Lines& lines) : lines_(lines) {}

    bool AtEnd() const { return cursor_ >= Count(); }
    std::u16string_view Line() const { return Trim(lines_[static_cast<size_t>(cursor_)]); }
    void Next() { ++cursor_; }
    void MoveTo(int32_t line) { cursor_ = line; }

    // The value of the element with the tags open and close, looked for from the cursor on: the
    // text between its opening tag at the start of a (trimmed) line and the first closing tag
    // after it. An empty value
    // counts as missing; the search stops after the line that closes the track.
    std::u16string Value(std::u16string_view open, std::u16string_view close) {
        std::u16string value;
        while (!AtEnd()) {
            const std::u16string_view line = Line();
            if (line.starts_with(open)) {
                const size_t end = line.find(close, open.size());
                if (end != std::u16string_view::npos) value = line.substr(open.size(), end - open.size());
            }
            Next();
            if (!value.empty() || line.starts_with(u"</Track>")) break;
        }
        return value;
    }

    // Moves to the line that closes the current track, or to the last line. When the track's
    // closing line was passed already (an element was missing from it), steps back onto it, so
    // that the next track is not taken for this one's end.
    void SkipToTrackEnd() {
        if (cursor_ > 0 && cursor_ <= Count() && Trim(lines_[static_cast<size_t>(cursor_ - 1)]).starts_with(u"</Track>")) {
            --cursor_;
            return;
        }
        while (cursor_ < Count() - 1 && !Line().starts_with(u"</Track>")) Next();
    }

private:
    int32_t Count() const { return static_cast<int32_t>(lines_.size()); }

    const Lines& lines_;
    int32_t cursor_ = 0;
};

constexpr int64_t kMaxSeconds = INT32_MAX / 1000;

void ReadTracks(const Lines& lines, TSubsongSeeks& Subsongs) {
    Subsongs.Seeks.Clear();
    Subsongs.Titles.Clear();
    Subsongs.Artists.Clear();
    Subsongs.AlbumTitles.Clear();
    int64_t total = 0;  // milliseconds
    MixTagReader reader(lines);
    reader.MoveTo(3);
    while (!reader.AtEnd()) {
        if (reader.Line().starts_with(u"<Track>")) {
            const std::u16string artist = DecodeHTMLEntities(reader.Value(u"<Artist>", u"</Artist>"));
            const std::u16string title = DecodeHTMLEntities(reader.Value(u"<Title>", u"</Title>"));
            // Whole seconds; a missing value, or one whose milliseconds do not fit in 32 bits,
            // counts as one millisecond.
            int64_t length = 1;
            try {
                const int64_t seconds = StrToInt(reader.Value(u"<SongLength>", u"</SongLength>"));
                if (seconds >= -kMaxSeconds && seconds <= kMaxSeconds) length = seconds * 1000;
            } catch (const EConvertError&) {
            }
            total += length;
            const std::u16string start = Subsongs.Count() == 0 ? u"0" : quavex::toolkit::Utf8ToUnicode(std::to_string(total - length));
            Subsongs.Add(start, title, artist, u"");
            reader.SkipToTrackEnd();
        }
        reader.Next();
    }
}

}  // namespace

bool StreamLoadSubtracks(const std::u16string& /*FileName*/, TID3v2Tag& Tag, TSubsongSeeks& Subsongs) {
    bool found = false;
    if (Tag.FrameExists("TXXX") < 0) return false;
    for (int32_t i = 0; i < Tag.FrameCount(); ++i) {
        const std::u16string text = Tag.GetUnicodeText(i);
        const Lines lines = SplitLines(text);
        if (lines.size() < 2 || lines[1] != MIXTAG_SIGNATURE) continue;
        ReadTracks(lines, Subsongs);
        found = true;
    }
    return found;
}

std::u16string DecodeHTMLEntities(std::u16string S) {
    struct Entity {
        std::u16string_view reference;
        char16_t character;
    };
    // Applied in this order, each to the whole text: "&amp;" first, so that a reference whose
    // ampersand was escaped once more is decoded as well.
    static constexpr std::array<Entity, 78> kEntities{{
        {u"&amp;", u'&'},        {u"&#32;", u' '},        {u"&lt;", u'<'},         {u"&gt;", u'>'},
        {u"&quot;", u'"'},       {u"&nbsp;", u' '},       {u"&#162;", u'\u00A2'},  {u"&#163;", u'\u00A3'},
        {u"&#166;", u'|'},       {u"&#167;", u'\u00A7'},  {u"&copy;", u'\u00A9'},  {u"&#171;", u'\u00AB'},
        {u"&#187;", u'\u00BB'},  {u"&reg;", u'\u00AE'},   {u"&#177;", u'\u00B1'},  {u"&#180;", u'\u00B4'},
        {u"&#181;", u'\u00B5'},  {u"&#164;", u'\u00A4'},  {u"&#165;", u'\u00A5'},  {u"&#182;", u'\u00B6'},
        {u"&#183;", u'\u00B7'},  {u"&#189;", u'\u00BD'},  {u"&Aacute;", u'\u00C1'}, {u"&Atilde;", u'\u00C3'},
        {u"&Auml;", u'\u00C4'},  {u"&AElig;", u'\u00C6'}, {u"&Ccedil;", u'\u00C7'}, {u"&Eacute;", u'\u00C9'},
        {u"&Ecirc;", u'\u00CA'}, {u"&Euml;", u'\u00CB'},  {u"&Iacute;", u'\u00CD'}, {u"&Icirc;", u'\u00CE'},
        {u"&ETH;", u'\u00D0'},   {u"&Ntilde;", u'\u00D1'}, {u"&Ograve;", u'\u00D2'}, {u"&Oacute;", u'\u00D3'},
        {u"&Ocirc;", u'\u00D4'}, {u"&Otilde;", u'\u00D5'}, {u"&Ouml;", u'\u00D6'},  {u"&#215;", u'\u00D7'},
        {u"&Oslash;", u'\u00D8'}, {u"&Ugrave;", u'\u00D9'}, {u"&Uacute;", u'\u00DA'}, {u"&Ucirc;", u'\u00DB'},
        {u"&Uuml;", u'\u00DC'},  {u"&Yacute;", u'\u00DD'}, {u"&szlig;", u'\u00DF'},  {u"&aacute;", u'\u00E1'},
        {u"&acirc;", u'\u00E2'}, {u"&atilde;", u'\u00E3'}, {u"&auml;", u'\u00E4'},   {u"&aring;", u'\u00E5'},
        {u"&aelig;", u'\u00E6'}, {u"&ccedil;", u'\u00E7'}, {u"&egrave;", u'\u00E8'}, {u"&eacute;", u'\u00E9'},
        {u"&ecirc;", u'\u00EA'}, {u"&euml;", u'\u00EB'},  {u"&igrave;", u'\u00EC'}, {u"&iacute;", u'\u00ED'},
        {u"&icirc;", u'\u00EE'}, {u"&iuml;", u'\u00EF'},  {u"&eth;", u'\u00F0'},    {u"&ntilde;", u'\u00F1'},
        {u"&ograve;", u'\u00F2'}, {u"&oacute;", u'\u00F3'}, {u"&ocirc;", u'\u00F4'}, {u"&otilde;", u'\u00F5'},
        {u"&ouml;", u'\u00F6'},  {u"&#247;", u'\u00F7'},  {u"&oslash;", u'\u00F8'}, {u"&ugrave;", u'\u00F9'},
        {u"&uacute;", u'\u00FA'}, {u"&ucirc;", u'\u00FB'}, {u"&uuml;", u'\u00FC'},   {u"&yacute;", u'\u00FD'},
        {u"&thorn;", u'\u00FE'}, {u"&yuml;", u'\u00FF'},
    }};
    // The characters that follow an ampersand in S: an entity whose second character is not
    // among them cannot occur, so most texts are searched for a few entities or none.
    const auto followers = [&S] {
        std::bitset<128> set;
        for (size_t at = S.find(u'&'); at != std::u16string::npos && at + 1 < S.size(); at = S.find(u'&', at + 1))
            if (S[at + 1] < 128) set.set(S[at + 1]);
        return set;
    };
    std::bitset<128> next = followers();
    for (const Entity& e : kEntities) {
        if (next.none()) break;
        if (!next.test(e.reference[1]) || S.find(e.reference) == std::u16string::npos) continue;
        std::u16string out;
        out.reserve(S.size());
        size_t from = 0;
        for (size_t at = S.find(e.reference); at != std::u16string::npos; at = S.find(e.reference, from)) {
            out.append(S, from, at - from);
            out.push_back(e.character);
            from = at + e.reference.size();
        }
        out.append(S, from);
        S = std::move(out);
        next = followers();
    }
    return S;
}

}  // namespace quavex
