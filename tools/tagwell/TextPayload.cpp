// SPDX-License-Identifier: LGPL-2.1-or-later
#include "TextPayload.h"

#include <algorithm>

#include "TagStrings.h"

namespace tagwell::cli {

namespace {

// Reads and writes the payloads of tag frames: text in the four ID3v2 encodings, and the fields of
// frames that carry a description or an owner. The writers look for a matching frame, add one if
// needed, build the complete payload in a buffer and store it with SetPayload, which also resets
// the frame's flags. The readers go through PlainPayload, which decodes a copy, and walk the
// fields with ReadString, whose pos moves on from one field to the next. When bytes are left over
// in UTF-16, an odd last one is ignored.
std::u16string Units(const uint8_t* data, size_t size, bool bigEndian) {
    std::u16string text;
    for (size_t i = 0; i + 1 < size; i += 2)
        text.push_back(bigEndian ? static_cast<char16_t>(data[i] << 8 | data[i + 1])
                                 : static_cast<char16_t>(data[i + 1] << 8 | data[i]));
    return text;
}

// UTF-16 with a byte-order mark at the start of each value (little-endian when one is missing).
std::u16string Utf16WithMarks(const uint8_t* data, size_t size) {
    std::u16string text;
    // The byte order starts as little-endian and carries over to later values that have no mark of
    // their own.
    bool bigEndian = false, valueStart = true;
    for (size_t i = 0; i + 1 < size; i += 2) {
        // A mark counts just at the start of a value and is not put into the text; elsewhere the
        // same unit is kept as a character. FF FE 41 00 00 00 FE FF 00 42 reads as "A", NUL, "B",
        // with the order switched for the second value.
        if (valueStart && ((data[i] == 0xFE && data[i + 1] == 0xFF) || (data[i] == 0xFF && data[i + 1] == 0xFE))) {
            bigEndian = data[i] == 0xFE;
            valueStart = false;
            continue;
        }
        const char16_t unit = bigEndian ? static_cast<char16_t>(data[i] << 8 | data[i + 1])
                                        : static_cast<char16_t>(data[i + 1] << 8 | data[i]);
        text.push_back(unit);
        valueStart = unit == 0;
    }
    return text;
}


}  // namespace

// Names must match exactly, in lower case. UTF-16BE cannot be asked for, and an unknown name gives
// nullopt for the caller to handle.
std::optional<TextEncoding> ParseEncoding(const std::string& name) {
    if (name == "latin1" || name == "iso-8859-1") return TextEncoding::Latin1;
    if (name == "utf16" || name == "utf-16") return TextEncoding::Utf16;
    if (name == "utf8" || name == "utf-8") return TextEncoding::Utf8;
    return std::nullopt;
}

TextEncoding ChooseEncoding(uint8_t version, std::optional<TextEncoding> wanted, std::u16string_view text) {
    const bool latin1 = FitsAnsi(text);
    // ID3v2.3 has no UTF-8, so that wish becomes UTF-16 before it is considered.
    if (wanted == TextEncoding::Utf8 && version == 3) wanted = TextEncoding::Utf16;
    // A wish for Latin-1 is met only if the text fits, so no characters are lost. A Cyrillic title
    // with Latin-1 wanted falls through to UTF-8 in version 4 and to UTF-16 in version 3.
    if (wanted && (*wanted != TextEncoding::Latin1 || latin1)) return *wanted;
    if (latin1) return TextEncoding::Latin1;
    return version >= 4 ? TextEncoding::Utf8 : TextEncoding::Utf16;
}

void AppendEncoded(std::vector<uint8_t>& out, TextEncoding encoding, std::u16string_view text, bool terminate) {
    switch (encoding) {
        case TextEncoding::Latin1: {
            const std::string bytes = UnicodeToAnsi(text);
            out.insert(out.end(), bytes.begin(), bytes.end());
            if (terminate) out.push_back(0);
            break;
        }
        case TextEncoding::Utf8: {
            const std::string bytes = UnicodeToUtf8(text);
            out.insert(out.end(), bytes.begin(), bytes.end());
            if (terminate) out.push_back(0);
            break;
        }
        case TextEncoding::Utf16:
        case TextEncoding::Utf16BE: {
            const bool mark = encoding == TextEncoding::Utf16;
            bool valueStart = true;
            for (const char16_t c : text) {
                // The mark is written once per value, not once per text: "A", NUL, "B" becomes FF
                // FE 41 00 00 00 FF FE 42 00. This mirrors what Utf16WithMarks expects on reading.
                if (mark && valueStart && c != 0) out.insert(out.end(), {0xFF, 0xFE});
                valueStart = c == 0;
                if (mark) out.insert(out.end(), {static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>(c >> 8)});
                else out.insert(out.end(), {static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c & 0xFF)});
            }
            // The loop writes nothing for an empty text, so its mark is added here, ahead of the
            // terminator.
            if (mark && text.empty()) out.insert(out.end(), {0xFF, 0xFE});
            if (terminate) out.insert(out.end(), {0, 0});
            break;
        }
    }
}

