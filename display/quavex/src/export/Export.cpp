// SPDX-License-Identifier: LGPL-2.1-or-later
// Saving a range of a stream as a WAV file: a decode channel of its own (or the host's), the
// block copy of the WAV writer with the component's Cancel and Progress, and its messages.
#include <QCoreApplication>
#include <QPointer>

#include "AudioBackend.h"
#include "Quavex.h"
#include "WavExport.h"
#include "component/HostEvents.h"
#include "component/Reasons.h"

namespace quavex {

namespace {

// Creation flags of the export's decode channel: the module loader is tried first, then the
// stream loader.
constexpr uint32_t kMusicFlags =
    audio::AUDIO_UNICODE | audio::AUDIO_STREAM_DECODE | audio::AUDIO_MUSIC_STOPBACK | audio::AUDIO_STREAM_PRESCAN;
constexpr uint32_t kStreamFlags = audio::AUDIO_UNICODE | audio::AUDIO_STREAM_DECODE | audio::AUDIO_STREAM_PRESCAN;

std::u16string Decimal(int64_t value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// Why an export failed: what went wrong with the channel, else the system's words for the file's
// error.
std::u16string ExportReason(const TWavExportResult& Result) {
    switch (Result.Status) {
    case TWavExportStatus::NoChannel: return u"the decoding channel is gone";
    case TWavExportStatus::BadFormat: return u"a sample layout a WAV file cannot hold";
    case TWavExportStatus::TooLarge: return u"the range holds more than a WAV file can";
    case TWavExportStatus::ReadFailed: return u"decoding the stream failed";
    default: return Result.Error != 0 ? SystemReason(Result.Error) : u"the file cannot be written";
    }
}

}  // namespace

bool TQuavex::StreamSaveWAV(int64_t Index, const std::u16string& OutFileName, int64_t StartPos, int64_t EndPos) {
    return SaveWAV(Index, OutFileName, StartPos, EndPos, false);
}

bool TQuavex::StreamSaveWAV32(int64_t Index, const std::u16string& OutFileName, int64_t StartPos, int64_t EndPos) {
    return SaveWAV(Index, OutFileName, StartPos, EndPos, true);
}

bool TQuavex::SaveWAV(int64_t Index, const std::u16string& OutFileName, int64_t StartPos, int64_t EndPos,
                      bool FloatSamples) {
    const TBassStreamItem* item = StreamItem(Index);
    if (!item) return false;
    // The name is taken now: a handler run between blocks may close the slot.
    const std::u16string name = item->Name;

    uint32_t channel = 0;
    // A handler that frees the component ends the export; a channel it gave stays the host's.
    if (!RaiseEvent(this, FOnNeedBASSDecodeChannelHandle, this, static_cast<uint32_t>(Index), channel)) return false;
    const bool owned = channel == 0;
    if (owned) {
        const uint32_t floatFlag = FloatSamples ? audio::AUDIO_SAMPLE_FLOAT : 0;
        channel = audio::MusicLoad(false, name.c_str(), 0, 0, kMusicFlags | floatFlag, 0);
        if (channel == 0) channel = audio::StreamCreateFile(false, name.c_str(), 0, 0, kStreamFlags | floatFlag);
    }
    if (channel == 0) return false;
    auto release = [&] {
        if (!owned) return;
        audio::MusicFree(channel);
        audio::StreamFree(channel);
    };

    if (StartPos >= 1 && !audio::ChannelSetPosition(channel, StartPos, audio::AUDIO_POS_BYTE) && !bSuppressErrors) {
        MessageDlg(u"Error: Sampling WAV, setting position: " + Decimal(StartPos) + u": " +
                       AudioReason(audio::ErrorGetCode()),
                   TDialogKind::Error, dbOK);
        release();
        return false;
    }

    // Host handlers run between blocks; one of them may even free the component.
    const QPointer<TQuavex> self(this);
    TWavExportHooks hooks;
    hooks.BetweenBlocks = [] { QCoreApplication::processEvents(); };
    hooks.Cancelled = [&] { return !self || bCancel.load(); };
    hooks.Progress = [&](int percent) { bProgress.store(percent); };
    const TWavExportResult result = ExportChannelToWav(channel, quavex::toolkit::FileSystemName(OutFileName), EndPos, hooks);
    release();
    if (!self) return false;

    if (!result.Ok()) {
        MessageDlg(u"Error: Streaming WAV: " + OutFileName + u": " + ExportReason(result), TDialogKind::Error, dbOK);
        if (!self) return false;  // the host's events run while the box is open
    }
    bCancel.store(false);
    bProgress.store(0);
    return result.Ok();
}

}  // namespace quavex
