// SPDX-License-Identifier: LGPL-2.1-or-later
// tagwell set: edits frames of a file's ID3v2 tag, creating the tag when the file has none.
// Each option is one entry of the table below; an option either shapes a new tag (settings) or
// edits the tag (edits, applied in command-line order).
#include <algorithm>
#include <functional>
#include <iostream>
#include <optional>
#include <vector>

#include "Commands.h"
#include "Editing.h"
#include "SetContent.h"

namespace tagwell::cli {

namespace {

struct SetSettings {
    uint8_t newTagVersion = 3;
};

struct SetOption {
    const char* name;
    const char* valueName;  // nullptr for an option without a value
    const char* help;
    // Exactly one of these is set.
    std::function<void(SetSettings&)> configure;
    std::function<bool(TID3v2Tag&, const std::string& value, std::string& error)> edit = nullptr;
    // A qualifier of the content options after it (--language, --description, ...).
    bool qualifier = false;
    std::function<bool(TID3v2Tag&, const std::string& value, const ContentQualifiers&, std::string& error)> content =
        nullptr;
    // An edit of the ID3v1 tag.
    bool id3v1 = false;
};

struct SetEdit {
    const SetOption* option;
    std::string value;
    ContentQualifiers qualifiers;
};

bool SetText(TID3v2Tag& tag, const std::string& value, std::string& error) {
    const auto equals = value.find('=');
    const std::string id = value.substr(0, equals);
    if (equals == std::string::npos || id.size() != 4 || !ValidFrameID(ToFrameID(id)) || id[0] != 'T' ||
        id == "TXXX") {
        error = "--text wants ID=VALUE with a text frame identifier (T000 to TZZZ, not TXXX): " + value;
        return false;
    }
    if (!tag.SetUnicodeText(std::string_view(id), Utf8ToUnicode(value.substr(equals + 1)))) {
        error = "cannot set " + id;
        return false;
    }
    return true;
}

const std::vector<SetOption>& SetOptions() {
    static const std::vector<SetOption> options{
        {"--text", "ID=VALUE", "set the text frame ID (repeatable)", nullptr, SetText},
        {"--v24", nullptr, "a tag created for the file is ID3v2.4 (default ID3v2.3)",
         [](SetSettings& s) { s.newTagVersion = 4; }, nullptr},
        {"--comment", "TEXT", "set the comment (COMM) of the language and description", nullptr, nullptr, false,
         SetComment},
        {"--lyrics", "TEXT", "set the lyrics (USLT) of the language and description", nullptr, nullptr, false,
         SetLyrics},
        {"--url", "URL", "set the user URL frame (WXXX) of the description", nullptr, nullptr, false, SetUrl},
        {"--picture", "FILE", "attach FILE as the picture (APIC) of the picture type and description", nullptr,
         nullptr, false, SetPicture},
        {"--recording-time", "TIME", "set the recording time (TDRC), YYYY-MM-DDTHH:MM:SS or a prefix of it",
         nullptr, nullptr, false, SetRecordingTimeText},
        {"--length", "MS", "set the length (TLEN) in milliseconds", nullptr, nullptr, false, SetLength},
        {"--play-count", "N", "set the play counter (PCNT)", nullptr, nullptr, false, SetPlayCounter},
        {"--language", "LLL", "language of the comments and lyrics after it (default eng)", nullptr, nullptr, true},
        {"--description", "TEXT", "description of the comments, lyrics, URLs and pictures after it (default empty)",
         nullptr, nullptr, true},
        {"--picture-type", "N", "picture type of the pictures after it (default 3, front cover)", nullptr, nullptr,
         true},
        {"--mime", "TYPE", "MIME type of the pictures after it (default: told from the file)", nullptr, nullptr,
         true},
        {"--v1-title", "TEXT", "ID3v1 title (at most 30 Latin-1 characters)", nullptr, nullptr, false, nullptr, true},
        {"--v1-artist", "TEXT", "ID3v1 artist (at most 30)", nullptr, nullptr, false, nullptr, true},
        {"--v1-album", "TEXT", "ID3v1 album (at most 30)", nullptr, nullptr, false, nullptr, true},
        {"--v1-year", "YYYY", "ID3v1 year (at most 4)", nullptr, nullptr, false, nullptr, true},
        {"--v1-comment", "TEXT", "ID3v1 comment (at most 28 with a track, 30 without)", nullptr, nullptr, false,
         nullptr, true},
        {"--v1-genre", "NAME", "ID3v1 genre, a name of the genre table or its number", nullptr, nullptr, false,
         nullptr, true},
        {"--v1-track", "N", "ID3v1.1 track number (0 to 255, 0 for none)", nullptr, nullptr, false, nullptr, true},
    };
    return options;
}

int SetUsage() {
    std::cerr << CommandHelp("set");
    return 2;
}

int SetID3v2(const std::string& file, const SetSettings& settings, const std::vector<SetEdit>& edits);
int PrepareID3v1(const std::string& file, const std::vector<SetEdit>& edits, TID3v1Tag& tag);

}  // namespace

// The option help in two columns: the options with their values, then the texts, all starting in
// one column.
std::string SetOptionsHelp() {
    auto synopsis = [](const auto& o) { return std::string(o.name) + (o.valueName ? std::string(" ") + o.valueName : ""); };
    size_t width = 0;
    for (const auto& o : SetOptions()) width = std::max(width, synopsis(o).size());
    std::string text;
    for (const auto& o : SetOptions()) {
        std::string left = synopsis(o);
        left.resize(width, ' ');
        text += "  " + left + "  " + o.help + "\n";
    }
    return text;
}

int Set(const Args& arguments) {
    Args args = arguments;
    // A file that is neither MPEG audio nor tagged gets a new tag only when forced.
    const bool force = TakeFlag(args, "--force");
    if (args.empty()) return SetUsage();
    const std::string& file = args[0];
    SetSettings settings;
    std::vector<SetEdit> edits;
    std::vector<SetEdit> id3v1Edits;
    ContentQualifiers qualifiers;
    const char* unusedQualifier = nullptr;
    for (size_t i = 1; i < args.size(); ++i) {
        const SetOption* option = nullptr;
        for (const auto& o : SetOptions())
            if (args[i] == o.name) option = &o;
        if (!option) {
            std::cerr << "tagwell set: unknown option " << args[i] << "\n";
            return SetUsage();
        }
        std::string value;
        if (option->valueName) {
            if (++i >= args.size()) {
                std::cerr << "tagwell set: " << option->name << " needs " << option->valueName << "\n";
                return 2;
            }
            value = args[i];
        }
        std::string error;
        if (option->configure) option->configure(settings);
        if (option->edit || option->content) {
            edits.push_back({option, value, qualifiers});
            if (option->content) unusedQualifier = nullptr;
        }
        if (option->id3v1) {
            TID3v1Tag check;  // reject a bad value before anything is written
            if (!SetID3v1Field(check, option->name, value, error)) {
                std::cerr << "tagwell set: " << error << "\n";
                return 2;
            }
            id3v1Edits.push_back({option, value, qualifiers});
        }
        if (option->qualifier) {
            if (!Qualify(qualifiers, option->name, value, error)) {
                std::cerr << "tagwell set: " << error << "\n";
                return 2;
            }
            unusedQualifier = option->name;
        }
    }
    if (unusedQualifier) {
        std::cerr << "tagwell set: " << unusedQualifier
                  << " qualifies the --comment, --lyrics, --url and --picture options after it; none follows\n";
        return 2;
    }
    if (edits.empty() && id3v1Edits.empty()) return SetUsage();
    // Another tagwell editing the file waits until this edit is saved, and reads what it saved.
    const TEditLock lock(file);
    if (!lock.Held()) {
        std::cerr << "tagwell: " << file << ": " << lock.Problem() << "\n";
        return 1;
    }
    if (!edits.empty() && !TagPlacementOrComplain(file, force, std::cerr)) return 1;
    // The ID3v1 edits are applied and checked before anything is saved.
    TID3v1Tag v1;
    if (!id3v1Edits.empty()) {
        if (const int status = PrepareID3v1(file, id3v1Edits, v1); status != 0) return status;
    }
    if (!edits.empty()) {
        if (const int status = SetID3v2(file, settings, edits); status != 0) {
            if (!id3v1Edits.empty()) std::cerr << "tagwell: " << file << ": nothing saved\n";
            return status;
        }
    }
    if (id3v1Edits.empty()) return 0;
    const int32_t saved = v1.SaveToFile(FileNameToUnicode(file));
    if (saved != TAGMOOR_SUCCESS) {
        std::cerr << "tagwell: " << file << ": cannot save the ID3v1 tag: " << FailureText(saved)
                  << (edits.empty() ? "" : "; the ID3v2 tag was saved") << "\n";
        return 1;
    }
    return 0;
}

namespace {

int SetID3v2(const std::string& file, const SetSettings& settings, const std::vector<SetEdit>& edits) {
    TID3v2Tag tag;
    const int32_t loaded = tag.LoadFromFile(FileNameToUnicode(file));
    if (loaded == TAGWELL_ERROR_OPENING_FILE || loaded == TAGWELL_ERROR_NOT_SUPPORTED_VERSION) {
        // A missing file is a mistyped name more often than a wish; an old tag is not replaced.
        LoadTagOrComplain(file, tag);
        return 1;
    }
    // A loaded tag is edited as it stands: untouched frames are written back byte for byte, and
    // an edited frame of an unsynchronised tag is written unsynchronised like the others.
    if (loaded != TAGWELL_SUCCESS) {
        tag.Clear();
        tag.MajorVersion = settings.newTagVersion;
    }
    for (const auto& [option, value, qualifiers] : edits) {
        std::string error;
        if (!(option->edit ? option->edit(tag, value, error) : option->content(tag, value, qualifiers, error))) {
            std::cerr << "tagwell set: " << error << "\n";
            return 2;
        }
    }
    return SaveOrComplain(tag, file) ? 0 : 1;
}

int PrepareID3v1(const std::string& file, const std::vector<SetEdit>& edits, TID3v1Tag& tag) {
    const int32_t loaded = tag.LoadFromFile(FileNameToUnicode(file));
    if (loaded == TAGMOOR_ERROR_OPENING_FILE || loaded == TAGMOOR_ERROR_READING_FILE) {
        std::cerr << "tagwell: " << file << ": cannot read the ID3v1 tag: " << FailureText(loaded) << "\n";
        return 1;
    }
    for (const auto& edit : edits) {
        std::string error;
        SetID3v1Field(tag, edit.option->name, edit.value, error);  // values were checked while parsing
    }
    // The track number lives in the comment's last two bytes.
    if (tag.Track != 0 && tag.Comment.size() > 28) {
        std::cerr << "tagwell set: the ID3v1 comment holds at most 28 characters with a track number (it has "
                  << tag.Comment.size() << "); shorten it or give --v1-track 0\n";
        return 2;
    }
    return 0;
}

}  // namespace

}  // namespace tagwell::cli