// encoding is the raw byte from the frame; a value above 3 gives empty text. NULs at the end are
// removed, while those between values stay as separators for the caller.
std::u16string DecodeAll(uint8_t encoding, const uint8_t* data, size_t size) {
    std::u16string text;
    switch (encoding) {
        case 0: text = AnsiToUnicode(std::string_view(reinterpret_cast<const char*>(data), size)); break;
        case 3: text = Utf8ToUnicode(std::string_view(reinterpret_cast<const char*>(data), size)); break;
        case 1: text = Utf16WithMarks(data, size); break;
        case 2: text = Units(data, size, true); break;
        default: return {};
    }
    while (!text.empty() && text.back() == 0) text.pop_back();
    return text;
}

std::u16string ReadString(uint8_t encoding, const uint8_t* data, size_t size, size_t& pos) {
    // The search steps by whole units, so in UTF-16 two zero bytes count as a terminator only when
    // they form one unit. In 41 00 00 01 the zeros at offsets 1 and 2 belong to different
    // characters.
    const size_t width = encoding == 1 || encoding == 2 ? 2 : 1;
    size_t end = pos;
    while (end + width <= size && !(data[end] == 0 && (width == 1 || data[end + 1] == 0))) end += width;
    const std::u16string text = DecodeAll(encoding, data + pos, std::min(end, size) - pos);
    // pos ends after the terminator, or at size when there is none, so the next field can be read
    // from it directly. On entry pos must not exceed size, since the length is computed by
    // subtraction.
    pos = std::min(size, end + width);
    return text;
}

bool PlainPayload(TID3v2Tag& tag, int32_t index, std::vector<uint8_t>& payload) {
    const TID3v2Frame& stored = *tag.Frames[static_cast<size_t>(index)];
    if (!stored.Unsynchronised && !stored.Compressed && !stored.DataLengthIndicator) {
        payload.assign(stored.Stream.View().begin(), stored.Stream.View().end());
        return true;
    }
    // Decoding works in place, so it is done on a copy and the frame in the tag keeps its stored
    // form. Unsynchronisation is the outermost layer and has to come off before decompression.
    TID3v2Frame copy = stored;
    if (copy.Unsynchronised && !copy.RemoveUnsynchronisation()) return false;
    if (copy.Compressed && !copy.DeCompress()) return false;
    if (copy.Encrypted) return false;
    payload.assign(copy.Stream.View().begin(), copy.Stream.View().end());
    return true;
}

void SetPayload(TID3v2Tag& tag, int32_t index, std::vector<uint8_t> payload) {
    TID3v2Frame& frame = *tag.Frames[static_cast<size_t>(index)];
    frame.Stream.Assign(std::move(payload));
    // The flags describe the old bytes. Left set, they would make a later reader try to decode a
    // payload that is already plain.
    frame.Unsynchronised = false;
    frame.Compressed = false;
    frame.DataLengthIndicator = false;
    frame.Encrypted = false;
}

bool WriteTextFrame(TID3v2Tag& tag, const std::string& id, const std::u16string& text,
                    std::optional<TextEncoding> wanted) {
    // An existing frame is overwritten whole, including further values it held; false means that
    // no frame could be added.
    int32_t index = tag.FrameExists(std::string_view(id));
    if (index < 0) index = tag.AddFrame(std::string_view(id));
    if (index < 0) return false;
    const TextEncoding encoding = ChooseEncoding(tag.MajorVersion, wanted, text);
    std::vector<uint8_t> payload{static_cast<uint8_t>(encoding)};
    AppendEncoded(payload, encoding, text, false);
    SetPayload(tag, index, std::move(payload));
    return true;
}

