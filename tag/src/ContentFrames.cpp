// SPDX-License-Identifier: LGPL-2.1-or-later
// Comment and lyrics frames: an encoding byte, a three-byte language code, a terminated
// description and the text. The setters write encoding 1: the description and the text each as
// the byte-order mark FF FE, little-endian units and a zero unit. (Every UTF-16 string of the
// frame carries its mark, as the ID3v2 standard asks; readers such as TagLib drop a description
// without one. The reader takes a leading mark off the description.)
#include <algorithm>

#include "Payload.h"
#include "Tagwell.h"
#include "ErrorBoundary.h"

namespace tagwell {

namespace {

// Offset just after the first FF FE pair from pos on, scanning as a byte reader does (the byte
// after an FF is consumed even when it is not FE); bytes.size() when there is none.
size_t SkipToByteOrderMark(std::span<const uint8_t> bytes, size_t pos) {
    while (pos < bytes.size()) {
        if (bytes[pos++] != 0xFF) continue;
        if (pos < bytes.size() && bytes[pos++] == 0xFE) return pos;
    }
    return bytes.size();
}

}  // namespace

std::u16string TID3v2Tag::GetUnicodeContent(int32_t FrameIndex, TLanguageID& LanguageID, std::u16string& Description) noexcept {
    LanguageID = {};
    Description.clear();
    return quavex::toolkit::Guard<std::u16string>({}, [&]() -> std::u16string {
        const std::span<const uint8_t> bytes = NonEmptyPayload(FrameAt(FrameIndex));
        if (bytes.empty()) return {};
        const uint8_t encoding = bytes[0];
        const size_t languageBytes = std::min<size_t>(3, bytes.size() - 1);
        std::copy_n(bytes.begin() + 1, languageBytes, LanguageID.begin());
        size_t pos = 1 + languageBytes;
        if (!KnownEncoding(encoding)) return {};
        Description = ReadTerminatedString(encoding, bytes, pos);
        if (encoding == 1) {
            pos = SkipToByteOrderMark(bytes, pos);
            return DecodeUnits(bytes.data() + pos, bytes.size() - pos, false);
        }
        // Encodings 0, 2 and 3 carry no byte-order mark: the text follows the terminator.
        const size_t rest = bytes.size() - pos;
        if (encoding == 2) return DecodeUnits(bytes.data() + pos, rest, true);
        return DecodeText(encoding, bytes.data() + pos, rest);
    });
}

std::u16string TID3v2Tag::GetUnicodeContent(std::string_view FrameID, TLanguageID& LanguageID,
                                            std::u16string& Description) noexcept {
    return GetUnicodeContent(FrameForGetting(*this, FrameID), LanguageID, Description);
}

bool TID3v2Tag::SetUnicodeContent(int32_t FrameIndex, const std::u16string& Content, const TLanguageID& LanguageID,
                                  const std::u16string& Description) noexcept {
    return quavex::toolkit::Guard<bool>(false, [&]() -> bool {
        TID3v2Frame* frame = FrameAt(FrameIndex);
        if (!frame) return false;
        std::vector<uint8_t> payload = ByteThenText(1, std::string_view(LanguageID.data(), LanguageID.size()));
        AppendUnicodeText(payload, Description);
        AppendUnicodeText(payload, Content);
        ReplacePayload(*frame, std::move(payload));
        return true;
    });
}

bool TID3v2Tag::SetUnicodeContent(std::string_view FrameID, const std::u16string& Content,
                                  const TLanguageID& LanguageID, const std::u16string& Description) noexcept {
    const int32_t index = FrameForSetting(*this, FrameID);
    return index >= 0 && SetUnicodeContent(index, Content, LanguageID, Description);
}

// The comment and lyrics names do exactly what the content methods do.
std::u16string TID3v2Tag::GetUnicodeComment(int32_t FrameIndex, TLanguageID& LanguageID, std::u16string& Description) noexcept {
    return GetUnicodeContent(FrameIndex, LanguageID, Description);
}
std::u16string TID3v2Tag::GetUnicodeComment(std::string_view FrameID, TLanguageID& LanguageID,
                                            std::u16string& Description) noexcept {
    return GetUnicodeContent(FrameID, LanguageID, Description);
}
bool TID3v2Tag::SetUnicodeComment(int32_t FrameIndex, const std::u16string& Comment, const TLanguageID& LanguageID,
                                  const std::u16string& Description) noexcept {
    return SetUnicodeContent(FrameIndex, Comment, LanguageID, Description);
}
bool TID3v2Tag::SetUnicodeComment(std::string_view FrameID, const std::u16string& Comment,
                                  const TLanguageID& LanguageID, const std::u16string& Description) noexcept {
    return SetUnicodeContent(FrameID, Comment, LanguageID, Description);
}
std::u16string TID3v2Tag::GetUnicodeLyrics(int32_t FrameIndex, TLanguageID& LanguageID, std::u16string& Description) noexcept {
    return GetUnicodeContent(FrameIndex, LanguageID, Description);
}
std::u16string TID3v2Tag::GetUnicodeLyrics(std::string_view FrameID, TLanguageID& LanguageID,
                                           std::u16string& Description) noexcept {
    return GetUnicodeContent(FrameID, LanguageID, Description);
}
bool TID3v2Tag::SetUnicodeLyrics(int32_t FrameIndex, const std::u16string& Lyrics, const TLanguageID& LanguageID,
                                 const std::u16string& Description) noexcept {
    return SetUnicodeContent(FrameIndex, Lyrics, LanguageID, Description);
}
bool TID3v2Tag::SetUnicodeLyrics(std::string_view FrameID, const std::u16string& Lyrics, const TLanguageID& LanguageID,
                                 const std::u16string& Description) noexcept {
    return SetUnicodeContent(FrameID, Lyrics, LanguageID, Description);
}

TLanguageID ToLanguageID(std::string_view Language) {
    TLanguageID id{};
    AnsiStringToPAnsiChar(Language, id.data(), 3);
    return id;
}

}  // namespace tagwell
