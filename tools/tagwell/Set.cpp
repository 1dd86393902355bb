// SPDX-License-Identifier: LGPL-2.1-or-later
// tagwell set: edits frames of the ID3v2 tag (and the ID3v1 tag) of each file named, creating a
// tag when a file has none. Each option is one entry of the table below; an option either shapes
// the run (settings), qualifies the content options after it, or is an edit, applied in
// command-line order. Every value is tried on an empty tag before any file is touched, so a value
// that cannot be stored stops the run before it starts.
#include <algorithm>
#include <filesystem>
#include <map>
#include <cctype>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <vector>

#include "Batch.h"
#include "Commands.h"
#include "Editing.h"
#include "FileTimes.h"
#include "ID3v1FromV2.h"
#include "Import.h"
#include "NameTemplate.h"
#include "SetContent.h"
#include "TagConversion.h"
#include "TextPayload.h"

namespace tagwell::cli {

namespace {

// Turns the command line into one plan and applies it to each file of the batch. Set looks up the
// options in a table, tries the edits on scratch tags, reads any import and gathers everything in
// the plan, which is only read once the batch runs. SetOne then locks and loads a file, edits its
// tags in memory and saves after its checks have passed. The edit functions share one signature
// and tell a trial from a real file by the empty file name in their context.
struct SetSettings {
    uint8_t newTagVersion = 3;
    bool convertTo24 = false;
    std::optional<TextEncoding> encoding;
    bool preserveTimes = false;
    bool v1FromV2 = false;
    bool dryRun = false;
    bool force = false;  // a new tag also in front of a file that is neither MPEG audio nor tagged
    std::optional<std::string> jsonImport;  // --from-json FILE
    std::optional<std::string> csvImport;   // --from-csv FILE
};

// What an edit knows besides its value: the qualifiers before it, the run's settings and the
// file's place among the files named (for --track auto).
struct EditContext {
    // The references point into the plan and at locals of the caller, so a context must not
    // outlive the one edit call it is made for.
    const ContentQualifiers& qualifiers;
    const SetSettings& settings;
    // Counts from 0; SetTrack adds the 1.
    size_t index;
    size_t total;
    const std::string& file;  // empty while the edits are tried before the run
    std::ostream& report;     // where --dry-run tells what an edit would set
    std::ostream& notes;      // where an edit tells what it could not store as given
    bool& fileProblem;        // set by an edit that fails for what the file is, not for its value
};

using EditFunction = std::function<bool(TID3v2Tag&, const std::string& value, const EditContext&, std::string& error)>;

// Decides what Set does with an option: a setting is stored at once, a qualifier changes the state
// that later edits copy, and the two edit kinds are queued in the plan after the other's fashion,
// each in its own list.
enum class Kind { Setting, Qualifier, Edit, ID3v1 };

// A Setting entry needs configure and an Edit entry needs edit, since Set calls them without a
// null check. Qualifier and ID3v1 entries have neither: they are handled by name, in Qualify and
// SetID3v1Field.
struct SetOption {
    const char* name;
    const char* valueName;  // nullptr for an option without a value
    const char* help;
    Kind kind;
    std::function<bool(SetSettings&, const std::string& value, std::string& error)> configure = nullptr;
    EditFunction edit = nullptr;
};

// The option points into the static table and stays valid for the whole run. The qualifiers are a
// copy, so a later --language or --description does not change an edit already queued.
struct SetEdit {
    const SetOption* option;
    std::string value;
    ContentQualifiers qualifiers;
};

// ID=VALUE split at the first "=", the identifier checked to be a text frame's.
bool SplitAssignment(const std::string& value, std::string& left, std::string& right) {
    // "TIT2=a=b" gives "TIT2" and "a=b". Either side may come out empty; the callers decide
    // whether that is allowed.
    const auto equals = value.find('=');
    if (equals == std::string::npos) return false;
    left = value.substr(0, equals);
    right = value.substr(equals + 1);
    return true;
}

bool SetText(TID3v2Tag& tag, const std::string& value, const EditContext& c, std::string& error) {
    std::string id, text;
    // The length is tested first, so that ToFrameID and id[0] see four characters. TXXX is kept
    // out because it also needs a description, which --user-text takes.
    if (!SplitAssignment(value, id, text) || id.size() != 4 || !ValidFrameID(ToFrameID(id)) || id[0] != 'T' ||
        id == "TXXX") {
        error = "--text wants ID=VALUE with a text frame identifier (T000 to TZZZ, not TXXX): " + value;
        return false;
    }
    // The values of one identifier given more than once arrive joined by NUL (see Set): separate
    // strings in an ID3v2.4 frame, joined with "/" in ID3v2.3, which holds one value a frame.
    std::u16string values = Utf8ToUnicode(text);
    if (tag.MajorVersion != 4) std::replace(values.begin(), values.end(), u'\0', u'/');
    if (!WriteTextFrame(tag, id, values, c.settings.encoding)) {
        error = "cannot set " + id;
        return false;
    }
    return true;
}

bool SetUserText(TID3v2Tag& tag, const std::string& value, const EditContext& c, std::string& error) {
    std::string description, text;
    if (!SplitAssignment(value, description, text)) {
        error = "--user-text wants DESCRIPTION=VALUE: " + value;
        return false;
    }
    if (!WriteUserText(tag, Utf8ToUnicode(description), Utf8ToUnicode(text), c.settings.encoding)) {
        error = "cannot set TXXX";
        return false;
    }
    return true;
}

bool DeleteFrame(TID3v2Tag& tag, const std::string& value, const EditContext&, std::string& error) {
    const auto colon = value.find(':');
    const std::string id = value.substr(0, colon);
    if (id.size() != 4 || !ValidFrameID(ToFrameID(id))) {
        error = "--delete wants ID or ID:DESCRIPTION with a frame identifier such as COMM: " + value;
        return false;
    }
    // "COMM" leaves the description unset and means every such frame, whereas "COMM:" passes an
    // empty description and is a narrower request.
    std::optional<std::u16string> description;
    if (colon != std::string::npos) description = Utf8ToUnicode(value.substr(colon + 1));
    DeleteFrames(tag, id, description);
    return true;
}

bool SetRating(TID3v2Tag& tag, const std::string& value, const EditContext&, std::string& error) {
    const auto colon = value.find(':');
    const std::string number = value.substr(0, colon);
    const std::string email = colon == std::string::npos ? std::string() : value.substr(colon + 1);
    // Three digits at most keep std::stoi below from overflowing, and it is reached only when this
    // test holds.
    const bool digits = !number.empty() && number.size() <= 3 &&
                        std::all_of(number.begin(), number.end(), [](unsigned char ch) { return std::isdigit(ch); });
    // The e-mail is converted to Latin-1 for the frame below, so text that does not fit is refused
    // here instead of being altered.
    if (!digits || std::stoi(number) > 255 || !FitsAnsi(Utf8ToUnicode(email))) {
        error = "--rating wants N[:EMAIL], N from 0 to 255 (1 worst, 255 best, 0 unknown), a Latin-1 e-mail: " + value;
        return false;
    }
    if (!WriteRating(tag, UnicodeToAnsi(Utf8ToUnicode(email)), static_cast<uint8_t>(std::stoi(number)))) {
        error = "cannot set POPM";
        return false;
    }
    return true;
}

bool SetTrack(TID3v2Tag& tag, const std::string& value, const EditContext& c, std::string& error) {
    std::string text = value;
    if (value == "auto") {
        // The third of twelve files has index 2 and gets "3/12". In Set's trial the text is "1/1".
        text = std::to_string(c.index + 1) + "/" + std::to_string(c.total);
    } else {
        const auto slash = value.find('/');
        auto number = [](const std::string& s) {
            // The empty test refuses "3/" and "/12", whose number or total is missing.
            return !s.empty() && s.size() <= 9 && std::all_of(s.begin(), s.end(), [](unsigned char ch) { return std::isdigit(ch); });
        };
        if (!number(value.substr(0, slash)) || (slash != std::string::npos && !number(value.substr(slash + 1)))) {
            error = "--track wants auto, N or N/TOTAL: " + value;
            return false;
        }
    }
    return WriteTextFrame(tag, "TRCK", Utf8ToUnicode(text), c.settings.encoding) || (error = "cannot set TRCK", false);
}

// Text frames from the file's name read through a template.
bool SetFromName(TID3v2Tag& tag, const std::string& value, const EditContext& c, std::string& error) {
    TNameTemplate pattern;
    if (!pattern.Parse(value, error)) {
        error = "--from-name: " + error;
        return false;
    }
    // The trial before the run has no file name to match, so only the template's syntax is tested
    // there.
    if (c.file.empty()) return true;
    const auto fields = pattern.Match(c.file);
    if (!fields) {
        // Another file may well match the same template, so SetOne must not report this as a
        // refused value.
        c.fileProblem = true;
        error = "the name does not have the shape of " + value;
        return false;
    }
    for (const auto& [field, text] : *fields) {
        // Parse admits only the known field names, so the identifier is never empty here. The year
        // follows the version of the tag being edited, which is why a conversion has to come
        // before the edits.
        const std::string id = TNameTemplate::FrameOf(field, tag.MajorVersion);
        // A dry run still sets the frames in memory, so the later checks work on the same tag as
        // in a real run.
        if (c.settings.dryRun) c.report << c.file << ": " << id << " = " << text << "\n";
        if (!WriteTextFrame(tag, id, Utf8ToUnicode(text), c.settings.encoding)) return error = "cannot set " + id, false;
    }
    return true;
}

bool SetRecordingTime(TID3v2Tag& tag, const std::string& value, const EditContext& c, std::string& error) {
    std::string note;
    if (!SetRecordingTimeText(tag, value, error, note)) return false;
    // The trial has no file to name, so a note from it carries the command's name instead.
    if (!note.empty()) c.notes << (c.file.empty() ? "tagwell set" : c.file) << ": note: " << note << "\n";
    return true;
}

// A content option of SetContent.h, which takes the qualifiers.
EditFunction Content(bool (*set)(TID3v2Tag&, const std::string&, const ContentQualifiers&, std::string&)) {
    // Only the qualifiers are handed on: these edits do not see the run's settings, --encoding
    // included, nor the file's name or index.
    return [set](TID3v2Tag& tag, const std::string& value, const EditContext& c, std::string& error) {
        return set(tag, value, c.qualifiers, error);
    };
}

// The one list behind argument parsing, dispatch and help. It is built on the first call and never
// changed, which keeps the pointers held by SetEdit valid. The order here is the order of the
// help.
const std::vector<SetOption>& SetOptions() {
    static const std::vector<SetOption> options{
        {"--text", "ID=VALUE", "set the text frame ID; an ID given again adds a value (ID3v2.3: joined with /)", Kind::Edit, nullptr, SetText},
        {"--user-text", "DESC=VALUE", "set the user text frame (TXXX) of the description; an empty VALUE deletes it",
         Kind::Edit, nullptr, SetUserText},
        {"--track", "auto|N[/TOTAL]",
         "set the track number (TRCK); auto numbers the files in the order named, with their total", Kind::Edit,
         nullptr, SetTrack},
        {"--rating", "N[:EMAIL]", "set the rating (POPM) of the e-mail (default empty), 1 worst to 255 best",
         Kind::Edit, nullptr, SetRating},
        {"--delete", "ID[:DESC]",
         "delete every frame ID, or only those of the description (TXXX, WXXX, COMM, USLT, APIC, GEOB;\n"
         "the e-mail of POPM, the owner of UFID and PRIV)",
         Kind::Edit, nullptr, DeleteFrame},
        {"--from-name", "TEMPLATE",
         "set text frames from the file's name read through the template, such as\n"
         "'{artist}/{album}/{track:02} {title}.mp3' (the fields of tagwell rename)",
         Kind::Edit, nullptr, SetFromName},
        {"--comment", "TEXT", "set the comment (COMM) of the language and description", Kind::Edit, nullptr,
         Content(SetComment)},
        {"--lyrics", "TEXT", "set the lyrics (USLT) of the language and description", Kind::Edit, nullptr,
         Content(SetLyrics)},
        {"--url", "URL", "set the user URL frame (WXXX) of the description", Kind::Edit, nullptr, Content(SetUrl)},
        {"--picture", "FILE", "attach FILE as the picture (APIC) of the picture type and description", Kind::Edit,
         nullptr, Content(SetPicture)},
        {"--recording-time", "TIME",
         "set the recording time, YYYY-MM-DDTHH:MM:SS or a prefix of it, as precise as given\n"
         "(ID3v2.4: TDRC; ID3v2.3: TYER, TDAT and TIME, without seconds)",
         Kind::Edit, nullptr, SetRecordingTime},
        {"--length", "MS", "set the length (TLEN) in milliseconds", Kind::Edit, nullptr, Content(SetLength)},
        {"--play-count", "N", "set the play counter (PCNT)", Kind::Edit, nullptr, Content(SetPlayCounter)},
        {"--language", "LLL", "language of the comments and lyrics after it (default eng)", Kind::Qualifier},
        {"--description", "TEXT", "description of the comments, lyrics, URLs and pictures after it (default empty)",
         Kind::Qualifier},
        {"--picture-type", "N", "picture type (0 to 20) of the pictures after it (default 3, front cover)", Kind::Qualifier},
        {"--mime", "TYPE", "MIME type of the pictures after it (default: told from the file)", Kind::Qualifier},
        {"--v24", nullptr, "the tag is ID3v2.4: a new tag is made so (default ID3v2.3), a 2.3 tag is converted",
         Kind::Setting, [](SetSettings& s, const std::string&, std::string&) {
             // Two settings for two cases: the version serves a file that has no tag yet, the
             // conversion a file whose loaded tag is ID3v2.3.
             s.newTagVersion = 4;
             s.convertTo24 = true;
             return true;
         }},
        {"--encoding", "latin1|utf16|utf8",
         "encoding of the text frames written (default: Latin-1 when the text fits, else UTF-16 in\n"
         "ID3v2.3, UTF-8 in 2.4; utf8 is written as UTF-16 in 2.3, latin1 only where the text fits)",
         Kind::Setting, [](SetSettings& s, const std::string& value, std::string& error) {
             // An unknown name leaves the optional empty, which is what the next line takes for
             // the error.
             s.encoding = ParseEncoding(value);
             return s.encoding.has_value() || (error = "--encoding wants latin1, utf16 or utf8: " + value, false);
         }},
        {"--dry-run", nullptr, "save nothing: tell what --from-name reads and which files would be saved",
         Kind::Setting, [](SetSettings& s, const std::string&, std::string&) { return s.dryRun = true; }},
        {"--force", nullptr, "also give a tag to a file that is neither MPEG audio nor tagged (WAV, FLAC, ...)",
         Kind::Setting, [](SetSettings& s, const std::string&, std::string&) { return s.force = true; }},
        {"--preserve-times", nullptr, "keep each file's modification and access times", Kind::Setting,
         [](SetSettings& s, const std::string&, std::string&) { return s.preserveTimes = true; }},
        {"--v1-from-v2", nullptr,
         "write the ID3v1 tag from the ID3v2 fields (Latin-1, transliterated, cut to the fields;\n"
         "the ID3v1 options after it override single fields)",
         Kind::Setting, [](SetSettings& s, const std::string&, std::string&) { return s.v1FromV2 = true; }},
        {"--from-json", "FILE",
         "set the fields given in FILE (- standard input), the output of info --json: text frames,\n"
         "TXXX, COMM, USLT and WXXX, matched to the files by name; only what differs is written,\n"
         "the other frames are kept; without names, the files named in FILE",
         Kind::Setting, [](SetSettings& s, const std::string& value, std::string&) {
             // Only the name is kept here; Set reads the file after all options have been handled.
             s.jsonImport = value;
             return true;
         }},
        {"--from-csv", "FILE",
         "the same from the CSV table of export-csv (an empty cell deletes its frame)", Kind::Setting,
         [](SetSettings& s, const std::string& value, std::string&) {
             s.csvImport = value;
             return true;
         }},
        {"--v1-title", "TEXT", "ID3v1 title (at most 30 Latin-1 characters)", Kind::ID3v1},
        {"--v1-artist", "TEXT", "ID3v1 artist (at most 30)", Kind::ID3v1},
        {"--v1-album", "TEXT", "ID3v1 album (at most 30)", Kind::ID3v1},
        {"--v1-year", "YYYY", "ID3v1 year (at most 4)", Kind::ID3v1},
        {"--v1-comment", "TEXT", "ID3v1 comment (at most 28 with a track, 30 without)", Kind::ID3v1},
        {"--v1-genre", "NAME",
         "ID3v1 genre: a name of the genre table (any case), its number, or \"\" for none\n"
         "(a new ID3v1 tag has none)",
         Kind::ID3v1},
        {"--v1-track", "N", "ID3v1.1 track number (0 to 255, 0 for none)", Kind::ID3v1},
    };
    return options;
}

// Set uses the result without a null check. That holds as long as the names it looks up are those
// it gave the parser from this same table.
const SetOption* FindOption(const std::string& name) {
    for (const auto& o : SetOptions())
        if (name == o.name) return &o;
    return nullptr;
}

// Set fills this before the batch starts; SetOne receives it const, so what one file needs changed
// must live in SetOne's own locals.
struct SetPlan {
    SetSettings settings;
    std::vector<SetEdit> edits;
    std::vector<SetEdit> id3v1Edits;
    std::map<std::string, std::vector<FieldEdit>> imported;  // by the file's canonical name

