// tagwell set: edits frames of a file's ID3v2 tag, creating the tag when the file has none.
// Each option is one entry of the table below; an option either shapes a new tag (settings) or
// edits the tag (edits, applied in command-line order).
#include <functional>
#include <iostream>
#include <optional>
#include <vector>

#include "Commands.h"
#include "Editing.h"

namespace tagwell::cli {

namespace {

struct SetSettings {
    uint8_t newTagVersion = 3;
};

struct SetOption {
    const char* name;
    const char* valueName;  // nullptr for an option without a value
    const char* help;
    // Exactly one of the two is set.
    std::function<void(SetSettings&)> configure;
    std::function<bool(TID3v2Tag&, const std::string& value, std::string& error)> edit;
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
    };
    return options;
}

int SetUsage() {
    std::cerr << "usage: tagwell set FILE OPTION...\n";
    for (const auto& o : SetOptions())
        std::cerr << "  " << o.name << (o.valueName ? std::string(" ") + o.valueName : "") << "  " << o.help << "\n";
    return 2;
}

}  // namespace

int Set(const Args& args) {
    if (args.empty()) return SetUsage();
    const std::string& file = args[0];
    SetSettings settings;
    std::vector<std::pair<const SetOption*, std::string>> edits;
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
        if (option->configure) option->configure(settings);
        if (option->edit) edits.emplace_back(option, value);
    }
    if (edits.empty()) return SetUsage();

    TID3v2Tag tag;
    const int32_t loaded = tag.LoadFromFile(Utf8ToUnicode(file));
    if (loaded == TAGWELL_ERROR_OPENING_FILE || loaded == TAGWELL_ERROR_NOT_SUPPORTED_VERSION) {
        // A missing file is a mistyped name more often than a wish; an old tag is not replaced.
        LoadTagOrComplain(file, tag);
        return 1;
    }
    bool unsynchronised = false;
    if (loaded == TAGWELL_SUCCESS) {
        unsynchronised = tag.Unsynchronised;
        tag.RemoveUnsynchronisationOnAllFrames();
    } else {
        tag.Clear();
        tag.MajorVersion = settings.newTagVersion;
    }
    for (const auto& [option, value] : edits) {
        std::string error;
        if (!option->edit(tag, value, error)) {
            std::cerr << "tagwell set: " << error << "\n";
            return 2;
        }
    }
    if (unsynchronised) tag.ApplyUnsynchronisationOnAllFrames();
    return SaveOrComplain(tag, file) ? 0 : 1;
}

}  // namespace tagwell::cli
