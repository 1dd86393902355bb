// SPDX-License-Identifier: LGPL-2.1-or-later
// TagTutorial: what the controls of the tag tutorial windows do with the tag library, kept apart
// from the widgets so that the Qt Widgets window (Tagbench) and the Qt Quick window (Corvale) run
// the same steps in the same order. Each method is one control's action; it takes the texts of the
// controls it reads and returns what the window shows. Texts cross as QString: the windows are Qt
// programs, and the conversions to the library's UTF-16 and 8-bit strings live here, once.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "Tagmoor.h"
#include "Tagwell.h"

namespace tutorial {

// The seven ID3v1 fields as the window shows them (Track as decimal text, Genre as a name).
struct TID3v1Fields {
    QString Title, Artist, Album, Year, Comment, Track, Genre;
};

// The ID3v2 fields of the "Information:", "Comment:" and "Lyrics:" groups.
struct TID3v2Fields {
    QString Title, Artist, Album, Year, RecordingTime, Track, Genre, URL;
    QString Comment, CommentLanguage, CommentDescription;
    QString Lyrics, LyricsLanguage, LyricsDescription;
};

// The "Tag Attributes:" group: version label and the four check boxes.
struct TTagAttributes {
    QString Version;
    bool Unsynchronised = false;
    bool ExtendedHeader = false;
    bool Experimental = false;
    bool CRCPresent = false;
};

// A picture frame on show: its frame index, description, type name, MIME type and image bytes.
struct TAPICShown {
    int32_t FrameIndex = -1;
    QString Description;
    QString Type;
    QString MIMEType;
    QByteArray Picture;
};

// What loading the ID3v2 tab shows. On failure (Result not TAGWELL_SUCCESS) only the version as
// far as read is meaningful.
struct TID3v2Display {
    int32_t Result = tagwell::TAGWELL_ERROR;
    TTagAttributes Attributes;
    TID3v2Fields Fields;
    std::optional<TAPICShown> Picture;  // the first picture, when one could be read
    QStringList FrameIDs;               // every frame's identifier, in tag order
};

// The frame inspector: the nine attribute values, the enabled states of the four frame buttons and
// the hex dump of the payload.
struct TFrameInspection {
    QString Size;
    bool TagAlterPreservation = false;
    bool FileAlterPreservation = false;
    bool ReadOnly = false;
    bool GroupingIdentity = false;
    bool Compressed = false;
    bool Encrypted = false;
    bool Unsynchronised = false;
    bool DataLengthIndicator = false;
    bool CompressEnabled = false;
    bool DeCompressEnabled = false;
    bool ApplyUnsynchronisationEnabled = false;
    bool RemoveUnsynchronisationEnabled = false;
    QString Dump;
};

enum class TFrameCommand { DeCompress, Compress, RemoveUnsynchronisation, ApplyUnsynchronisation };

// The outcome of "Save APIC to file...".
struct TSaveAPICResult {
    enum { NoPicture, Written, WriteFailed } Outcome = NoPicture;
    QString FileName;  // the file written or tried (extension chosen by MIME type)
    QString Error;     // the operating system's reason when writing failed
};

class TTagTutorial {
public:
    tagwell::TID3v1Tag ID3v1Tag;
    tagwell::TID3v2Tag ID3v2Tag;
    // Frame index of the picture on show, -1 when none.
    int32_t CurrentAPICIndex = -1;

    // ---- ID3v1 tab ----
    // Clears the tag, loads it from the file (the result code is not shown) and returns its fields.
    TID3v1Fields LoadID3v1(const QString& FileName);
    // Copies the fields into the tag (Track through a decimal conversion giving 0 for text that is
    // not a number from 0 to 255) and saves it; returns the result code.
    int32_t SaveID3v1(const QString& FileName, const TID3v1Fields& Fields);
    // Removes the tag from the file; on success clears the tag object. Returns the result code.
    int32_t RemoveID3v1(const QString& FileName);

    // ---- ID3v2 tab ----
    // Loads the tag, removes unsynchronisation from all frames, and returns what the tab shows;
    // the first picture is put on show (CurrentAPICIndex) when it can be read.
    TID3v2Display LoadID3v2(const QString& FileName);
    // Writes the fields into the tag (frames created even for empty fields; comment and lyrics only
    // when their text is not empty, with the language "eng"), applies unsynchronisation when asked
    // and saves; returns the result code.
    int32_t SaveID3v2(const QString& FileName, const TID3v2Fields& Fields, bool Unsynchronised);
    // Removes the tag from the file; on success clears the tag object. Returns the result code.
    int32_t RemoveID3v2(const QString& FileName);

    // ---- Pictures ----
    // Index 0 means the first "APIC" frame, any other index that frame. Returns the picture and
    // makes it the one on show only when the frame reads with at least one byte.
    std::optional<TAPICShown> LoadAPIC(int32_t Index);
    // The next (first "APIC" frame above the one on show) or previous picture; nothing when none.
    std::optional<TAPICShown> NextAPIC();
    std::optional<TAPICShown> PreviousAPIC();
    // Deletes the frame on show; the result as DeleteFrame gives it.
    bool DeleteCurrentAPIC();
    // Appends an "APIC" frame with the picture file, its MIME type by extension and the type 3
    // (front cover). A file that cannot be read leaves no frame behind; returns false then.
    bool AddAPICFromFile(const QString& PictureFileName, const QString& Description);
    // Writes the first picture of the tag to FileName, its extension replaced by MIME type.
    TSaveAPICResult SaveFirstAPICToFile(const QString& FileName);

    // ---- Frame inspector ----
    // Nothing for an index outside the frame list.
    std::optional<TFrameInspection> InspectFrame(int32_t FrameIndex);
    // Runs a frame button's operation on the frame; false when there is no such frame or the
    // operation failed.
    bool RunFrameCommand(int32_t FrameIndex, TFrameCommand Command);
};

// ---- Helpers the windows share ----

// The dump of a payload: sixteen bytes a line, "0000016: " offsets, upper-case hexadecimal, the
// bytes as characters ("_" below 32 and for 255); lines joined by "\n".
QString DumpPayload(const std::vector<uint8_t>& Payload);
// The MIME type a picture file is stored with, by its extension in upper case: ".JPG" and ".JPEG"
// "image/jpeg", ".PNG" "image/png", ".BMP" "image/bmp", ".GIF" "image/gif", else empty.
std::string PictureMIMEType(const QString& FileName);
// FileName with its extension replaced by the one of the MIME type; unchanged for other types.
QString PictureFileNameForMIME(const QString& FileName, std::string_view MIMEType);
// A recording time as a date, and the time of day when it is not midnight, in the user's locale;
// empty for 0 or a value that is no date.
QString FormatRecordingTime(quavex::toolkit::TDateTime DateTime);
// The decimal track number of a text, 0 when it is not a whole number from 0 to 255.
uint8_t TrackNumber(const QString& Text);
// The words True and False.
QString BoolText(bool Value);

// The genre names the Widgets window offers (its own list, spelled as it spells them).
extern const std::array<const char*, 148> TutorialGenres;

}  // namespace tutorial
