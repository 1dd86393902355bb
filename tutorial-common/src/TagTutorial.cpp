// SPDX-License-Identifier: LGPL-2.1-or-later
// The tutorial windows' actions on the two tags.
#include "TagTutorial.h"

#include <QFile>

#include "Conversions.h"

using namespace tagwell;

namespace tutorial {

namespace {

// The one spelling used to find, step through, add and save picture frames in the methods below.
constexpr std::string_view APIC = "APIC";
// The language given to both the comment and the lyrics frame in SaveID3v2.
const TLanguageID English = ToLanguageID("eng");

// The text fields of the tag by identifier, in the order the tab lists them.
QString Text(TID3v2Tag& tag, std::string_view id) { return FromUnicode(tag.GetUnicodeText(id)); }

}  // namespace

// ---- ID3v1 tab ----

TID3v1Fields TTagTutorial::LoadID3v1(const QString& FileName) {
    // Since the result of the load is ignored, clearing first keeps the values of a previously
    // loaded file from being returned for this one.
    ID3v1Tag.Clear();
    ID3v1Tag.LoadFromFile(ToUnicode(FileName));  // a file without a tag shows the cleared tag
    TID3v1Fields fields;
    fields.Title = FromAnsi(ID3v1Tag.Title);
    fields.Artist = FromAnsi(ID3v1Tag.Artist);
    fields.Album = FromAnsi(ID3v1Tag.Album);
    fields.Year = FromAnsi(ID3v1Tag.Year);
    fields.Comment = FromAnsi(ID3v1Tag.Comment);
    fields.Track = QString::number(ID3v1Tag.Track);
    fields.Genre = FromAnsi(ID3v1Tag.Genre);
    return fields;
}

// Every field of the tag object is overwritten before the save, so the object holds the new values
// even when writing the file fails.
int32_t TTagTutorial::SaveID3v1(const QString& FileName, const TID3v1Fields& Fields) {
    ID3v1Tag.Title = ToAnsi(Fields.Title);
    ID3v1Tag.Artist = ToAnsi(Fields.Artist);
    ID3v1Tag.Album = ToAnsi(Fields.Album);
    ID3v1Tag.Year = ToAnsi(Fields.Year);
    ID3v1Tag.Comment = ToAnsi(Fields.Comment);
    // A track text that is no valid number is stored as 0 and does not stop the save.
    ID3v1Tag.Track = TrackNumber(Fields.Track);
    ID3v1Tag.Genre = ToAnsi(Fields.Genre);
    return ID3v1Tag.SaveToFile(ToUnicode(FileName));
}

int32_t TTagTutorial::RemoveID3v1(const QString& FileName) {
    const int32_t result = ID3v1RemoveTag(ToUnicode(FileName));
    // After a failure the object is left alone, because the file may still have its tag.
    if (result == TAGMOOR_SUCCESS) ID3v1Tag.Clear();
    return result;
}

// ---- ID3v2 tab ----

TID3v2Display TTagTutorial::LoadID3v2(const QString& FileName) {
    // Frame indices belong to the tag loaded before, so the old one is dropped first. It stays -1
    // if the load fails or no picture can be read.
    CurrentAPICIndex = -1;
    TID3v2Display shown;
    shown.Result = ID3v2Tag.LoadFromFile(ToUnicode(FileName));
    // Filled in before the result is tested, so that the window has a version to show after a
    // failure too. Major 3 and minor 0 give "3.0".
    shown.Attributes.Version = QStringLiteral("%1.%2").arg(ID3v2Tag.MajorVersion).arg(ID3v2Tag.MinorVersion);
    if (shown.Result != TAGWELL_SUCCESS) return shown;

    // The header's flag as read; the frames are then brought to plain form for editing.
    shown.Attributes.Unsynchronised = ID3v2Tag.Unsynchronised;
    // Has to come after the header flag is copied and before the fields, the picture and the frame
    // list are read.
    ID3v2Tag.RemoveUnsynchronisationOnAllFrames();
    shown.Attributes.ExtendedHeader = ID3v2Tag.ExtendedHeader;
    shown.Attributes.Experimental = ID3v2Tag.Experimental;
    // The flag is taken from the version 3 extended header; for other major versions the check box
    // keeps its default of false.
    if (ID3v2Tag.MajorVersion == 3) shown.Attributes.CRCPresent = ID3v2Tag.ExtendedHeader3.CRCPresent;

    TID3v2Fields& f = shown.Fields;
    f.Title = Text(ID3v2Tag, "TIT2");
    f.Artist = Text(ID3v2Tag, "TPE1");
    f.Album = Text(ID3v2Tag, "TALB");
    f.Year = Text(ID3v2Tag, "TYER");
    // The recording time arrives as a number, not as text, and a value of 0 is shown as an empty
    // field.
    f.RecordingTime = FormatRecordingTime(ID3v2Tag.GetRecordingTime("TDRC"));
    f.Track = Text(ID3v2Tag, "TRCK");
    f.Genre = Text(ID3v2Tag, "TCON");
    std::u16string urlDescription;  // not shown
    f.URL = FromAnsi(ID3v2Tag.GetUnicodeURL("WXXX", urlDescription));

    TLanguageID language{};
    std::u16string description;
    f.Comment = FromUnicode(ID3v2Tag.GetUnicodeComment("COMM", language, description));
    // The language is a fixed-size array with no terminating zero to rely on, so its length is
    // passed along.
    f.CommentLanguage = FromAnsi(std::string_view(language.data(), language.size()));
    f.CommentDescription = FromUnicode(description);
    // Both variables are reused for the lyrics. Without the reset, a tag without lyrics could show
    // the language and description of its comment.
    language = {};
    description.clear();
    f.Lyrics = FromUnicode(ID3v2Tag.GetUnicodeLyrics("USLT", language, description));
    f.LyricsLanguage = FromAnsi(std::string_view(language.data(), language.size()));
    f.LyricsDescription = FromUnicode(description);
    // A language of fewer than three letters is padded with zero bytes: show only the letters.
    for (QString* l : {&f.CommentLanguage, &f.LyricsLanguage})
        if (const qsizetype zero = l->indexOf(QChar(0)); zero >= 0) l->truncate(zero);

    // This also sets CurrentAPICIndex, the starting point for NextAPIC and PreviousAPIC.
    shown.Picture = LoadAPIC(0);
    // One entry per frame in the same order, so a row number in the window's list is the frame
    // index that InspectFrame and RunFrameCommand expect.
    for (const auto& frame : ID3v2Tag.Frames) shown.FrameIDs << FromAnsi(FrameIDToString(frame->ID));
    return shown;
}

// Works on the tag object as it stands, so frames that have no field here are not touched.
// RecordingTime and the two language fields of the argument are not written. An empty comment or
// lyrics text skips its call and leaves any such frame in the object as it was.
int32_t TTagTutorial::SaveID3v2(const QString& FileName, const TID3v2Fields& Fields, bool Unsynchronised) {
    ID3v2Tag.SetUnicodeText("TIT2", ToUnicode(Fields.Title));
    ID3v2Tag.SetUnicodeText("TPE1", ToUnicode(Fields.Artist));
    ID3v2Tag.SetUnicodeText("TALB", ToUnicode(Fields.Album));
    ID3v2Tag.SetUnicodeText("TYER", ToUnicode(Fields.Year));
    ID3v2Tag.SetUnicodeText("TCON", ToUnicode(Fields.Genre));
    ID3v2Tag.SetUnicodeText("TRCK", ToUnicode(Fields.Track));
    ID3v2Tag.SetUnicodeURL("WXXX", ToAnsi(Fields.URL), u"Description");
    // The "Language ID:" fields are shown but the language written is always "eng".
    if (!Fields.Comment.isEmpty())
        ID3v2Tag.SetUnicodeComment("COMM", ToUnicode(Fields.Comment), English, ToUnicode(Fields.CommentDescription));
    if (!Fields.Lyrics.isEmpty())
        ID3v2Tag.SetUnicodeLyrics("USLT", ToUnicode(Fields.Lyrics), English, ToUnicode(Fields.LyricsDescription));
    // Comes after the setters so that the frames they have just written are covered too.
    if (Unsynchronised) ID3v2Tag.ApplyUnsynchronisationOnAllFrames();
    return ID3v2Tag.SaveToFile(ToUnicode(FileName));
}

int32_t TTagTutorial::RemoveID3v2(const QString& FileName) {
    const int32_t result = ID3v2RemoveTag(ToUnicode(FileName));
    if (result == TAGWELL_SUCCESS) {
        ID3v2Tag.Clear();
        // The cleared tag has no frame that the old index could refer to.
        CurrentAPICIndex = -1;
    }
    return result;
}

// ---- Pictures ----

std::optional<TAPICShown> TTagTutorial::LoadAPIC(int32_t Index) {
    // 0 can serve as the request for the first picture because a picture in frame 0 is itself the
    // first one. With pictures in frames 2 and 5, index 0 loads frame 2. A negative result means
    // there is no such frame.
    const int32_t frameIndex = Index == 0 ? ID3v2Tag.FrameExists(APIC) : Index;
    if (frameIndex < 0) return std::nullopt;
    TMemoryStream stream;
    std::string mime;
    std::u16string description;
    int32_t type = 0;
    if (!ID3v2Tag.GetUnicodeCoverPictureStream(frameIndex, stream, mime, description, type) || stream.Size() < 1)
        return std::nullopt;
    // Set after the last check, so a picture that cannot be read does not move the position
    // NextAPIC and PreviousAPIC count from.
    CurrentAPICIndex = frameIndex;
    TAPICShown shown;
    shown.FrameIndex = frameIndex;
    shown.Description = FromUnicode(description);
    shown.Type = FromUnicode(APICType2Str(type));
    shown.MIMEType = FromAnsi(mime);
    // The byte array makes its own copy, which is needed because the stream ends with this method.
    shown.Picture = QByteArray(reinterpret_cast<const char*>(stream.Memory()), static_cast<qsizetype>(stream.Size()));
    return shown;
}

std::optional<TAPICShown> TTagTutorial::NextAPIC() {
    // With nothing on show the index is -1, so the search accepts a picture from frame 0 on. With
    // pictures in frames 2 and 5 and 2 on show, it loads 5.
    for (int32_t i = 0; i < ID3v2Tag.FrameCount(); ++i)
        if (i > CurrentAPICIndex && FrameIDToString(ID3v2Tag.Frames[static_cast<size_t>(i)]->ID) == APIC)
            return LoadAPIC(i);
    return std::nullopt;
}

std::optional<TAPICShown> TTagTutorial::PreviousAPIC() {
    // Searches downwards to meet the nearest lower picture first. With the index at -1 no frame
    // qualifies.
    for (int32_t i = ID3v2Tag.FrameCount() - 1; i >= 0; --i)
        if (i < CurrentAPICIndex && FrameIDToString(ID3v2Tag.Frames[static_cast<size_t>(i)]->ID) == APIC)
            return LoadAPIC(i);
    return std::nullopt;
}

// CurrentAPICIndex keeps its value. Frames below the deleted one do not move, so PreviousAPIC can
// still search down from there.
bool TTagTutorial::DeleteCurrentAPIC() { return ID3v2Tag.DeleteFrame(CurrentAPICIndex); }

bool TTagTutorial::AddAPICFromFile(const QString& PictureFileName, const QString& Description) {
    // The frame has to exist before the picture can be stored in it by index. CurrentAPICIndex is
    // not changed, so the picture on show stays the same.
    const int32_t index = ID3v2Tag.AddFrame(APIC);
    if (index < 0) return false;
    if (ID3v2Tag.SetUnicodeCoverPictureFromFile(index, ToUnicode(Description), ToUnicode(PictureFileName),
                                                PictureMIMEType(PictureFileName), 3))
        return true;
    // A picture that could not be read leaves no empty frame: saved, it would be a frame without
    // MIME type or image.
    ID3v2Tag.DeleteFrame(index);
    return false;
}

TSaveAPICResult TTagTutorial::SaveFirstAPICToFile(const QString& FileName) {
    TSaveAPICResult result;
    TMemoryStream stream;
    std::string mime;
    std::u16string description;
    int32_t type = 0;
    // The frame is found by identifier, not by CurrentAPICIndex. Without a picture the result
    // keeps its default outcome, NoPicture, and no file is created.
    if (!ID3v2Tag.GetUnicodeCoverPictureStream(APIC, stream, mime, description, type)) return result;
    result.FileName = PictureFileNameForMIME(FileName, mime);
    QFile file(result.FileName);
    const auto size = static_cast<qint64>(stream.Size());
    // A short write counts as a failure. The flush is tested separately because QFile holds
    // written data in a buffer and close() ignores errors from flushing it.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
        file.write(reinterpret_cast<const char*>(stream.Memory()), size) == size && file.flush()) {
        file.close();
        if (file.error() == QFileDevice::NoError) {
            result.Outcome = TSaveAPICResult::Written;
            return result;
        }
    }
    result.Outcome = TSaveAPICResult::WriteFailed;
    result.Error = file.errorString();
    return result;
}

