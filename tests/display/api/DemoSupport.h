// Test support for the demo window, which links nothing of the display library: the application
// object, temporary folders and sound files made with sox.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <QApplication>

namespace quavextest {

namespace fs = std::filesystem;

// Made on first use and kept to the end of the process.
inline QApplication& App() {
    static QApplication* app = [] {
        static int argc = 1;
        static char name[] = "quavexbench-tests";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *app;
}

class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "quavexbench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string Path(const std::string& name) const { return (fs::path(path_) / name).string(); }

private:
    std::string path_;
};

// A 16-bit WAV made by sox.
inline std::string MakeWav(const TempDir& dir, const std::string& name, int rate, int chans, double seconds,
                           const std::string& synth) {
    const std::string path = dir.Path(name);
    const std::string command = "sox -r " + std::to_string(rate) + " -c " + std::to_string(chans) + " -n -b 16 '" +
                                path + "' synth " + std::to_string(seconds) + " " + synth + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return path;
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace quavextest
