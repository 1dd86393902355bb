#include "Editing.h"

#include <algorithm>
#include <cctype>
#include <iostream>

namespace tagwell::cli {

bool LoadTagOrComplain(const std::string& file, TID3v2Tag& tag) {
    const int32_t result = tag.LoadFromFile(Utf8ToUnicode(file));
    if (result == TAGWELL_SUCCESS) return true;
    if (result == TAGWELL_ERROR_OPENING_FILE)
        std::cerr << "tagwell: " << file << ": cannot open (result " << result << ")\n";
    else if (result == TAGWELL_ERROR_NOT_SUPPORTED_VERSION)
        std::cerr << "tagwell: " << file << ": ID3v2." << int(tag.MajorVersion) << " tag not supported\n";
    else
        std::cerr << "tagwell: " << file << ": no ID3v2 tag\n";
    return false;
}

int32_t FrameIndexOrComplain(const TID3v2Tag& tag, const std::string& file, const std::string& spec) {
    int32_t index = -1;
    const bool numeric = !spec.empty() && spec.size() <= 9 &&
                         std::all_of(spec.begin(), spec.end(), [](unsigned char c) { return std::isdigit(c); });
    if (numeric) {
        index = std::stoi(spec);
        if (index >= tag.FrameCount()) index = -1;
    } else {
        index = tag.FrameExists(std::string_view(spec));
    }
    if (index < 0) std::cerr << "tagwell: " << file << ": no frame " << spec << "\n";
    return index;
}

bool SaveOrComplain(TID3v2Tag& tag, const std::string& file) {
    const int32_t result = tag.SaveToFile(Utf8ToUnicode(file));
    if (result == TAGWELL_SUCCESS) return true;
    std::cerr << "tagwell: " << file << ": cannot save the ID3v2 tag (result " << result << ")\n";
    return false;
}

nlohmann::ordered_json FrameFlagsJson(const TID3v2Frame& frame) {
    return {{"tag_alter_preservation", frame.TagAlterPreservation},
            {"file_alter_preservation", frame.FileAlterPreservation},
            {"read_only", frame.ReadOnly},
            {"compressed", frame.Compressed},
            {"encrypted", frame.Encrypted},
            {"grouping_identity", frame.GroupingIdentity},
            {"unsynchronised", frame.Unsynchronised},
            {"data_length_indicator", frame.DataLengthIndicator}};
}

}  // namespace tagwell::cli