// ---- Frame inspector ----

std::optional<TFrameInspection> TTagTutorial::InspectFrame(int32_t FrameIndex) {
    // Also catches -1, the index a list without a selected row gives.
    if (FrameIndex < 0 || FrameIndex >= ID3v2Tag.FrameCount()) return std::nullopt;
    const TID3v2Frame& frame = *ID3v2Tag.Frames[static_cast<size_t>(FrameIndex)];
    TFrameInspection shown;
    shown.Size = QString::number(frame.Stream.Size());
    shown.TagAlterPreservation = frame.TagAlterPreservation;
    shown.FileAlterPreservation = frame.FileAlterPreservation;
    shown.ReadOnly = frame.ReadOnly;
    shown.GroupingIdentity = frame.GroupingIdentity;
    shown.Compressed = frame.Compressed;
    shown.Encrypted = frame.Encrypted;
    shown.Unsynchronised = frame.Unsynchronised;
    shown.DataLengthIndicator = frame.DataLengthIndicator;
    // Each pair of buttons is set from one flag and its opposite, so one button of the pair is
    // enabled and the other is not.
    shown.CompressEnabled = !frame.Compressed;
    shown.DeCompressEnabled = frame.Compressed;
    shown.ApplyUnsynchronisationEnabled = !frame.Unsynchronised;
    shown.RemoveUnsynchronisationEnabled = frame.Unsynchronised;
    // Shows the payload in its present state, so inspecting again after a successful
    // RunFrameCommand shows the changed bytes.
    shown.Dump = DumpPayload(frame.Stream.Bytes());
    return shown;
}

// Changes the frame in the loaded tag; the file itself changes when SaveID3v2 is called.
bool TTagTutorial::RunFrameCommand(int32_t FrameIndex, TFrameCommand Command) {
    if (FrameIndex < 0 || FrameIndex >= ID3v2Tag.FrameCount()) return false;
    TID3v2Frame& frame = *ID3v2Tag.Frames[static_cast<size_t>(FrameIndex)];
    switch (Command) {
        case TFrameCommand::DeCompress: return frame.DeCompress();
        case TFrameCommand::Compress: return frame.Compress();
        case TFrameCommand::RemoveUnsynchronisation: return frame.RemoveUnsynchronisation();
        case TFrameCommand::ApplyUnsynchronisation: return frame.ApplyUnsynchronisation();
    }
    return false;
}

}  // namespace tutorial
