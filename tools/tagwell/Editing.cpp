#include "Editing.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <sys/file.h>
#include <unistd.h>

namespace tagwell::cli {

TEditLock::TEditLock(const std::string& file) {
    // The folder of the file itself, where the name is a link.
    std::error_code error;
    std::filesystem::path folder = std::filesystem::canonical(file, error).parent_path();
    if (error) folder = std::filesystem::path(file).parent_path();
    if (folder.empty()) folder = ".";
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
}

TEditLock::~TEditLock() {
    if (fd_ >= 0) ::close(fd_);
}

std::string FailureText(int32_t result) {
    std::string text = ResultText(result);
    if (const int error = LastSystemError(); error != 0) text += std::string(": ") + std::strerror(error);
    return text;
}

bool LoadTagOrComplain(const std::string& file, TID3v2Tag& tag) {
    const int32_t result = tag.LoadFromFile(FileNameToUnicode(file));
    if (result == TAGWELL_SUCCESS) return true;
    if (result == TAGWELL_ERROR_OPENING_FILE)
        std::cerr << "tagwell: " << file << ": " << FailureText(result) << "\n";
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
    const int32_t result = tag.SaveToFile(FileNameToUnicode(file));
    if (result == TAGWELL_SUCCESS) return true;
    std::cerr << "tagwell: " << file << ": cannot save the ID3v2 tag: " << FailureText(result) << "\n";
    return false;
}

std::array<std::pair<const char*, bool>, 8> FrameFlagList(const TID3v2Frame& frame) {
    return {{{"tag_alter_preservation", frame.TagAlterPreservation},
             {"file_alter_preservation", frame.FileAlterPreservation},
             {"read_only", frame.ReadOnly},
             {"compressed", frame.Compressed},
             {"encrypted", frame.Encrypted},
             {"grouping_identity", frame.GroupingIdentity},
             {"unsynchronised", frame.Unsynchronised},
             {"data_length_indicator", frame.DataLengthIndicator}}};
}

nlohmann::ordered_json FrameFlagsJson(const TID3v2Frame& frame) {
    nlohmann::ordered_json flags = nlohmann::ordered_json::object();
    for (const auto& [name, on] : FrameFlagList(frame)) flags[name] = on;
    return flags;
}

}  // namespace tagwell::cli
