// SPDX-License-Identifier: LGPL-2.1-or-later
// Private temporary folders for the tests, removed with everything in them.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

// A new folder under the system's temporary folder, its name starting with prefix. Throws when
// the folder cannot be made (a test must not go on to write into a folder that is not there).
inline std::filesystem::path MakeTempFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder " + pattern + ": " + std::strerror(errno));
    return pattern;
}

// A fresh folder, removed with everything in it at the end of the scope.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "quavex-test") : folder_(MakeTempFolder(prefix)) {}
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Folder() const { return folder_; }
    std::filesystem::path operator/(const std::string& name) const { return folder_ / name; }
    // The path of a file in the folder, as UTF-8 and as UTF-16.
    std::string Path(const std::string& name) const { return (folder_ / name).string(); }
    std::u16string Name(const std::string& name) const { return (folder_ / name).u16string(); }
    // The names of the entries in the folder, sorted.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder_)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path folder_;
};

}  // namespace testsupport
