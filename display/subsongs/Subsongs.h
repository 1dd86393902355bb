// SPDX-License-Identifier: LGPL-2.1-or-later
// The sources of a stream's subsong list and its writers: the four subsong frames of the file's
// ID3v2 tag ("SESP" starts, "SEST" titles, "SESA" artists, "SEAT" album titles), a mix-tag kept
// by another program in a "TXXX" frame, and a cue sheet beside the audio file.
//
// These are the operations the display component calls; it adds its events and dialogs around
// them and passes its own state (the stream's file name, its tag) as parameters.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "SubsongSeeks.h"
#include "Tagwell.h"

namespace quavex {

using tagwell::TID3v2Tag;

// --- Subsong frames -------------------------------------------------------------------------

// The text of the first frame with FrameID, a compressed frame being decompressed (in the tag)
// first; empty when there is no such frame.
std::u16string GetFrameText(TID3v2Tag& Tag, std::string_view FrameID);

// Fills Subsongs from the subsong frames when Tag has a "SESP" frame: Seeks from "SESP", then
// Titles, Artists and AlbumTitles from "SEST", "SESA" and "SEAT", each cut or padded with empty
// entries to as many entries as Seeks. AlbumTitle is left alone. False when there is no "SESP".
bool LoadSubsongFrames(TID3v2Tag& Tag, TSubsongSeeks& Subsongs);

// Writes the four lists into the subsong frames of Tag (creating missing frames), applies
// unsynchronisation to all frames when NeedsUnsynchronisation is set, and saves the tag into
// FileName. True when the save succeeded.
bool ID3v2_SaveSubsongs(const std::u16string& FileName, TID3v2Tag& Tag, bool NeedsUnsynchronisation,
                        const TStringList& Titles, const TStringList& Artists, const TStringList& Seeks,
                        const TStringList& Albums);

// --- Mix-tag ----------------------------------------------------------------------------------

// The text that announces a mix-tag on the second line of a frame's text.
inline constexpr std::u16string_view MIXTAG_SIGNATURE = u"#Helium2 MixTag";

// Reads a mix-tag from Tag into Subsongs: each track's artist, title and start (the sum of the
// lengths of the tracks before it). True when a mix-tag frame was found. FileName is not used.
bool StreamLoadSubtracks(const std::u16string& FileName, TID3v2Tag& Tag, TSubsongSeeks& Subsongs);

// Replaces the HTML character references that mix-tags use (78 of them, "&amp;" first) by their
// characters; other references stay as they are.
std::u16string DecodeHTMLEntities(std::u16string S);

// --- Cue sheets -------------------------------------------------------------------------------

// A cue sheet that cannot be read as a list of subsongs.
class ECueSheetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// FileName with its extension replaced by ".CUE" (appended when it has none).
std::u16string CueFileName(const std::u16string& FileName);

// The cue sheet beside the audio file FileName: the file named like it with the extension "cue"
// in any case. ".CUE" wins over the others, then ".cue", then the rest in name order.
std::optional<std::u16string> FindCueSheet(const std::u16string& FileName);

// "MM:SS:FF" (minutes, seconds, frames of 1/75 second) as milliseconds, truncated. The minutes
// may have more than two digits. Raises EConvertError for any other text.
int64_t CueTimeToMilliseconds(std::u16string_view Time);
// Milliseconds as "MM:SS:FF": at least two digits of minutes, frames truncated.
std::u16string MillisecondsToCueTime(uint32_t Milliseconds);

// Reads the cue sheet lines of a file into the four lists (cleared first) and gives the album
// title. Raises quavex::toolkit::EStringListError when the lines end where a track needs more of them
// (no lines at all, a track line that is the last line, a track without an "INDEX" line) and
// EConvertError for an "INDEX" time that is no cue time.
std::u16string ReadCueSheet(const TStringList& Lines, TStringList& Titles, TStringList& Artists,
                            TStringList& Seeks, TStringList& Albums);

// Reads the cue sheet beside the audio file FileName (see FindCueSheet) with ReadCueSheet. When
// there is none, nothing changes and the result is empty. Raises ECueSheetError when the file
// cannot be read, and the errors of ReadCueSheet.
std::u16string StreamLoadCUE(const std::u16string& FileName, TStringList& Titles, TStringList& Artists,
                             TStringList& Seeks, TStringList& Albums);

// The lines of a cue sheet for the audio file FileName holding Subsongs. Raises EConvertError
// when a start is not a decimal integer from 0 to 4294967295.
TStringList BuildCueSheet(const std::u16string& FileName, const TSubsongSeeks& Subsongs);

// Writes cue-sheet lines to CueFile, each ended by CR LF: in ISO-8859-1 when every character has
// a byte there, otherwise in UTF-8 with a byte-order mark. False when the file cannot be written.
bool SaveCueSheet(const TStringList& Lines, const std::u16string& CueFile);

// --- All sources --------------------------------------------------------------------------------

// Where StreamLoadSubsongs found the list.
enum class TSubsongSource { None, Frames, MixTag, CueSheet };

// Fills Subsongs from the first source that has it: the subsong frames of Tag, a mix-tag in Tag,
// the cue sheet beside FileName. False when reading the mix-tag or the cue sheet raised an error
// (Subsongs then holds what was read). Source, when given, tells which source it was; Error, when
// given, receives the message of that error.
bool StreamLoadSubsongs(const std::u16string& FileName, TID3v2Tag& Tag, TSubsongSeeks& Subsongs,
                        TSubsongSource* Source = nullptr, std::string* Error = nullptr);

}  // namespace quavex
