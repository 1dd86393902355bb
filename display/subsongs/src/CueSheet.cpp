// SPDX-License-Identifier: LGPL-2.1-or-later
// Cue sheets beside the audio file: finding them, reading their tracks by fixed columns, cue
// times and writing a cue sheet for a subsong list.
#include <algorithm>
#include <filesystem>
#include <vector>
#include <sys/stat.h>

#include "Subsongs.h"
#include "TagStrings.h"
#include "TextHelpers.h"

namespace quavex {

namespace {

// Cue sheets are small; anything larger than this is not one.
constexpr int64_t kMaxCueSheetBytes = 16 << 20;

// The position of the extension's dot in FileName (after the last folder separator), or npos.
size_t ExtensionDot(const std::u16string& FileName) {
    // Both searches run from the end, so the last dot and the last slash decide: "a.b.mp3" gives
    // the dot before "mp3".
    const size_t dot = FileName.find_last_of(u'.');
    const size_t slash = FileName.find_last_of(u'/');
    // A dot ahead of the last slash belongs to a folder name: "/music.d/track" has no extension,
    // so npos comes back.
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)) return std::u16string::npos;
    return dot;
}

// True only for a regular file. A folder that happens to carry the name of a cue sheet is refused.
bool FileExists(const std::u16string& FileName) {
    struct stat st {};
    return ::stat(quavex::toolkit::FileSystemName(FileName).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Pads with zeros on the left but does not cut: with width 2, 7 becomes "07" and 123 stays "123".
std::u16string Digits(uint64_t value, size_t width) {
    std::u16string text = quavex::toolkit::Utf8ToUnicode(std::to_string(value));
    if (text.size() < width) text.insert(0, width - text.size(), u'0');
    return text;
}

// Digits only, between 1 and maxDigits of them (0 for any number).
uint64_t TimeField(std::u16string_view field, size_t maxDigits, std::u16string_view time) {
    // The test for digits comes before StrToInt, so a sign, a blank or an empty field is refused
    // here.
    const bool digits = !field.empty() && std::all_of(field.begin(), field.end(), [](char16_t c) {
        return c >= u'0' && c <= u'9';
    });
    // Nine digits is the limit even where maxDigits is 0. It keeps the caller's product in 64
    // bits: 999999999 minutes are about 6 * 10^13 milliseconds.
    if (!digits || (maxDigits && field.size() > maxDigits) || field.size() > 9)
        throw EConvertError("'" + quavex::toolkit::UnicodeToUtf8(time) + "' is not a cue time");
    return static_cast<uint64_t>(StrToInt(field));
}

std::u16string Quoted(std::u16string_view text) { return u"\"" + std::u16string(text) + u"\""; }

}  // namespace

std::u16string CueFileName(const std::u16string& FileName) {
    const size_t dot = ExtensionDot(FileName);
    return (dot == std::u16string::npos ? FileName : FileName.substr(0, dot)) + u".CUE";
}

std::optional<std::u16string> FindCueSheet(const std::u16string& FileName) {
    const std::u16string preferred = CueFileName(FileName);
    if (FileExists(preferred)) return preferred;
    // Drops the three letters and keeps the dot, so "mix.CUE" leaves "mix." and a new extension
    // can be appended directly.
    const std::u16string stem = preferred.substr(0, preferred.size() - 3);  // up to the dot
    if (FileExists(stem + u"cue")) return stem + u"cue";
    // Any other spelling of the extension: look through the folder.
    const size_t slash = stem.find_last_of(u'/');
    // A bare file name is looked up in the current folder. This "." has no slash after it, so it
    // serves for the scan but not as a prefix for an entry.
    const std::u16string folder = slash == std::u16string::npos ? u"." : stem.substr(0, slash + 1);
    const std::u16string name = slash == std::u16string::npos ? stem : stem.substr(slash + 1);
    std::vector<std::u16string> found;
    std::error_code error;
    // The error_code forms are used so that a folder that cannot be opened or read ends the loop
    // instead of raising; the result is then built from what was found so far.
    for (std::filesystem::directory_iterator it(quavex::toolkit::FileSystemName(folder), error), end; !error && it != end;
         it.increment(error)) {
        const std::u16string entry = quavex::toolkit::Utf8ToUnicode(it->path().filename().string());
        // The name must match exactly and only the extension ignores case: for "mix.mp3",
        // "mix.Cue" is accepted and "Mix.Cue" is not. The length test rules out longer names such
        // as "mix.cue.bak".
        if (entry.size() == name.size() + 3 && entry.starts_with(name) && SameText(entry.substr(name.size()), u"cue"))
            found.push_back(entry);
    }
    // Folder iteration has no defined order; sorting makes the choice between "mix.CUe" and
    // "mix.Cue" repeatable.
    std::sort(found.begin(), found.end());
    for (const std::u16string& entry : found) {
        const std::u16string path = slash == std::u16string::npos ? entry : folder + entry;
        if (FileExists(path)) return path;
    }
    return std::nullopt;
}

int64_t CueTimeToMilliseconds(std::u16string_view Time) {
    const std::u16string_view time = Trim(Time);
    const size_t first = time.find(u':');
    const size_t second = first == std::u16string_view::npos ? first : time.find(u':', first + 1);
    if (second == std::u16string_view::npos) throw EConvertError("'" + quavex::toolkit::UnicodeToUtf8(Time) + "' is not a cue time");
    // 0 lifts the two-digit limit for minutes, since a long recording can pass 99 of them.
    const uint64_t minutes = TimeField(time.substr(0, first), 0, Time);
    const uint64_t seconds = TimeField(time.substr(first + 1, second - first - 1), 2, Time);
    // Takes all that follows the second colon, so a third colon lands in this field and is refused
    // as no digit.
    const uint64_t frames = TimeField(time.substr(second + 1), 2, Time);
    // Frames are multiplied before the division to keep the milliseconds: "01:02:37" is 60000 +
    // 2000 + 37000 / 75 = 62493.
    return static_cast<int64_t>(minutes * 60000 + seconds * 1000 + frames * 1000 / 75);
}

std::u16string MillisecondsToCueTime(uint32_t Milliseconds) {
    const uint32_t seconds = Milliseconds / 1000;
    const uint32_t hours = seconds / 3600;
    const uint32_t minutes = (seconds - hours * 3600) / 60;
    const uint32_t ss = seconds - hours * 3600 - minutes * 60;
    // The divisor lies just under 1000 / 75, so a whole frame count is not rounded down by one: 40
    // ms gives 3. The largest remainder, 999, gives 74.
    const auto frames = static_cast<uint32_t>((Milliseconds % 1000) / 13.333);
    // Hours are folded back into the minutes, as a cue time has no hour field: 3725500 ms becomes
    // "62:05:37".
    return Digits(minutes + uint64_t{hours} * 60, 2) + u":" + Digits(ss, 2) + u":" + Digits(frames, 2).substr(0, 2);
}

std::u16string ReadCueSheet(const TStringList& Lines, TStringList& Titles, TStringList& Artists,
                            TStringList& Seeks, TStringList& Albums) {
    // Raised before the lists are cleared, so an empty sheet leaves them untouched. Errors raised
    // further down leave them partly filled.
    if (Lines.Empty()) throw quavex::toolkit::EStringListError("the cue sheet has no lines");
    std::u16string album;
    for (const std::u16string& line : Lines) {
        // Columns count from 1. Only an unindented TITLE is the album's; track titles are indented
        // and start at column 5. The text begins at column 8, after the blank and the opening
        // quote.
        if (Columns(line, 1, 5) == u"TITLE") {
            album = QuotedFrom(line, 8);
            break;
        }
    }
    Titles.Clear();
    Artists.Clear();
    Seeks.Clear();
    Albums.Clear();
    for (int32_t j = 0; j < Lines.Count(); ++j) {
        const std::u16string_view line = Lines.Strings(j);
        // Matches "  TRACK 01 AUDIO" with exactly two leading blanks; tracks of another type are
        // passed over.
        if (Columns(line, 3, 7) != u"TRACK" || Columns(line, 12, 16) != u"AUDIO") continue;
        // Strings raises the list-index error when a track runs past the last line.
        const std::u16string_view title = Lines.Strings(j + 1);
        if (Columns(title, 5, 9) == u"TITLE") Titles.Add(std::u16string(QuotedFrom(title, 12)));
        if (j + 2 < Lines.Count()) {
            const std::u16string_view performer = Lines.Strings(j + 2);
            if (Columns(performer, 5, 13) == u"PERFORMER") Artists.Add(std::u16string(QuotedFrom(performer, 16)));
        }
        // The track's first INDEX line, whichever index number it has.
        int32_t k = j + 1;
        while (Columns(Lines.Strings(k), 5, 9) != u"INDEX") ++k;
        const std::u16string_view index = Lines.Strings(k);
        // Starts are kept as decimal text in milliseconds, so "01:02:37" is stored as "62493".
        Seeks.Add(quavex::toolkit::Utf8ToUnicode(std::to_string(CueTimeToMilliseconds(Columns(index, 14, index.size())))));
        Albums.Add(album);
        // Continues after the INDEX line just used; further INDEX lines of the track are passed
        // over because they are no TRACK lines.
        j = k;
    }
    return album;
}

std::u16string StreamLoadCUE(const std::u16string& FileName, TStringList& Titles, TStringList& Artists,
                             TStringList& Seeks, TStringList& Albums) {
    const std::optional<std::u16string> cue = FindCueSheet(FileName);
    // Leaves before ReadCueSheet can clear the lists. The empty result looks the same as that of a
    // sheet without an album title.
    if (!cue) return {};
    TStringList lines;
    if (!lines.LoadFromFile(quavex::toolkit::FileSystemName(*cue), kMaxCueSheetBytes))
        throw ECueSheetError("cannot read the cue sheet " + quavex::toolkit::UnicodeToUtf8(*cue));
    return ReadCueSheet(lines, Titles, Artists, Seeks, Albums);
}

TStringList BuildCueSheet(const std::u16string& FileName, const TSubsongSeeks& Subsongs) {
    auto entry = [](const TStringList& list, int32_t i) {
        // Titles and artists may be shorter than Seeks; a missing entry is written as an empty
        // string.
        return i < list.Count() ? list.Strings(i) : std::u16string();
    };
    const size_t slash = FileName.find_last_of(u'/');
    const std::u16string name = slash == std::u16string::npos ? FileName : FileName.substr(slash + 1);
    const size_t dot = ExtensionDot(FileName);
    std::u16string extension = dot == std::u16string::npos ? u"" : FileName.substr(dot + 1);
    // Only ASCII letters are raised, so "mix.mp3" yields the line FILE "mix.mp3" MP3.
    for (char16_t& c : extension)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);

    TStringList lines;
    // The first track's artist stands as performer of the whole sheet.
    lines.Add(u"PERFORMER " + Quoted(entry(Subsongs.Artists, 0)));
    lines.Add(u"TITLE " + Quoted(Trim(Subsongs.AlbumTitle)));
    lines.Add(u"FILE " + Quoted(name) + u" " + extension);
    for (int32_t i = 0; i < Subsongs.Count(); ++i) {
        const std::u16string& seek = Subsongs.Seeks.Strings(i);
        const int64_t start = StrToInt(seek);
        // Must precede the cast to 32 bits below, which would wrap a larger start round to a wrong
        // time.
        if (start < 0 || start > int64_t{UINT32_MAX})
            throw EConvertError("'" + quavex::toolkit::UnicodeToUtf8(seek) + "' is no start in milliseconds");
        // The order and indentation of these four lines match the fixed columns ReadCueSheet looks
        // at; change them only together.
        lines.Add(u"  TRACK " + Digits(static_cast<uint64_t>(i) + 1, 2) + u" AUDIO");
        lines.Add(u"    TITLE " + Quoted(entry(Subsongs.Titles, i)));
        lines.Add(u"    PERFORMER " + Quoted(entry(Subsongs.Artists, i)));
        lines.Add(u"    INDEX 01 " + MillisecondsToCueTime(static_cast<uint32_t>(start)));
    }
    return lines;
}

bool SaveCueSheet(const TStringList& Lines, const std::u16string& CueFile) {
    // A single character without an ANSI byte in any line switches the whole file to UTF-8.
    const bool ansi = std::all_of(Lines.begin(), Lines.end(), [](const auto& l) { return quavex::toolkit::FitsAnsi(l); });
    return Lines.SaveToFile(quavex::toolkit::FileSystemName(CueFile),
                            ansi ? quavex::toolkit::TTextFileEncoding::Ansi : quavex::toolkit::TTextFileEncoding::UTF8);
}

}  // namespace quavex
