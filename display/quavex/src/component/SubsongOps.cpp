// SPDX-License-Identifier: LGPL-2.1-or-later
// The component's subsong operations: filling a stream's subsong list from its tag, a mix-tag or
// a cue sheet, writing the list back into the tag's subsong frames, and saving it as a cue sheet.
#include <sys/stat.h>

#include <cerrno>

#include <QPointer>

#include "Quavex.h"
#include "Subsongs.h"
#include "TagPlacement.h"
#include "component/HostEvents.h"
#include "component/Reasons.h"

namespace quavex {

namespace {

bool FileExists(const std::u16string& FileName) {
    struct stat st {};
    return ::stat(quavex::toolkit::FileSystemName(FileName).c_str(), &st) == 0;
}

}  // namespace

bool TQuavex::StreamLoadSubsongs(int64_t Index) {
    TBassStreamItem* item = StreamItem(Index);
    // A free slot has no file whose sources could be read (an empty name would look for ".CUE"
    // in the working folder).
    if (!item || item->Name.empty()) return false;
    if (!item->Subsongs) item->Subsongs = std::make_unique<TSubsongSeeks>();
    // A slot whose tag could not be created reads its sources from an empty tag: the cue sheet
    // beside the file still counts.
    tagwell::TID3v2Tag blank;
    tagwell::TID3v2Tag& tag = item->ID3v2Tag ? *item->ID3v2Tag : blank;
    // Subsong frames, then a mix-tag, then the cue sheet beside the file; each frame list on its
    // own, errors of the mix-tag and the cue sheet end in a false result.
    return quavex::StreamLoadSubsongs(item->Name, tag, *item->Subsongs);
}

bool TQuavex::StreamLoadSubtracks(const std::u16string& FileName, tagwell::TID3v2Tag& Tag, TSubsongSeeks& Subsongs) {
    return quavex::StreamLoadSubtracks(FileName, Tag, Subsongs);
}

std::u16string TQuavex::StreamLoadCUE(int64_t Index, TStringList& Titles, TStringList& Artists, TStringList& Seeks,
                                      TStringList& Albums) {
    TBassStreamItem* item = StreamItem(Index);
    if (!item || item->Name.empty()) return {};
    const std::optional<std::u16string> cue = FindCueSheet(item->Name);
    if (!cue) return {};
    const std::u16string album = quavex::StreamLoadCUE(item->Name, Titles, Artists, Seeks, Albums);
    // The list read may go into the subsong frames, but only into a tag that keeps them already.
    if (bWriteSubsongs && item->ID3v2Tag && item->ID3v2Tag->FrameExists("SESP") >= 0)
        ID3v2_SaveSubsongs(Index, *item->ID3v2Tag, Titles, Artists, Seeks, Albums);
    return album;
}

bool TQuavex::ID3v2_SaveSubsongs(int64_t Index, tagwell::TID3v2Tag& Tag, const TStringList& Titles,
                                 const TStringList& Artists, const TStringList& Seeks, const TStringList& Albums) {
    TBassStreamItem* item = StreamItem(Index);
    if (!item) return false;
    const auto slot = static_cast<uint32_t>(Index);
    const bool slotsOwnTag = item->ID3v2Tag.get() == &Tag;
    if (!RaiseEvent(this, FBeforeTagSave, this, slot)) return false;
    bool saved = false;
    try {
        // The handler may have closed or reopened the slot: take its state now, and do not touch
        // a tag of the slot that went away with it.
        item = StreamItem(Index);
        const bool tagGone = slotsOwnTag && (!item || item->ID3v2Tag.get() != &Tag);
        const std::u16string name = item && !tagGone ? item->Name : std::u16string();
        const bool unsynchronise = item && item->ID3v2TagNeedsUnsynchronisation;
        // Only MPEG audio takes a new tag in front: other formats keep their own header first.
        saved = !name.empty() &&
                quavex::toolkit::ID3v2Placement(quavex::toolkit::FileSystemName(name)).Allowed &&
                quavex::ID3v2_SaveSubsongs(name, Tag, unsynchronise, Titles, Artists, Seeks, Albums);
        // The frames in memory stay plain for reading and for the next save.
        if (unsynchronise && !name.empty()) Tag.RemoveUnsynchronisationOnAllFrames();
    } catch (...) {
        (void)RaiseEvent(this, FAfterTagSave, this, slot, false);
        throw;
    }
    (void)RaiseEvent(this, FAfterTagSave, this, slot, saved);
    return saved;
}

bool TQuavex::StreamSaveCUE(int64_t Index, const std::u16string& FileName) {
    const TBassStreamItem* item = StreamItem(Index);
    if (!item || !item->Subsongs || item->Subsongs->Count() == 0) return false;
    const std::u16string cue = CueFileName(FileName);
    if (FileExists(cue) && !bSuppressErrors) {
        // Host code runs while the question is open and may free the component, close the slot
        // or open another stream into it: the sheet is written only for the stream it was asked
        // about.
        const QPointer<TQuavex> self(this);
        const uint64_t opening = SlotOpening(Index);
        const int answer = MessageDlg(u"File exists: " + cue + u"\r\nOverwrite?", TDialogKind::Confirmation,
                                      dbYes | dbNo);
        if (answer != mrYes || !self || SlotOpening(Index) != opening) return false;
        item = StreamItem(Index);
        if (!item || !item->Subsongs || item->Subsongs->Count() == 0) return false;
    }
    // A start that is no number raises its conversion error to the caller before anything is
    // written. An existing sheet is replaced only by a complete new one.
    const TStringList lines = BuildCueSheet(FileName, *item->Subsongs);
    errno = 0;
    if (!SaveCueSheet(lines, cue)) {
        // The system's reason, where the failing call left one.
        const int error = errno;
        MessageDlg(u"Error saving file: " + cue + (error != 0 ? u": " + SystemReason(error) : u""), TDialogKind::Error,
                   dbOK);
        return false;
    }
    return true;
}

}  // namespace quavex