std::optional<std::u16string> FrameDescription(TID3v2Tag& tag, int32_t index) {
    const std::string id = FrameIDToString(tag.Frames.IDAt(static_cast<size_t>(index)));
    std::vector<uint8_t> p;
    if (!PlainPayload(tag, index, p)) return std::nullopt;
    const uint8_t* d = p.data();
    const size_t n = p.size();
    size_t pos = 0;
    // These three begin with a Latin-1 owner or address and have no encoding byte, so reading
    // starts at 0.
    if (id == "POPM" || id == "UFID" || id == "PRIV") return ReadString(0, d, n, pos);
    if (n == 0) return std::u16string();
    const uint8_t encoding = d[0];
    if (id == "TXXX" || id == "WXXX") return ReadString(encoding, d, n, pos = 1);
    // The text starts at 4, after the encoding byte and a three-byte language code. A shorter
    // frame counts as having an empty description, unlike nullopt, which stands for undecodable or
    // unsupported frames.
    if (id == "COMM" || id == "USLT") return n < 4 ? std::u16string() : ReadString(encoding, d, n, pos = 4);
    if (id == "APIC") {
        pos = 1;
        ReadString(0, d, n, pos);  // MIME type
        ++pos;                     // picture type
        // When the picture type is missing, pos is one past the end and must not reach ReadString.
        return pos > n ? std::u16string() : ReadString(encoding, d, n, pos);
    }
    if (id == "GEOB") {
        pos = 1;
        ReadString(0, d, n, pos);         // MIME type
        // The result is dropped; the call moves pos to the description, which uses the same
        // encoding.
        ReadString(encoding, d, n, pos);  // file name
        return ReadString(encoding, d, n, pos);
    }
    return std::nullopt;
}

int DeleteFrames(TID3v2Tag& tag, const std::string& id, const std::optional<std::u16string>& description) {
    int deleted = 0;
    // Runs from the end, so that a deletion does not shift frames still to be visited.
    for (int32_t i = tag.FrameCount() - 1; i >= 0; --i) {
        if (FrameIDToString(tag.Frames.IDAt(static_cast<size_t>(i))) != id) continue;
        // Without a description the ID alone decides. With one, a frame whose description cannot
        // be read gives nullopt, matches nothing and is kept.
        if (description && FrameDescription(tag, i) != description) continue;
        if (tag.DeleteFrame(i)) ++deleted;
    }
    return deleted;
}

bool WriteUserText(TID3v2Tag& tag, const std::u16string& description, const std::u16string& value,
                   std::optional<TextEncoding> wanted) {
    int32_t index = -1;
    for (int32_t i = 0; i < tag.FrameCount() && index < 0; ++i)
        if (FrameIDToString(tag.Frames.IDAt(static_cast<size_t>(i))) == "TXXX" && FrameDescription(tag, i) == description)
            index = i;
    // An empty value means removal, and it succeeds even if there was no such frame.
    if (value.empty()) {
        if (index >= 0) tag.DeleteFrame(index);
        return true;
    }
    if (index < 0) index = tag.AddFrame("TXXX");
    if (index < 0) return false;
    // Both strings share the single encoding byte, so they are tested joined together.
    const TextEncoding encoding = ChooseEncoding(tag.MajorVersion, wanted, description + value);
    std::vector<uint8_t> payload{static_cast<uint8_t>(encoding)};
    // The NUL after the description separates it from the value, which runs to the end of the
    // frame.
    AppendEncoded(payload, encoding, description, true);
    AppendEncoded(payload, encoding, value, false);
    SetPayload(tag, index, std::move(payload));
    return true;
}

bool WriteRating(TID3v2Tag& tag, const std::string& email, uint8_t rating) {
    int32_t index = -1;
    for (int32_t i = 0; i < tag.FrameCount() && index < 0; ++i)
        if (FrameIDToString(tag.Frames.IDAt(static_cast<size_t>(i))) == "POPM" &&
            FrameDescription(tag, i) == AnsiToUnicode(email))
            index = i;
    // A new frame, or one that cannot be decoded, starts with a play counter of four zero bytes.
    std::vector<uint8_t> counter{0, 0, 0, 0};
    if (index >= 0) {
        std::vector<uint8_t> old;
        if (PlainPayload(tag, index, old)) {
            const size_t end = std::find(old.begin(), old.end(), 0) - old.begin();
            // The play counter survives a new rating. With an address of 5 bytes the NUL is at 5,
            // the rating at 6 and the counter from 7 on. A frame that ends after the rating gives
            // an empty counter and stays without one.
            if (end + 2 <= old.size()) counter.assign(old.begin() + static_cast<long>(end) + 2, old.end());
        }
    } else {
        index = tag.AddFrame("POPM");
    }
    if (index < 0) return false;
    std::vector<uint8_t> payload(email.begin(), email.end());
    payload.push_back(0);
    payload.push_back(rating);
    payload.insert(payload.end(), counter.begin(), counter.end());
    SetPayload(tag, index, std::move(payload));
    return true;
}

}  // namespace tagwell::cli
