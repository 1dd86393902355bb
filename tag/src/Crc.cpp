// The CRC-32 of ISO 3309 (zlib's crc32) over byte runs, streams and a tag's frames.
#include <zlib.h>

#include "Tagwell.h"

namespace tagwell {

void CalcCRC32(const uint8_t* P, uint32_t ByteCount, uint32_t& CRCValue) {
    // zlib's crc32 inverts before and after; this running form does neither.
    if (ByteCount == 0 || P == nullptr) return;
    CRCValue = ~static_cast<uint32_t>(crc32(~CRCValue & 0xFFFFFFFFu, P, ByteCount));
}

bool CalculateStreamCRC32(TMemoryStream& Stream, uint32_t& CRCValue) {
    CRCValue = 0xFFFFFFFF;
    bool ok = false;
    try {
        const auto& bytes = Stream.Bytes();
        size_t done = 0;
        while (done < bytes.size()) {
            const auto n = static_cast<uint32_t>(std::min<size_t>(bytes.size() - done, 1u << 30));
            CalcCRC32(bytes.data() + done, n, CRCValue);
            done += n;
        }
        ok = !bytes.empty();
    } catch (...) {
        ok = false;
    }
    CRCValue = ~CRCValue;
    return ok;
}

uint32_t TID3v2Tag::CalculateTagCRC32() {
    uint32_t crc = 0;
    const bool wasUnsynchronised = Unsynchronised;
    try {
        if (wasUnsynchronised) RemoveUnsynchronisationOnAllFrames();
        TMemoryStream frames;
        if (WriteAllFrames(frames) == TAGWELL_SUCCESS && !CalculateStreamCRC32(frames, crc)) crc = 0;
    } catch (...) {
        crc = 0;
    }
    if (wasUnsynchronised) ApplyUnsynchronisationOnAllFrames();
    return crc;
}

}  // namespace tagwell
