// SPDX-License-Identifier: LGPL-2.1-or-later
#include "FrameFields.h"

#include <cctype>
#include <cstdio>
#include <functional>
#include <map>

#include "Tagmoor.h"
#include "TagStrings.h"

namespace tagwell::cli {

using namespace quavex::toolkit;

namespace {

using nlohmann::ordered_json;
using Bytes = std::span<const uint8_t>;

// Longest run of bytes shown as hex for binary data; its size is always shown whole.
constexpr size_t kShownBinary = 256;

// Writes two lowercase digits a byte and stops silently after most bytes, so a caller that needs
// the full length must show it separately.
std::string Hex(Bytes bytes, size_t most = kShownBinary) {
    std::string text;
    char two[3];
    for (size_t i = 0; i < bytes.size() && i < most; ++i) {
        std::snprintf(two, sizeof two, "%02x", bytes[i]);
        text += two;
    }
    return text;
}

// The size member counts all the bytes even when the hex is cut: 1000 bytes give a size of 1000
// and 512 digits.
void AddBinary(ordered_json& j, const char* name, Bytes bytes) {
    j[std::string(name) + "_size"] = bytes.size();
    j[std::string(name) + "_hex"] = Hex(bytes);
}

// A reader of a payload's fields, front to back; reading past the end gives empty fields.
class Fields {
public:
    // Keeps a view, not a copy, so the payload must outlive the reader. Every read leaves pos_ at
    // or before the end, which the subspan calls depend on.
    explicit Fields(Bytes bytes) : bytes_(bytes) {}

    bool AtEnd() const { return pos_ >= bytes_.size(); }
    // Past the end it returns 0 and does not advance, so a short payload yields zero fields rather
    // than a failure.
    uint8_t Byte() { return pos_ < bytes_.size() ? bytes_[pos_++] : 0; }
    // Big-endian: 00 00 01 F4 gives 500. Missing bytes count as zeros at the low end, so a lone 01
    // read with width 2 gives 256; callers check Left() first where that would mislead.
    uint64_t Number(size_t width) {
        uint64_t value = 0;
        for (size_t i = 0; i < width; ++i) value = value << 8 | Byte();
        return value;
    }
    // Gives fewer bytes than asked for when the payload runs out.
    Bytes Take(size_t count) {
        const size_t n = std::min(count, Left());
        const Bytes part = bytes_.subspan(pos_, n);
        pos_ += n;
        return part;
    }
    Bytes Rest() { return Take(Left()); }
    size_t Left() const { return pos_ < bytes_.size() ? bytes_.size() - pos_ : 0; }

