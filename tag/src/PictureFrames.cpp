// SPDX-License-Identifier: LGPL-2.1-or-later
// Attached picture frames: an encoding byte, the MIME type ended by a zero byte, the picture
// type, a terminated description and the image bytes. The setters write encoding 1 with the
// description as the byte-order mark FF FE, little-endian units and a zero unit.
#include <array>

#include "Payload.h"
#include "Tagwell.h"
#include "ErrorBoundary.h"

namespace tagwell {

bool TID3v2Tag::GetUnicodeCoverPictureStream(int32_t FrameIndex, TStream& PictureStream, std::string& MIMEType,
                                             std::u16string& Description, int32_t& CoverType) noexcept {
    MIMEType.clear();
    Description.clear();
    CoverType = 0;
    return quavex::toolkit::Guard(false, [&] {
        TID3v2Frame* frame = FrameAt(FrameIndex);
        const std::span<const uint8_t> bytes = NonEmptyPayload(frame);
        if (bytes.empty()) return false;
        const uint8_t encoding = bytes[0];
        std::string mime = ReadZeroTerminated(bytes, 1);
        size_t pos = std::min(bytes.size(), 1 + mime.size() + 1);
        if (pos < bytes.size()) CoverType = bytes[pos++];
        std::u16string description = ReadTerminatedString(encoding, bytes, pos);
        // The picture goes into the caller's stream, which may fail in its own way: a failed copy
        // of the image bytes leaves the other outputs valid.
        quavex::toolkit::Guard([&] {
            const size_t imageSize = bytes.size() - pos;
            auto* memory = dynamic_cast<TMemoryStream*>(&PictureStream);
            if (memory && imageSize > 0 && memory->Size() <= static_cast<int64_t>(imageSize)) {
                // The image is handed over without a copy: the stream shares the payload's memory.
                memory->Share(frame->Stream, pos, imageSize);
                return;
            }
            PictureStream.Seek(0, TSeekOrigin::Beginning);
            if (imageSize > 0) PictureStream.Write(bytes.data() + pos, static_cast<int64_t>(imageSize));
            PictureStream.Seek(0, TSeekOrigin::Beginning);
        });
        MIMEType = std::move(mime);
        Description = std::move(description);
        return true;
    });
}

bool TID3v2Tag::GetUnicodeCoverPictureStream(std::string_view FrameID, TStream& PictureStream, std::string& MIMEType,
                                             std::u16string& Description, int32_t& CoverType) noexcept {
    return GetUnicodeCoverPictureStream(FrameForGetting(*this, FrameID), PictureStream, MIMEType, Description,
                                        CoverType);
}

bool TID3v2Tag::SetUnicodeCoverPictureFromStream(int32_t FrameIndex, const std::u16string& Description,
                                                 TStream& PictureStream, const std::string& MIMEType,
                                                 int32_t CoverType) noexcept {
    return quavex::toolkit::Guard<bool>(false, [&]() -> bool {
        TID3v2Frame* frame = FrameAt(FrameIndex);
        if (!frame) return false;
        const int64_t imageSize = PictureStream.Size();
        if (imageSize < 0 || PictureStream.Seek(0, TSeekOrigin::Beginning) != 0) return false;
        std::vector<uint8_t> payload = ByteThenText(1, MIMEType);
        payload.reserve(MIMEType.size() + 2 * Description.size() + 5 + static_cast<size_t>(imageSize));
        payload.push_back(0);
        payload.push_back(static_cast<uint8_t>(CoverType & 0xFF));
        AppendUnicodeText(payload, Description);
        if (auto* memory = dynamic_cast<TMemoryStream*>(&PictureStream)) {
            // Bytes in memory are appended as they are: one copy, no zero fill first. The stream
            // is then left at its end, where reading a file stream leaves it.
            payload.insert(payload.end(), memory->Memory(), memory->Memory() + imageSize);
            memory->Seek(0, TSeekOrigin::End);
        } else {
            const size_t header = payload.size();
            payload.resize(header + static_cast<size_t>(imageSize));
            if (!PictureStream.ReadExact(payload.data() + header, imageSize)) return false;
        }
        ReplacePayload(*frame, std::move(payload));
        return true;
    });
}

bool TID3v2Tag::SetUnicodeCoverPictureFromStream(std::string_view FrameID, const std::u16string& Description,
                                                 TStream& PictureStream, const std::string& MIMEType,
                                                 int32_t CoverType) noexcept {
    const int32_t index = FrameForSetting(*this, FrameID);
    return index >= 0 && SetUnicodeCoverPictureFromStream(index, Description, PictureStream, MIMEType, CoverType);
}

bool TID3v2Tag::SetUnicodeCoverPictureFromFile(int32_t FrameIndex, const std::u16string& Description,
                                               const std::u16string& PictureFileName, const std::string& MIMEType,
                                               int32_t CoverType) noexcept {
    return quavex::toolkit::Guard<bool>(false, [&]() -> bool {
        if (!FrameAt(FrameIndex)) return false;
        TFileStream file;
        if (!file.Open(FileSystemName(PictureFileName), TFileMode::Read)) return false;
        return SetUnicodeCoverPictureFromStream(FrameIndex, Description, file, MIMEType, CoverType);
    });
}

bool TID3v2Tag::SetUnicodeCoverPictureFromFile(std::string_view FrameID, const std::u16string& Description,
                                               const std::u16string& PictureFileName, const std::string& MIMEType,
                                               int32_t CoverType) noexcept {
    // Open the picture first, so that a missing file adds no empty frame: on purpose, a picture
    // that cannot be read leaves the tag as it was (false, and no frame added).
    return quavex::toolkit::Guard<bool>(false, [&]() -> bool {
        TFileStream file;
        if (!file.Open(FileSystemName(PictureFileName), TFileMode::Read)) return false;
        return SetUnicodeCoverPictureFromStream(FrameID, Description, file, MIMEType, CoverType);
    });
}

std::u16string APICType2Str(int32_t PictureType) {
    static constexpr std::array<const char16_t*, 21> names{
        u"Other",
        u"32x32 pixels 'file icon' (PNG only)",
        u"Other file icon",
        u"Cover (front)",
        u"Cover (back)",
        u"Leaflet page",
        u"Media (e.g. label side of CD)",
        u"Lead artist/lead performer/soloist",
        u"Artist/performer",
        u"Conductor",
        u"Band/Orchestra",
        u"Composer",
        u"Lyricist/text writer",
        u"Recording Location",
        u"During recording",
        u"During performance",
        u"Movie/video screen capture",
        u"A bright coloured fish",
        u"Illustration",
        u"Band/artist logotype",
        u"Publisher/Studio logotype",
    };
    if (PictureType < 0 || PictureType >= static_cast<int32_t>(names.size())) return names[0];
    return names[static_cast<size_t>(PictureType)];
}

}  // namespace tagwell
