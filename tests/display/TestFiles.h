// Temporary folders and small files for the subsong tests.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "TagStrings.h"

namespace subsongtest {

// A fresh folder, removed with everything in it at the end of the scope.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "subsongs-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempDir() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string Path(const std::string& name) const { return path_ + "/" + name; }
    std::u16string Name(const std::string& name) const { return tagwell::Utf8ToUnicode(Path(name)); }

private:
    std::string path_;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Bytes that stand for the audio after a tag: MPEG frame headers and filler.
inline std::string AudioBytes() {
    std::string audio;
    for (int i = 0; i < 8; ++i) audio += std::string("\xFF\xFB\x90\x64", 4) + std::string(413, char(i));
    return audio;
}

}  // namespace subsongtest