    // An ISO-8859-1 string ended by a zero byte (or the payload's end), as UTF-8.
    std::string Latin1() { return String(0); }
    // A string in the text encoding, ended by its terminator (or the payload's end), as UTF-8.
    // Each UTF-16 string of encoding 1 may start with its own byte-order mark.
    std::string String(uint8_t encoding) {
        // Encodings 1 and 2 use two-byte units and a two-byte terminator; any other value is read
        // as single bytes.
        const bool wide = encoding == 1 || encoding == 2;
        size_t end = pos_;
        // Stepping by whole units keeps zero bytes of neighbouring characters from passing for a
        // terminator: 41 00 00 01 is U+0041 and U+0100 in little-endian order, not an end.
        if (wide) {
            while (end + 1 < bytes_.size() && (bytes_[end] != 0 || bytes_[end + 1] != 0)) end += 2;
        } else {
            while (end < bytes_.size() && bytes_[end] != 0) ++end;
        }
        const size_t stop = std::min(end, bytes_.size());
        const Bytes text = bytes_.subspan(pos_, stop - pos_);
        // Skips the terminator as well. The clamp covers a string cut off by the payload's end,
        // and a leftover odd byte of a two-byte string is passed over, so that loops calling this
        // reach the end.
        pos_ = std::min(bytes_.size(), stop + (wide ? 2 : 1));
        if (!wide) {
            const std::string raw(text.begin(), text.end());
            // Encoding 3 is decoded as UTF-8, any other single-byte value as Latin-1.
            return encoding == 3 ? UnicodeToUtf8(Utf8ToUnicode(raw)) : UnicodeToUtf8(AnsiToUnicode(raw));
        }
        // Without a byte-order mark, encoding 2 is big-endian and encoding 1 is taken as
        // little-endian.
        bool bigEndian = encoding == 2;
        size_t i = 0;
        if (text.size() >= 2 && ((text[0] == 0xFF && text[1] == 0xFE) || (text[0] == 0xFE && text[1] == 0xFF))) {
            // A mark overrides the default for either encoding and is left out of the text: FE FF
            // 00 41 gives "A".
            bigEndian = text[0] == 0xFE;
            i = 2;
        }
        std::u16string units;
        for (; i + 1 < text.size(); i += 2)
            units.push_back(static_cast<char16_t>(bigEndian ? text[i] << 8 | text[i + 1] : text[i + 1] << 8 | text[i]));
        return UnicodeToUtf8(units);
    }
    // Strings in the encoding up to the payload's end; a terminator that ends the payload starts
    // no further value.
    std::vector<std::string> Strings(uint8_t encoding) {
        // Each call to String consumes at least one byte here, so the loop ends. In encoding 0, 41
        // 00 42 gives "A" and "B", 41 00 gives just "A", and 41 00 00 gives "A" and an empty
        // value.
        std::vector<std::string> values;
        while (!AtEnd()) values.push_back(String(encoding));
        // There is at least one value even for an empty payload; TextFrame calls front() on the
        // strength of this.
        if (values.empty()) values.emplace_back();
        return values;
    }

private:
    Bytes bytes_;
    size_t pos_ = 0;
};

std::string Joined(const std::vector<std::string>& values) {
    std::string text;
    for (size_t i = 0; i < values.size(); ++i) text += (i ? kValueSeparator : "") + values[i];
    return text;
}

// The joined text is for display, and the array keeps the boundaries between values.
// FrameContentLine looks for both names.
void AddValues(ordered_json& j, const std::vector<std::string>& values) {
    j["text"] = Joined(values);
    j["values"] = values;
}

// Fewer than ten digits means at most 999999999, which fits a 32-bit long, so the stol and stoll
// calls behind this check cannot throw.
bool AllDigits(const std::string& text) {
    return !text.empty() && text.size() < 10 &&
           std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

void TextFrame(const std::string& id, Bytes payload, ordered_json& j) {
    Fields f(payload);
    const uint8_t encoding = f.Byte();
    j["encoding"] = encoding;
    const std::vector<std::string> values = f.Strings(encoding);
    AddValues(j, values);
    // One value can name several genres, so the results of all values are gathered in one flat
    // list.
    if (id == "TCON") {
        std::vector<std::string> genres;
        for (const auto& value : values)
            for (auto& genre : ResolveGenres(value)) genres.push_back(std::move(genre));
        j["genres"] = genres;
    } else if (id == "TDRC") {
        j["recording_time"] = values.front();
    } else if (id == "TLEN" && AllDigits(values.front())) {
        // Text "215000" gives the number 215000; a value that is not plain digits leaves only the
        // text members.
        j["length_ms"] = std::stoll(values.front());
    }
}

void UserText(Bytes payload, ordered_json& j) {
    Fields f(payload);
    const uint8_t encoding = f.Byte();
    j["encoding"] = encoding;
    j["description"] = f.String(encoding);
    AddValues(j, f.Strings(encoding));
}

// A counter of any width (at least 32 bits by the standard); wider than 64 bits it is shown in
// hex only.
void Counter(ordered_json& j, const char* name, Bytes bytes) {
    // Leading zeros are skipped so that width alone does not force the hex form: 00 00 01 00 gives
    // 256, and no bytes at all give 0.
    size_t first = 0;
    while (first < bytes.size() && bytes[first] == 0) ++first;
    if (bytes.size() - first > 8) {
        // More than eight significant bytes would overflow the 64-bit value. The limit is lifted
        // for this hex because no size member accompanies it.
        j[std::string(name) + "_hex"] = Hex(bytes.subspan(first), SIZE_MAX);
        return;
    }
    uint64_t value = 0;
    for (size_t i = first; i < bytes.size(); ++i) value = value << 8 | bytes[i];
    j[name] = value;
}

void Popularimeter(Bytes payload, ordered_json& j) {
    Fields f(payload);
    j["email"] = f.Latin1();
    j["rating"] = f.Byte();
    // The counter is optional: when nothing follows the rating, the member is left out rather than
    // shown as 0.
    if (!f.AtEnd()) Counter(j, "play_count", f.Rest());
}

void UniqueFileID(Bytes payload, ordered_json& j) {
    Fields f(payload);
    j["owner"] = f.Latin1();
    const Bytes id = f.Rest();
    // Only printable ASCII is also shown as a string, since arbitrary bytes may not be valid
    // UTF-8, which the JSON library requires of strings when it serialises them.
    const bool printable = std::all_of(id.begin(), id.end(), [](uint8_t b) { return b >= 0x20 && b < 0x7F; });
    if (printable) j["identifier"] = std::string(id.begin(), id.end());
    AddBinary(j, "identifier", id);
}

void OwnerAndData(Bytes payload, ordered_json& j) {
    Fields f(payload);
    j["owner"] = f.Latin1();
    AddBinary(j, "data", f.Rest());
}

// The MIME type is Latin-1 whatever the encoding byte says; only the file name and description
// follow it.
void EncapsulatedObject(Bytes payload, ordered_json& j) {
    Fields f(payload);
    const uint8_t encoding = f.Byte();
    j["encoding"] = encoding;
    j["mime_type"] = f.Latin1();
    j["filename"] = f.String(encoding);
    j["description"] = f.String(encoding);
    AddBinary(j, "object", f.Rest());
}

void TermsOfUse(Bytes payload, ordered_json& j) {
    Fields f(payload);
    const uint8_t encoding = f.Byte();
    j["encoding"] = encoding;
    // The language is three bytes with no terminator, so it is taken by count.
    const Bytes language = f.Take(3);
    j["language"] = UnicodeToUtf8(AnsiToUnicode(std::string(language.begin(), language.end())));
    j["text"] = f.String(encoding);
}

void SynchronisedLyrics(Bytes payload, ordered_json& j) {
    Fields f(payload);
    const uint8_t encoding = f.Byte();
    j["encoding"] = encoding;
    const Bytes language = f.Take(3);
    j["language"] = UnicodeToUtf8(AnsiToUnicode(std::string(language.begin(), language.end())));
    j["timestamp_format"] = f.Byte();
    j["content_type"] = f.Byte();
    j["description"] = f.String(encoding);
    ordered_json lines = ordered_json::array();
    while (!f.AtEnd()) {
        // The text precedes its time in the payload, so it is read into a local first; inside the
        // braces below, the time would be read before it.
        std::string text = f.String(encoding);
        // A last text without a full four-byte time is dropped, because Number would make up a
        // time from zeros.
        if (f.Left() < 4) break;
        lines.push_back({{"time", f.Number(4)}, {"text", std::move(text)}});
    }
    j["lines"] = lines;
}

void EventTimingCodes(Bytes payload, ordered_json& j) {
    Fields f(payload);
    j["timestamp_format"] = f.Byte();
    ordered_json events = ordered_json::array();
    // Each event takes five bytes, and a shorter remainder is ignored: 02 00 00 03 E8 is type 2 at
    // time 1000.
    while (f.Left() >= 5) {
        const uint8_t type = f.Byte();
        events.push_back({{"type", type}, {"time", f.Number(4)}});
    }
    j["events"] = events;
}

void Ownership(Bytes payload, ordered_json& j) {
    Fields f(payload);
    const uint8_t encoding = f.Byte();
    j["encoding"] = encoding;
    j["price"] = f.Latin1();
    const Bytes date = f.Take(8);
    j["date"] = std::string(date.begin(), date.end());
    j["seller"] = f.String(encoding);
}

void Commercial(Bytes payload, ordered_json& j) {
    Fields f(payload);
    const uint8_t encoding = f.Byte();
    j["encoding"] = encoding;
    j["price"] = f.Latin1();
    const Bytes date = f.Take(8);
    j["valid_until"] = std::string(date.begin(), date.end());
    j["contact_url"] = f.Latin1();
    j["received_as"] = f.Byte();
    j["seller"] = f.String(encoding);
    j["description"] = f.String(encoding);
    // The logo is optional, so a payload that ends after the description gets no MIME type or logo
    // members.
    if (f.AtEnd()) return;
    j["mime_type"] = f.Latin1();
    AddBinary(j, "logo", f.Rest());
}

void Registration(Bytes payload, ordered_json& j) {  // ENCR and GRID: owner, symbol, data
    Fields f(payload);
    j["owner"] = f.Latin1();
    j["symbol"] = f.Byte();
    AddBinary(j, "data", f.Rest());
}

void LinkedInformation(Bytes payload, ordered_json& j) {
    Fields f(payload);
    const Bytes id = f.Take(4);
    j["frame_id"] = std::string(id.begin(), id.end());
    j["url"] = f.Latin1();
    // Read as Latin-1; with nothing left the array still holds one empty string.
    j["extra"] = f.Strings(0);
}

void PositionSynchronisation(Bytes payload, ordered_json& j) {
    Fields f(payload);
    j["timestamp_format"] = f.Byte();
    Counter(j, "position", f.Rest());
}

void AudioEncryption(Bytes payload, ordered_json& j) {
    Fields f(payload);
    j["owner"] = f.Latin1();
    j["preview_start"] = f.Number(2);
    j["preview_length"] = f.Number(2);
    AddBinary(j, "data", f.Rest());
}

void RelativeVolume2(Bytes payload, ordered_json& j) {
    Fields f(payload);
    j["identification"] = f.Latin1();
    ordered_json channels = ordered_json::array();
    // Four bytes are the fixed part of a channel: type, adjustment and peak width. The peak itself
    // may be cut short by the payload's end.
    while (f.Left() >= 4) {
        const uint8_t type = f.Byte();
        // Signed, in steps of 1/512 dB: FE 00 is -512, shown as -1.0.
        const auto adjustment = static_cast<int16_t>(f.Number(2));
        const uint8_t peakBits = f.Byte();
        // The width in bits is rounded up to whole bytes, so 12 bits take 2 bytes and 0 bits take
        // none.
        const Bytes peak = f.Take((peakBits + 7u) / 8u);
        channels.push_back({{"channel_type", type},
                            {"adjustment_db", adjustment / 512.0},
                            {"peak_bits", peakBits},
                            {"peak_hex", Hex(peak)}});
    }
    j["channels"] = channels;
}

void Seek(Bytes payload, ordered_json& j) {
    Fields f(payload);
    j["offset"] = f.Number(4);
}

void RecommendedBuffer(Bytes payload, ordered_json& j) {
    Fields f(payload);
    j["buffer_size"] = f.Number(3);
    // Only the lowest bit of the flag byte is looked at.
    j["embedded_info"] = (f.Byte() & 1) != 0;
    // Added only when all four bytes are present, so a missing offset is not shown as 0.
    if (f.Left() >= 4) j["offset"] = f.Number(4);
}

void Signature(Bytes payload, ordered_json& j) {
    Fields f(payload);
    j["symbol"] = f.Byte();
    AddBinary(j, "signature", f.Rest());
}

void PlayCounter(Bytes payload, ordered_json& j) { Counter(j, "play_count", payload); }

// The involved people of ID3v2.3 (IPLS): a text frame of role and name pairs.
void InvolvedPeople(Bytes payload, ordered_json& j) {
    Fields f(payload);
    const uint8_t encoding = f.Byte();
    j["encoding"] = encoding;
    AddValues(j, f.Strings(encoding));
}

void Binary(Bytes payload, ordered_json& j) { AddBinary(j, "data", payload); }

using Decoder = std::function<void(Bytes, ordered_json&)>;

// Built on the first call and shared afterwards. An entry here takes precedence over the
// first-letter rules in AddRawFrameFields; without its entry, TXXX would be read as a plain text
// frame, with its description as the first value.
const std::map<std::string, Decoder>& Decoders() {
    static const std::map<std::string, Decoder> table{
        {"TXXX", UserText},
        {"POPM", Popularimeter},
        {"UFID", UniqueFileID},
        {"PRIV", OwnerAndData},
        {"GEOB", EncapsulatedObject},
        {"USER", TermsOfUse},
        {"SYLT", SynchronisedLyrics},
        {"MCDI", Binary},
        {"ETCO", EventTimingCodes},
        {"OWNE", Ownership},
        {"COMR", Commercial},
        {"ENCR", Registration},
        {"GRID", Registration},
        {"LINK", LinkedInformation},
        {"POSS", PositionSynchronisation},
        {"AENC", AudioEncryption},
        {"RVA2", RelativeVolume2},
        {"SEEK", Seek},
        {"RBUF", RecommendedBuffer},
        {"SIGN", Signature},
        {"PCNT", PlayCounter},
        {"IPLS", InvolvedPeople},
    };
    return table;
}

}  // namespace

std::vector<std::string> TextValues(std::span<const uint8_t> payload) {
    Fields f(payload);
    const uint8_t encoding = f.Byte();
    return f.Strings(encoding);
}

// Works from left to right: "(17)(RX)Live" gives Rock, Remix and Live. An empty value gives no
// genres.
std::vector<std::string> ResolveGenres(const std::string& value) {
    auto named = [](const std::string& number) -> std::string {
        // Called only with text that passed AllDigits, so the conversion succeeds. A number
        // outside the table is returned as its own digits.
        const long n = std::stol(number);
        return n >= 0 && static_cast<size_t>(n) < ID3_GENRE_COUNT ? std::string(ID3Genres[static_cast<size_t>(n)])
                                                                 : number;
    };
    if (AllDigits(value)) return {named(value)};
    std::vector<std::string> genres;
    size_t pos = 0;
    // References in parentheses come first; "((" starts a refinement that begins with "(".
    while (pos < value.size() && value[pos] == '(' && (pos + 1 >= value.size() || value[pos + 1] != '(')) {
        const size_t close = value.find(')', pos);
        // An unclosed reference such as "(17" is left whole for the remainder below, as is a
        // parenthesis whose content is not recognised, such as "(Live)".
        if (close == std::string::npos) break;
        const std::string ref = value.substr(pos + 1, close - pos - 1);
        if (AllDigits(ref)) genres.push_back(named(ref));
        else if (ref == "RX") genres.emplace_back("Remix");
        else if (ref == "CR") genres.emplace_back("Cover");
        else break;
        pos = close + 1;
    }
    std::string rest = value.substr(pos);
    // The doubled parenthesis is an escape, so "((Live)" becomes "(Live)".
    if (rest.starts_with("((")) rest.erase(0, 1);
    // A refinement repeats the name of the reference before it ("(17)Rock") more often than not.
    if (!rest.empty() && (genres.empty() || genres.back() != rest)) genres.push_back(rest);
    return genres;
}

// The decoder table is tried first, then the first letter of a four-character identifier: T for
// text, W for a Latin-1 URL. Whatever is left is shown as size and hex.
void AddRawFrameFields(const std::string& id, std::span<const uint8_t> payload, ordered_json& j) {
    if (const auto it = Decoders().find(id); it != Decoders().end()) {
        it->second(payload, j);
        return;
    }
    if (id.size() == 4 && id[0] == 'T') {
        TextFrame(id, payload, j);
        return;
    }
    if (id.size() == 4 && id[0] == 'W') {
        Fields f(payload);
        j["url"] = f.Latin1();
        return;
    }
    Binary(payload, j);
}

}  // namespace tagwell::cli
