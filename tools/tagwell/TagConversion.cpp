// SPDX-License-Identifier: LGPL-2.1-or-later
#include "TagConversion.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "TagStrings.h"
#include "TextPayload.h"

namespace tagwell::cli {

namespace {

// Converts a loaded tag in place between ID3v2.3 and ID3v2.4. ConvertTag first turns the frames
// into plain payloads, then sets the new version, then maps, renames or drops the frames that
// differ. The order counts: Rewrite picks its text encoding from the version already stored in the
// tag, and deleting a frame can move the indexes of others, so frames are looked up again by ID
// after a deletion. Whatever is lost on the way is described in notes.
std::string IdAt(const TID3v2Tag& tag, int32_t i) { return FrameIDToString(tag.Frames.IDAt(static_cast<size_t>(i))); }

int32_t Find(const TID3v2Tag& tag, const char* id) { return tag.FrameExists(std::string_view(id)); }

// A missing frame (negative index), a payload that cannot be decoded and an empty payload all give
// empty text, so callers need no check of their own. Byte 0 of the payload is the encoding, the
// text follows.
std::u16string TextOf(TID3v2Tag& tag, int32_t index) {
    std::vector<uint8_t> p;
    if (index < 0 || !PlainPayload(tag, index, p) || p.empty()) return {};
    return DecodeAll(p[0], p.data() + 1, p.size() - 1);
}

// The length is part of the test because callers cut fixed positions out of the string afterwards.
// The lambda takes unsigned char since isdigit is undefined for negative values.
bool AllDigits(const std::string& s, size_t n) {
    return s.size() == n && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Writes text into the frame at index (renamed to id) in the encoding the version wants.
void Rewrite(TID3v2Tag& tag, int32_t index, const char* id, const std::u16string& text) {
    // Changing the ID on the existing frame keeps its place in the tag. The encoding comes from
    // tag.MajorVersion, so the target version must be set before this is called.
    tag.Frames[static_cast<size_t>(index)]->ID = ToFrameID(id);
    const TextEncoding encoding = ChooseEncoding(tag.MajorVersion, std::nullopt, text);
    std::vector<uint8_t> payload{static_cast<uint8_t>(encoding)};
    AppendEncoded(payload, encoding, text, false);
    SetPayload(tag, index, std::move(payload));
}

// TYER (yyyy), TDAT (DDMM) and TIME (HHMM) as one TDRC in the place of the first of them.
void DatesTo24(TID3v2Tag& tag, std::vector<std::string>& notes) {
    const int32_t year = Find(tag, "TYER"), date = Find(tag, "TDAT"), time = Find(tag, "TIME");
    // A day or time without a year cannot form a TDRC, so these frames go, with a note for each
    // ID.
    if (year < 0) {
        for (const char* id : {"TDAT", "TIME"})
            if (Find(tag, id) >= 0) {
                notes.push_back(std::string(id) + " dropped: no TYER to join it to");
                tag.DeleteFrame(Find(tag, id));
            }
        return;
    }
    // The three texts are read before a frame is changed or deleted, while the indexes found above
    // still hold.
    const std::string y = UnicodeToUtf8(TextOf(tag, year));
    const std::string d = date >= 0 ? UnicodeToUtf8(TextOf(tag, date)) : "";
    const std::string t = time >= 0 ? UnicodeToUtf8(TextOf(tag, time)) : "";
    std::string when = y;
    // TDAT is day then month, TDRC month then day. TYER 2004, TDAT 3112 and TIME 2359 give
    // 2004-12-31T23:59. A time is joined only to a valid date, as TDRC has no form with a year and
    // a time alone.
    if (AllDigits(y, 4) && AllDigits(d, 4)) {
        when += "-" + d.substr(2, 2) + "-" + d.substr(0, 2);
        if (AllDigits(t, 4)) when += "T" + t.substr(0, 2) + ":" + t.substr(2, 2);
    } else if (!d.empty() || !t.empty()) {
        notes.push_back("TDAT/TIME dropped: not a date (DDMM) and time (HHMM) of a year");
    }
    // The frame that held TYER becomes the TDRC, so no new frame is added.
    Rewrite(tag, year, "TDRC", Utf8ToUnicode(when));
    // Looked up anew, because deleting TIME may shift TDAT.
    for (const char* id : {"TIME", "TDAT"})
        if (const int32_t i = Find(tag, id); i >= 0) tag.DeleteFrame(i);
}

void DatesTo23(TID3v2Tag& tag, std::vector<std::string>& notes) {
    const int32_t index = Find(tag, "TDRC");
    if (index < 0) return;
    const std::string when = UnicodeToUtf8(TextOf(tag, index));
    // yyyy-MM-ddTHH:mm:ss, any prefix
    const std::string year = when.substr(0, 4);
    // TYER gets the first four characters even when they are no year; the note below then tells
    // what the text was.
    Rewrite(tag, index, "TYER", Utf8ToUnicode(year));
    if (!AllDigits(year, 4)) notes.push_back("TDRC \"" + when + "\" is not a year: written to TYER as it is");
    // The length test guards the positions read after it. "2004-12-31T23:59:58" gives TDAT 3112
    // and TIME 2359, and its 19 characters exceed 16, so the lost seconds are noted. "2004-12" is
    // too short for a TDAT and ends in the note about the month.
    if (when.size() >= 10 && when[4] == '-' && when[7] == '-') {
        const int32_t d = tag.AddFrame("TDAT");
        Rewrite(tag, d, "TDAT", Utf8ToUnicode(when.substr(8, 2) + when.substr(5, 2)));
        if (when.size() >= 16 && when[10] == 'T' && when[13] == ':') {
            const int32_t t = tag.AddFrame("TIME");
            Rewrite(tag, t, "TIME", Utf8ToUnicode(when.substr(11, 2) + when.substr(14, 2)));
        }
        if (when.size() > 16) notes.push_back("TDRC seconds dropped: TIME holds hours and minutes");
    } else if (when.size() > 4 && AllDigits(year, 4)) {
        notes.push_back("TDRC month dropped: TDAT holds a whole day and month");
    }
}

// The text fields of a frame in an encoding that 2.3 has (0 or 1): returns false when the frame
// has no text fields this knows.
bool ReencodeFor23(TID3v2Tag& tag, int32_t index) {
    const std::string id = IdAt(tag, index);
    std::vector<uint8_t> p;
    // Encodings 2 (UTF-16BE) and 3 (UTF-8) do not exist in 2.3. A payload starting with another
    // byte is left as it is, whatever the frame.
    if (!PlainPayload(tag, index, p) || p.empty() || (p[0] != 2 && p[0] != 3)) return true;
    const uint8_t from = p[0];
    const uint8_t* d = p.data();
    const size_t n = p.size();
    if (id[0] == 'T' && id != "TXXX") {
        // DecodeAll removes trailing NULs, so a terminator does not turn into a separator: "Rock",
        // NUL, "Pop", NUL becomes "Rock/Pop".
        std::u16string text = DecodeAll(from, d + 1, n - 1);
        // A people list (TIPL, IPLS in 2.3) is pairs of NUL-separated strings in both versions.
        if (id != "TIPL") std::replace(text.begin(), text.end(), u'\0', kValueSeparator23);
        Rewrite(tag, index, id.c_str(), text);
        return true;
    }
    size_t pos = 1;
    std::vector<uint8_t> head;  // bytes between the encoding and the first encoded string
    std::vector<std::u16string> strings;
    std::vector<uint8_t> tail;
    if (id == "TXXX" || id == "WXXX") {
        strings.push_back(ReadString(from, d, n, pos));
        if (id == "TXXX") {
            std::u16string value = DecodeAll(from, d + pos, n - pos);
            std::replace(value.begin(), value.end(), u'\0', kValueSeparator23);
            strings.push_back(value);
        } else {
            tail.assign(d + pos, d + n);  // the URL is Latin-1 in every version
        }
    } else if (id == "COMM" || id == "USLT") {
        // Too short for the encoding byte and the three-byte language code; left unchanged.
        if (n < 4) return true;
        head.assign(d + 1, d + 4);
        pos = 4;
        strings.push_back(ReadString(from, d, n, pos));
        strings.push_back(DecodeAll(from, d + pos, n - pos));
    } else if (id == "APIC") {
        // Called just to move pos past the MIME type and its NUL, onto the picture type. For
        // "image/png" pos becomes 11, head takes bytes 1 to 11, and the description starts at 12.
        ReadString(0, d, n, pos);
        if (pos >= n) return true;
        head.assign(d + 1, d + pos + 1);  // MIME type, its terminator and the picture type
        ++pos;
        strings.push_back(ReadString(from, d, n, pos));
        tail.assign(d + pos, d + n);
    } else {
        return false;
    }
    // A frame has one encoding byte for its strings, so they are judged together: one character
    // outside Latin-1 in the value puts the description in UTF-16 as well.
    std::u16string all;
    for (const auto& s : strings) all += s;
    const TextEncoding to = ChooseEncoding(3, std::nullopt, all);
    std::vector<uint8_t> payload{static_cast<uint8_t>(to)};
    payload.insert(payload.end(), head.begin(), head.end());
    for (size_t i = 0; i < strings.size(); ++i) {
        // The last string of TXXX, COMM and USLT runs to the end of the frame and needs no
        // terminator. In WXXX and APIC the tail follows, so there the terminator marks where it
        // begins.
        const bool last = i + 1 == strings.size() && (id == "TXXX" || id == "COMM" || id == "USLT");
        AppendEncoded(payload, to, strings[i], !last);
    }
    payload.insert(payload.end(), tail.begin(), tail.end());
    SetPayload(tag, index, std::move(payload));
    return true;
}

}  // namespace

bool ConvertTag(TID3v2Tag& tag, uint8_t version, std::vector<std::string>& notes, std::string& error) {
    if (version != 3 && version != 4) {
        error = "only ID3v2.3 and ID3v2.4 are written";
        return false;
    }
    // A loop of its own, so that an encrypted frame is found before the first payload is replaced.
    for (int32_t i = 0; i < tag.FrameCount(); ++i) {
        if (tag.Frames[static_cast<size_t>(i)]->Encrypted) {
            error = "frame " + std::to_string(i) + " (" + IdAt(tag, i) + ") is encrypted and cannot be converted";
            return false;
        }
    }
    // Frames plain: unsynchronisation and compression are flagged differently in the two versions.
    for (int32_t i = 0; i < tag.FrameCount(); ++i) {
        std::vector<uint8_t> plain;
        if (!PlainPayload(tag, i, plain)) {
            error = "frame " + std::to_string(i) + " (" + IdAt(tag, i) + ") cannot be decoded";
            return false;
        }
        TID3v2Frame& f = *tag.Frames[static_cast<size_t>(i)];
        if (f.Unsynchronised || f.Compressed || f.DataLengthIndicator) SetPayload(tag, i, std::move(plain));
    }
    tag.Unsynchronised = false;
    tag.ExtendedHeader = false;
    // With the version unchanged the work ends here, but the frames have been made plain all the
    // same.
    if (tag.MajorVersion == version) return true;
    const uint8_t from = tag.MajorVersion;
    // Set before the mapping below, as Rewrite chooses between UTF-8 and UTF-16 by it; the old
    // version is kept in from.
    tag.MajorVersion = version;
    tag.MinorVersion = 0;
    auto drop = [&](const std::vector<const char*>& ids, const char* why) {
        for (const char* id : ids)
            for (int32_t i = Find(tag, id); i >= 0; i = Find(tag, id)) {
                tag.DeleteFrame(i);
                notes.push_back(std::string(id) + " dropped: " + why);
            }
    };
    auto rename = [&](const char* a, const char* b) {
        for (int32_t i = 0; i < tag.FrameCount(); ++i)
            if (IdAt(tag, i) == a) tag.Frames[static_cast<size_t>(i)]->ID = ToFrameID(b);
    };
    if (from == 3 && version == 4) {
        DatesTo24(tag, notes);
        if (const int32_t i = Find(tag, "TORY"); i >= 0) Rewrite(tag, i, "TDOR", TextOf(tag, i));
        rename("IPLS", "TIPL");
        drop({"TRDA", "TSIZ", "EQUA", "RVAD"}, "ID3v2.4 has no such frame");
    } else if (from == 4 && version == 3) {
        // Dropping comes first, which spares these frames the re-encoding. TIPL is renamed last
        // because ReencodeFor23 recognises the people list by that ID and keeps its NULs.
        drop({"TDEN", "TDRL", "TDTG", "TMOO", "TPRO", "TSST", "TMCL", "ASPI", "EQU2", "RVA2", "SEEK", "SIGN"},
             "ID3v2.3 has no such frame");
        for (int32_t i = 0; i < tag.FrameCount(); ++i) ReencodeFor23(tag, i);
        // TORY holds a year, so "1999-05-01" is cut to "1999".
        if (const int32_t i = Find(tag, "TDOR"); i >= 0) Rewrite(tag, i, "TORY", TextOf(tag, i).substr(0, 4));
        DatesTo23(tag, notes);
        rename("TIPL", "IPLS");
    }
    return true;
}

}  // namespace tagwell::cli