    // Brings different spellings of one file together, such as "a.mp3" and "./a.mp3", so that an
    // import finds it however it was named. When the path cannot be resolved, the name itself is
    // the key.
    static std::string Key(const std::string& file) {
        std::error_code error;
        const auto canonical = std::filesystem::weakly_canonical(file, error);
        return error ? file : canonical.string();
    }
    const std::vector<FieldEdit>* Imported(const std::string& file) const {
        // Saves resolving the path of each file when there is no import.
        if (imported.empty()) return nullptr;
        const auto it = imported.find(Key(file));
        return it == imported.end() ? nullptr : &it->second;
    }
};

bool ApplyEdits(TID3v2Tag& tag, const SetPlan& plan, const std::string& file, FileOutput& output, std::string& error,
                bool& fileProblem) {
    // Stops at the first edit that fails. The tag may then be half edited, but only in memory:
    // SetOne returns without saving it.
    for (const auto& [option, value, qualifiers] : plan.edits) {
        const EditContext context{qualifiers, plan.settings, output.index, output.total,
                                  file,       output.out,    output.err,   fileProblem};
        if (!option->edit(tag, value, context, error)) return false;
    }
    return true;
}

// Applies the ID3v1 edits to v1; false with error when the result cannot be stored.
bool ApplyID3v1Edits(TID3v1Tag& v1, const SetPlan& plan, std::string& error) {
    // The length check comes after all edits because --v1-comment and --v1-track may be given in
    // either order, and one of the two may come from the tag already in the file.
    for (const auto& edit : plan.id3v1Edits)
        if (!SetID3v1Field(v1, edit.option->name, edit.value, error)) return false;
    // The track number lives in the comment's last two bytes.
    if (v1.Track != 0 && v1.Comment.size() > 28) {
        error = "the ID3v1 comment holds at most 28 characters with a track number (it has " +
                std::to_string(v1.Comment.size()) + "); shorten it or give --v1-track 0";
        return false;
    }
    return true;
}

// Reports the reason both on the error output and in the returned report. refusedValue marks a
// failure caused by a given value, as opposed to one caused by the file.
FileReport Failed(FileOutput& output, const std::string& file, const std::string& reason, bool refusedValue = false) {
    output.err << "tagwell: " << file << ": " << reason << "\n";
    FileReport report{Outcome::Failed, reason};
    report.refusedValue = refusedValue;
    return report;
}

// Edits one file in a fixed order: load, convert, edits, import, ID3v1, then the saves. Everything
// that can refuse the file by its content or the given values stands before the first save, so
// such a refusal leaves the file as it was. Keep new checks above the dry-run exit, or a dry run
// will promise a save that a real run refuses.
FileReport SetOne(const std::string& file, FileOutput& output, const SetPlan& plan) {
    const SetSettings& settings = plan.settings;
    // Taken before the file is read or written, since either may change its times.
    const TFileTimes times = settings.preserveTimes ? TFileTimes::Of(file) : TFileTimes{};
    // Another tagwell editing the file waits until this edit is saved, and reads what it saved.
    const TEditLock lock(file);
    if (auto refused = LockRefusal(lock, file, output)) return *refused;
    const std::vector<FieldEdit>* imported = plan.Imported(file);
    // An import counts as a write for now, so that the tag gets loaded; whether it really changes
    // anything is known only after ApplyImported.
    bool writesV2 = !plan.edits.empty() || settings.convertTo24 || imported;
    const bool writesV1 = !plan.id3v1Edits.empty() || settings.v1FromV2;
    TID3v2Tag tag;
    bool hasV2 = false;
    // --v1-from-v2 needs the ID3v2 fields as its source even when that tag itself will not be
    // saved.
    if (writesV2 || settings.v1FromV2) {
        const int32_t loaded = tag.LoadFromFile(FileNameToUnicode(file));
        if (loaded == TAGWELL_ERROR_OPENING_FILE) return Failed(output, file, FailureText(loaded));
        if (loaded == TAGWELL_ERROR_NOT_SUPPORTED_VERSION)  // an old tag is not replaced
            return Failed(output, file, "ID3v2." + std::to_string(tag.MajorVersion) + " tag not supported");
        hasV2 = loaded == TAGWELL_SUCCESS;
        // A loaded tag is edited as it stands: untouched frames are written back byte for byte,
        // and an edited frame of an unsynchronised tag is written unsynchronised like the others.
        if (!hasV2) {
            // The edits start from an empty tag here, so nothing left over from the load can reach
            // the file. Its version is 3, or 4 with --v24.
            tag.Clear();
            tag.MajorVersion = settings.newTagVersion;
        }
    }
    // Converted before the edits, so that they see version 4 and choose its frames, TDRC rather
    // than TYER for a year.
    if (hasV2 && settings.convertTo24 && tag.MajorVersion == 3) {
        std::vector<std::string> notes;
        std::string error;
        if (!ConvertTag(tag, 4, notes, error)) return Failed(output, file, "cannot convert to ID3v2.4: " + error);
        output.err << file << ": ID3v2.3 tag converted to ID3v2.4\n";
        for (const std::string& note : notes) output.err << file << ": " << note << "\n";
    } else if (plan.edits.empty() && imported) {
        // This also covers --v24 on a tag that is already ID3v2.4: with nothing converted, the
        // import alone decides.
        writesV2 = false;  // only what the import changes is saved
    }
    std::string error;
    bool fileProblem = false;
    // Without a file problem the failure is put down to the value, hence the negation.
    if (!ApplyEdits(tag, plan, file, output, error, fileProblem)) return Failed(output, file, error, !fileProblem);
    if (imported) {
        bool changed = false;
        if (!ApplyImported(tag, *imported, settings.encoding, changed, error)) return Failed(output, file, error);
        // Edits or a conversion already require the save, so an import that changes nothing must
        // not cancel it.
        writesV2 = writesV2 || changed;
        // Leaves the file unwritten when the import matches the tag and no ID3v1 work is pending.
        if (!writesV2 && !writesV1) return {Outcome::Skipped, "unchanged"};
    }
    TID3v1Tag v1;
    if (writesV1) {
        // Only a failure to open or read stops the edit. Other results, such as a file with no
        // ID3v1 tag, go on with v1 as the call left it.
        const int32_t loaded = LoadID3v1ForEdit(file, v1);
        if (loaded == TAGMOOR_ERROR_OPENING_FILE || loaded == TAGMOOR_ERROR_READING_FILE)
            return Failed(output, file, "cannot read the ID3v1 tag: " + FailureText(loaded));
        // Runs after the ID3v2 edits, so the new values are copied, and before the ID3v1 edits, so
        // that --v1-title can replace the title copied here.
        if (settings.v1FromV2) FillID3v1FromID3v2(tag, v1);
        if (!ApplyID3v1Edits(v1, plan, error)) return Failed(output, file, error, true);
    }
    // A file that is neither MPEG audio nor tagged gets a new tag only when forced.
    if (writesV2 && !hasV2 && !TagPlacementOrComplain(file, settings.force, output.err))
        return {Outcome::Failed, "not MPEG audio; nothing written"};
    // Placed after the checks and before the first write: a dry run reports the same refusals and
    // leaves out only the saves.
    if (settings.dryRun) {
        output.out << file << ": would be saved (" << (writesV2 ? "ID3v2" : "") << (writesV2 && writesV1 ? " and " : "")
                   << (writesV1 ? "ID3v1" : "") << ")\n";
        return {};
    }
    if (writesV2) {
        // The ID3v2 tag is saved first, and a failure returns before the ID3v1 tag is touched;
        // that is why the message can say that nothing was saved.
        const int32_t saved = tag.SaveToFile(FileNameToUnicode(file));
        if (saved != TAGWELL_SUCCESS)
            return Failed(output, file,
                          "cannot save the ID3v2 tag: " + FailureText(saved, file) + (writesV1 ? "; nothing saved" : ""));
    }
    if (writesV1) {
        // By now the ID3v2 tag may already be in the file. It is not taken back, so the message
        // tells that it was saved.
        const int32_t saved = SaveID3v1(v1, file);
        if (saved != TAGMOOR_SUCCESS)
            return Failed(output, file,
                          "cannot save the ID3v1 tag: " + FailureText(saved) + (writesV2 ? "; the ID3v2 tag was saved" : ""));
    }
    // Must follow both saves, because each write sets the modification time anew.
    if (settings.preserveTimes && !times.RestoreTo(file))
        return Failed(output, file, "saved, but its times could not be kept");
    return {};
}

}  // namespace

// The option help in two columns: the options with their values, then the texts, all starting in
// one column.
std::string SetOptionsHelp() {
    auto synopsis = [](const auto& o) { return std::string(o.name) + (o.valueName ? std::string(" ") + o.valueName : ""); };
    size_t width = 0;
    // The widest entry sets the column: "--encoding latin1|utf16|utf8" has 28 characters, so every
    // left side is filled up to 28.
    for (const auto& o : SetOptions()) width = std::max(width, synopsis(o).size());
    std::string text;
    for (const auto& o : SetOptions()) {
        std::string left = synopsis(o);
        left.resize(width, ' ');
        // A help text of more lines keeps its column.
        std::string help = o.help;
        // The indent is the width plus two spaces on either side of the left column, 32 for a
        // width of 28. The search goes on behind the line break just handled, or it would find the
        // same one again.
        for (size_t at = help.find('\n'); at != std::string::npos; at = help.find('\n', at + 1))
            help.insert(at + 1, width + 4, ' ');
        text += "  " + left + "  " + help + "\n";
    }
    return text;
}

// Checks everything that does not depend on a file, then starts the batch. Mistakes in the
// options, values or import end with the usage code before any file is edited. The options are
// handled in command-line order, because qualifiers apply to what follows them and edits are
// applied as given.
int Set(const Args& args) {
    std::vector<std::string> flags, valued;
    for (const auto& o : SetOptions()) (o.valueName ? valued : flags).push_back(o.name);
    CommandLine line;
    // An import names its own files.
    const bool importing = std::any_of(args.begin(), args.end(), [](const std::string& a) {
        // Searched in the raw arguments because the parser must be told beforehand whether file
        // names may be missing.
        return a == "--from-json" || a == "--from-csv";
    });
    if (!ParseBatchArguments("set", args, flags, valued, line, true, !importing)) return kExitUsage;
    // A picture that is a FIFO or a device would make the read wait forever: refused as the files
    // are, before anything is done.
    for (const auto& [name, value] : line.ordered) {
        struct stat st {};
        // A path that stat cannot reach passes this test and is left to the trial of the edit
        // below.
        if (name == "--picture" && ::stat(value.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            std::cerr << "tagwell: " << value << ": not a regular file\n";
            return kExitFailed;
        }
    }
    SetPlan plan;
    ContentQualifiers qualifiers;
    // The latest qualifier that no content option has followed yet; if one is still set after the
    // loop, it would have had no effect.
    const char* unusedQualifier = nullptr;
    TID3v2Tag scratch;  // every edit is tried once before any file is touched
    // With version 4 SetText keeps several values apart in the trial. A file with an ID3v2.3 tag
    // goes through its own conversion to "/" in SetOne.
    scratch.MajorVersion = 4;
    TID3v1Tag v1Check;
    for (const auto& [name, value] : line.ordered) {
        const SetOption* option = FindOption(name);
        std::string error;
        bool ok = true;
        switch (option->kind) {
            case Kind::Setting: ok = option->configure(plan.settings, value, error); break;
            case Kind::Qualifier:
                ok = Qualify(qualifiers, name, value, error);
                unusedQualifier = option->name;
                break;
            case Kind::Edit: {
                // --text of an identifier given before adds a value to that frame.
                const size_t equals = value.find('=');
                // Keeps the "=" in the prefix, "TPE1=" for "TPE1=A". Any other option or length
                // gives an empty prefix, which the search below never matches.
                const std::string textID = name == "--text" && equals == 4 ? value.substr(0, equals + 1) : "";
                const auto earlier = std::find_if(plan.edits.begin(), plan.edits.end(), [&](const SetEdit& e) {
                    return !textID.empty() && e.option == option && e.value.starts_with(textID);
                });
                std::string tried = value;
                // "--text TPE1=A --text TPE1=B" becomes one edit with the value "TPE1=A", NUL,
                // "B", kept at the first one's place. The joined value is what gets tried, as it
                // is what will be stored.
                if (earlier != plan.edits.end()) tried = earlier->value += '\0' + value.substr(textID.size());
                else plan.edits.push_back({option, value, qualifiers});
                if (name == "--comment" || name == "--lyrics" || name == "--url" || name == "--picture")
                    unusedQualifier = nullptr;
                const std::string noFile;
                bool unused = false;
                // The trial sees only the settings given so far, while SetOne works with all of
                // them. The file problem flag is ignored, since there is no file to blame.
                const EditContext context{qualifiers, plan.settings, 0, 1, noFile, std::cout, std::cerr, unused};
                ok = option->edit(scratch, tried, context, error);
                break;
            }
            case Kind::ID3v1:
                plan.id3v1Edits.push_back({option, value, qualifiers});
                // The same scratch tag takes all ID3v1 edits, but each is judged alone here; how
                // comment and track fit together is checked after the loop.
                ok = SetID3v1Field(v1Check, name, value, error);
                break;
        }
        if (!ok) {
            std::cerr << "tagwell set: " << error << "\n";
            return kExitUsage;
        }
    }
    if (unusedQualifier) {
        std::cerr << "tagwell set: " << unusedQualifier
                  << " qualifies the --comment, --lyrics, --url and --picture options after it; none follows\n";
        return kExitUsage;
    }
    // Catches a comment too long for a track number when both are on the command line. SetOne
    // checks again, because a file's own tag can supply the other half.
    if (std::string error; !plan.id3v1Edits.empty() && !ApplyID3v1Edits(v1Check, plan, error)) {
        std::cerr << "tagwell set: " << error << "\n";
        return kExitUsage;
    }
    for (const auto& [source, json] : {std::pair{plan.settings.jsonImport, true}, std::pair{plan.settings.csvImport, false}}) {
        if (!source) continue;
        ImportedEdits edits;
        std::string error;
        if (!(json ? ReadJsonImport(*source, edits, error) : ReadCsvImport(*source, edits, error))) {
            std::cerr << "tagwell set: " << error << "\n";
            return kExitUsage;
        }
        const bool named = !line.batch.sources.names.empty() || line.batch.sources.listFile;
        for (auto& [file, fileEdits] : edits) {
            // When files are named on the command line or in a list, the import only supplies
            // edits and adds no files to the run.
            if (!named) line.batch.sources.names.push_back(file);
            auto& into = plan.imported[SetPlan::Key(file)];
            // Appended rather than assigned, so edits for one file under two spellings, or from
            // both kinds of import, are all kept, those from JSON first.
            into.insert(into.end(), fileEdits.begin(), fileEdits.end());
        }
    }
    // Checked only now because an import may just have supplied the names.
    if (line.batch.sources.names.empty() && !line.batch.sources.listFile) {
        std::cerr << "tagwell set: no file named\n";
        return kExitUsage;
    }
    // Settings such as --encoding, --force or --preserve-times change nothing by themselves and do
    // not count as an edit.
    if (plan.edits.empty() && plan.id3v1Edits.empty() && !plan.settings.convertTo24 && !plan.settings.v1FromV2 &&
        plan.imported.empty()) {
        std::cerr << "tagwell set: no edit given\n" << CommandHelp("set");
        return kExitUsage;
    }
    return RunBatch("set", line.batch, [&](const std::string& file, FileOutput& output) { return SetOne(file, output, plan); });
}

}  // namespace tagwell::cli
