// SPDX-License-Identifier: LGPL-2.1-or-later
// The WAV writer behind the component's export: header layouts and the block copy from a channel.
#include "WavExport.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "AudioBackend.h"
#include "FileReplace.h"

namespace quavex {

namespace {

void Put(uint8_t* out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

void PutText(uint8_t* out, const char (&text)[5]) { std::memcpy(out, text, 4); }

// The file's size limit: the RIFF size field holds file size - 8.
constexpr uint64_t kMaxRiffSize = 0xFFFFFFFFull;

}  // namespace

uint64_t WavMaxDataBytes(const TWavFormat& Format) {
    const uint64_t room = kMaxRiffSize + 8 - Format.HeaderSize();
    const uint32_t align = std::max<uint32_t>(Format.BlockAlign(), 1);
    return room - room % align;
}

std::array<uint8_t, 46> WavHeader(const TWavFormat& Format, uint32_t DataBytes) {
    std::array<uint8_t, 46> h{};
    const uint32_t header = Format.HeaderSize();
    const uint16_t align = Format.BlockAlign();
    PutText(&h[0], "RIFF");
    Put(&h[4], DataBytes + header - 8, 4);
    PutText(&h[8], "WAVE");
    PutText(&h[12], "fmt ");
    Put(&h[16], Format.Float ? 18 : 16, 4);
    Put(&h[20], Format.Float ? 3 : 1, 2);
    Put(&h[22], Format.Channels, 2);
    Put(&h[24], Format.SampleRate, 4);
    Put(&h[28], Format.SampleRate * align, 4);
    Put(&h[32], align, 2);
    Put(&h[34], Format.Float ? 32 : 16, 2);
    if (Format.Float) Put(&h[36], 0, 2);  // no format extension
    const uint32_t data = WavDataSizeOffset(Format) - 4;
    PutText(&h[data], "data");
    Put(&h[data + 4], DataBytes, 4);
    return h;
}

TWavExportResult ExportChannelToWav(uint32_t Channel, const std::string& OutFile, int64_t EndPos,
                                    const TWavExportHooks& Hooks) {
    TWavExportResult result;
    audio::AudioChannelInfo info;
    if (!audio::ChannelGetInfo(Channel, &info)) return result;
    TWavFormat& format = result.Format;
    format.SampleRate = info.freq;
    format.Float = (info.flags & audio::AUDIO_SAMPLE_FLOAT) != 0;
    // Any channel count goes into the same header layout (readers take it as the channel count of
    // plain PCM or float data), as long as the block align fits its 16-bit field.
    if (info.chans == 0 || info.chans * (format.Float ? 4u : 2u) > 0xFFFFu || info.freq == 0 ||
        uint64_t{info.freq} * info.chans * (format.Float ? 4u : 2u) > 0xFFFFFFFFu) {
        result.Status = TWavExportStatus::BadFormat;
        return result;
    }
    format.Channels = static_cast<uint16_t>(info.chans);
    const uint32_t align = format.BlockAlign();
    const uint64_t maxData = WavMaxDataBytes(format);

    // A range known to be larger than the format allows is refused before anything is written.
    const int64_t start = std::max<int64_t>(audio::ChannelGetPosition(Channel, audio::AUDIO_POS_BYTE), 0);
    const int64_t length = audio::ChannelGetLength(Channel, audio::AUDIO_POS_BYTE);
    int64_t end = length;
    if (EndPos >= 1) end = length >= 0 ? std::min(EndPos, length) : EndPos;
    if (end >= 0 && end > start && static_cast<uint64_t>(end - start) > maxData) {
        result.Status = TWavExportStatus::TooLarge;
        return result;
    }

    // Set when the write callback stops for a reason of its own (not a file error).
    TWavExportStatus stopped = TWavExportStatus::Written;
    auto write = [&](quavex::toolkit::TFileStream& file) {
        const auto header = WavHeader(format, 0);
        if (!file.WriteExact(header.data(), format.HeaderSize())) return false;
        const auto buffer = std::make_unique<uint8_t[]>(WAV_EXPORT_BLOCK);
        const uint32_t block = WAV_EXPORT_BLOCK - WAV_EXPORT_BLOCK % align;
        uint64_t data = 0;
        for (;;) {
            if (audio::ChannelIsActive(Channel) == audio::AUDIO_ACTIVE_STOPPED) {
                // A channel freed under the export (by a handler run between blocks) has not
                // ended: what was copied is not the range asked for.
                if (audio::ErrorGetCode() == audio::AUDIO_ERROR_HANDLE) {
                    stopped = TWavExportStatus::ReadFailed;
                    return false;
                }
                break;
            }
            uint32_t want = block;
            if (EndPos >= 1) {
                const int64_t position = audio::ChannelGetPosition(Channel, audio::AUDIO_POS_BYTE);
                if (position < 0 || position >= EndPos) break;
                // The last block is cut at EndPos, to whole frames.
                const int64_t left = EndPos - position;
                if (left < want) want = static_cast<uint32_t>(left - left % align);
                if (want == 0) break;
            }
            const int64_t got = audio::ChannelGetData(Channel, buffer.get(), want);
            if (got < 0) {
                if (audio::ErrorGetCode() == audio::AUDIO_ERROR_ENDED) break;
                stopped = TWavExportStatus::ReadFailed;
                return false;
            }
            if (got == 0) break;
            if (data + static_cast<uint64_t>(got) > maxData) {
                stopped = TWavExportStatus::TooLarge;
                return false;
            }
            if (!file.WriteExact(buffer.get(), got)) return false;
            data += static_cast<uint64_t>(got);
            if (Hooks.BetweenBlocks) Hooks.BetweenBlocks();
            if (Hooks.Cancelled && Hooks.Cancelled()) {
                stopped = TWavExportStatus::Cancelled;
                break;
            }
            if (Hooks.Progress) {
                const int64_t position = audio::ChannelGetPosition(Channel, audio::AUDIO_POS_BYTE);
                const int64_t total = audio::ChannelGetLength(Channel, audio::AUDIO_POS_BYTE);
                if (position >= 0 && total > 0)
                    Hooks.Progress(static_cast<int>(static_cast<double>(position) / static_cast<double>(total) * 100));
            }
        }
        result.DataBytes = data;
        const auto sizes = WavHeader(format, static_cast<uint32_t>(data));
        const uint32_t dataField = WavDataSizeOffset(format);
        return file.Seek(WAV_RIFF_SIZE_OFFSET, quavex::toolkit::TSeekOrigin::Beginning) == WAV_RIFF_SIZE_OFFSET &&
               file.WriteExact(&sizes[WAV_RIFF_SIZE_OFFSET], 4) &&
               file.Seek(dataField, quavex::toolkit::TSeekOrigin::Beginning) == dataField &&
               file.WriteExact(&sizes[dataField], 4);
    };

    const quavex::toolkit::TReplaceOutcome outcome = quavex::toolkit::WriteFileWhole(OutFile, write);
    result.Error = outcome.Error > 0 ? outcome.Error : 0;
    if (outcome.Ok()) {
        result.Status = stopped == TWavExportStatus::Cancelled ? TWavExportStatus::Cancelled : TWavExportStatus::Written;
    } else if (stopped == TWavExportStatus::ReadFailed || stopped == TWavExportStatus::TooLarge) {
        result.Status = stopped;
        result.DataBytes = 0;
    } else {
        using TStage = quavex::toolkit::TReplaceOutcome::TStage;
        const bool creating = outcome.Stage == TStage::Preparing || outcome.Stage == TStage::CreatingTemporary;
        result.Status = creating ? TWavExportStatus::CannotCreate : TWavExportStatus::WriteFailed;
        result.DataBytes = 0;
    }
    return result;
}

}  // namespace quavex
