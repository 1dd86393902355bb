// SPDX-License-Identifier: LGPL-2.1-or-later
#include "FileSources.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <utility>

namespace tagwell::cli {

namespace {

namespace fs = std::filesystem;

// The extensions of the formats the audio engine decodes: MPEG audio, what libsndfile reads
// (WAV, AIFF, FLAC, Ogg) and the tracker formats.
bool AudioExtension(const std::string& name) {
    static const std::array<const char*, 18> extensions{"mp3", "mp2", "mp1", "mpa", "wav", "aif",
                                                        "aiff", "aifc", "flac", "ogg", "oga", "mod",
                                                        "mo3", "it", "xm", "s3m", "mtm", "umx"};
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || name.find('/', dot) != std::string::npos) return false;
    std::string ext = name.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return std::any_of(extensions.begin(), extensions.end(), [&](const char* e) { return ext == e; });
}

class Collector {
public:
    Collector(bool recursive, FileList& list) : recursive_(recursive), list_(list) {}

    void AddNamed(const std::string& name) {
        struct stat st {};
        const bool exists = ::stat(name.c_str(), &st) == 0;
        if (!exists || !S_ISDIR(st.st_mode)) {
            // Missing names and other kinds go to the command, which tells what is wrong with them.
            if (!exists || FirstTime(files_, st)) list_.files.push_back(name);
            return;
        }
        if (!recursive_) {
            list_.problems.push_back({name, "a folder (-r walks it)"});
            return;
        }
        Walk(name, st);
    }

private:
    using Identity = std::pair<dev_t, ino_t>;
    static bool FirstTime(std::set<Identity>& seen, const struct stat& st) {
        return seen.insert({st.st_dev, st.st_ino}).second;
    }

    // Symbolic links are not followed: what one points to inside the folder is found there
    // anyway, under its own name, and what lies outside is not the walk's business. Folders are
    // entered once (a bind mount can make a loop too).
    void Walk(const std::string& folder, const struct stat& folderStat) {
        if (!FirstTime(folders_, folderStat)) return;
        std::error_code error;
        std::vector<std::string> entries;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            entries.push_back(it->path().filename().string());
        if (error) {
            list_.problems.push_back({folder, "cannot read the folder: " + error.message()});
            return;
        }
        std::sort(entries.begin(), entries.end());
        for (const std::string& entry : entries) {
            const std::string path = (fs::path(folder) / entry).string();
            struct stat st {};
            if (::lstat(path.c_str(), &st) != 0) continue;
            if (S_ISDIR(st.st_mode))
                Walk(path, st);
            else if (S_ISREG(st.st_mode) && AudioExtension(entry) && FirstTime(files_, st)) {
                list_.files.push_back(path);
                list_.walked[path] = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
            }
        }
    }

    bool recursive_;
    FileList& list_;
    std::set<Identity> files_;
    std::set<Identity> folders_;
};

// The names of a list: one a line (an empty line names nothing) or each ended by NUL.
bool ReadList(const std::string& listFile, bool nulSeparated, std::vector<std::string>& names, std::string& error) {
    std::ifstream file;
    std::istream* in = &std::cin;
    if (listFile != "-") {
        file.open(listFile, std::ios::binary);
        if (!file) {
            error = listFile + ": cannot read the list of files: " + std::strerror(errno);
            return false;
        }
        in = &file;
    }
    const char separator = nulSeparated ? '\0' : '\n';
    for (std::string name; std::getline(*in, name, separator);)
        if (!name.empty()) names.push_back(std::move(name));
    if (in->bad()) {
        error = listFile + ": cannot read the list of files";
        return false;
    }
    return true;
}

}  // namespace

bool CollectFiles(const FileSources& sources, FileList& list, std::string& error) {
    std::vector<std::string> names = sources.names;
    if (sources.listFile && !ReadList(*sources.listFile, sources.nulSeparated, names, error)) return false;
    Collector collector(sources.recursive, list);
    for (const std::string& name : names) collector.AddNamed(name);
    return true;
}

}  // namespace tagwell::cli
