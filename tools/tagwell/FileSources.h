// SPDX-License-Identifier: LGPL-2.1-or-later
// The files a batch command works on: names from the command line and from a list (a file or
// standard input, one a line or NUL-separated), folders walked for the audio files in them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tagwell::cli {

struct FileSources {
    std::vector<std::string> names;       // files and folders named on the command line
    std::optional<std::string> listFile;  // --files-from: a file of names, "-" for standard input
    bool nulSeparated = false;            // the list's names end with NUL instead of a newline
    bool recursive = false;               // folders are walked
};

// A name that gave no file, and why.
struct SourceProblem {
    std::string name;
    std::string reason;
};

// A file's device and inode, as a walk saw it.
using FileIdentity = std::pair<uint64_t, uint64_t>;

struct FileList {
    std::vector<std::string> files;
    // The files found by walking a folder, with the identity the walk saw: they are worked on only
    // while their name still leads to that file, never through a symbolic link put there since.
    std::map<std::string, FileIdentity> walked;
    std::vector<SourceProblem> problems;
};

// The files, each once (told by device and inode), in the order they are named; a folder's files
// in name order. A walk takes the regular files whose extension is one of an audio format the
// engine decodes and follows no symbolic link (inside the folder it would only find files again,
// outside it has no business). A named file is taken whatever its extension; a name that does not
// exist is taken as it is, for the command to report. False, with error set, when the list cannot
// be read.
bool CollectFiles(const FileSources& sources, FileList& list, std::string& error);

}  // namespace tagwell::cli
