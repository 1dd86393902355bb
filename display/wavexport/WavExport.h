// SPDX-License-Identifier: LGPL-2.1-or-later
// Saving the decoded samples of an audio channel as a WAV file: 16-bit integer PCM behind a
// 44-byte header, or 32-bit IEEE float behind a 46-byte header, as the channel delivers them.
//
// Any channel count is written into the same two layouts (plain PCM or float format tags, no
// extensible format): libsndfile and sox read 6 and more channels from them as they are. The
// sample data follows the header directly.
//
// The file is written whole through a temporary file in its folder that replaces the target only
// when the export ends (also when it ends by cancellation): an export that fails leaves an earlier
// file of that name as it was, and no partial file behind.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace quavex {

// The sample layout of a WAV file.
struct TWavFormat {
    uint32_t SampleRate = 0;
    uint16_t Channels = 0;
    bool Float = false;  // 32-bit IEEE float; else 16-bit integer PCM

    uint16_t BlockAlign() const { return static_cast<uint16_t>(Channels * (Float ? 4u : 2u)); }
    uint32_t HeaderSize() const { return Float ? 46u : 44u; }
};

// Offsets of the two size fields.
inline constexpr uint32_t WAV_RIFF_SIZE_OFFSET = 4;
inline uint32_t WavDataSizeOffset(const TWavFormat& Format) { return Format.Float ? 42u : 40u; }

// The most sample data a WAV file can hold: the RIFF size field (file size - 8) is 32 bits.
uint64_t WavMaxDataBytes(const TWavFormat& Format);

// The header for DataBytes of sample data (DataBytes at most WavMaxDataBytes).
std::array<uint8_t, 46> WavHeader(const TWavFormat& Format, uint32_t DataBytes);

// What a channel export ended with.
enum class TWavExportStatus {
    Written,      // to the end of the range or of the channel
    Cancelled,    // stopped by the cancel test; the file holds what was copied
    NoChannel,    // the channel gives no information (not a channel)
    BadFormat,    // a channel layout the header cannot describe; nothing written
    TooLarge,     // the range holds more than a WAV file can; nothing written
    CannotCreate, // the file (or its temporary file) could not be created
    WriteFailed,  // writing or replacing the file failed
    ReadFailed,   // the channel reported an error other than its end
};

struct TWavExportResult {
    TWavExportStatus Status = TWavExportStatus::NoChannel;
    TWavFormat Format;
    uint64_t DataBytes = 0;  // sample bytes in the file
    int Error = 0;           // errno of a file failure
    // The file was written (to its end or up to a cancellation).
    bool Ok() const { return Status == TWavExportStatus::Written || Status == TWavExportStatus::Cancelled; }
};

struct TWavExportHooks {
    // Called after each block is written: lets pending events be handled.
    std::function<void()> BetweenBlocks;
    // Polled after BetweenBlocks: true stops the copy.
    std::function<bool()> Cancelled;
    // Percent of the channel read so far (position / length x 100, truncated), after each block.
    std::function<void(int)> Progress;
};

// The copy's block: one buffer of this size for the whole export.
inline constexpr uint32_t WAV_EXPORT_BLOCK = 20480;

// Copies the decoded samples of Channel from its current position into OutFile (a file-system
// name): up to the byte position EndPos of the channel (exclusive, cut to whole sample frames),
// or to the channel's end when EndPos < 1. The header follows the channel's own sample format
// (the float flag it reports). Nothing is written when the range holds more than a WAV file can.
TWavExportResult ExportChannelToWav(uint32_t Channel, const std::string& OutFile, int64_t EndPos,
                                    const TWavExportHooks& Hooks = {});

}  // namespace quavex
