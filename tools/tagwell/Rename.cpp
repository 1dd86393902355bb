// SPDX-License-Identifier: LGPL-2.1-or-later
// tagwell rename: gives each file the name its tag makes of a template, relative to the file's
// folder (or absolute), creating the folders it needs. A name already taken is never overwritten:
// the rename is refused by the system itself (renameat2 with RENAME_NOREPLACE), so a file that
// appears meanwhile is safe too; folders made for a rename that then fails are taken away again.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

#include "Batch.h"
#include "Commands.h"
#include "Editing.h"
#include "NameTemplate.h"

namespace tagwell::cli {

using namespace quavex::toolkit;

namespace {

namespace fs = std::filesystem;

// Makes the folders of path that are missing; made gets them, outermost first.
bool MakeFolders(const fs::path& folder, std::vector<fs::path>& made, std::string& error) {
    std::vector<fs::path> missing;
    for (fs::path f = folder; !f.empty() && !fs::exists(f); f = f.parent_path()) {
        missing.push_back(f);
        if (f == f.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0777) != 0 && errno != EEXIST) {
            error = "cannot make the folder " + it->string() + ": " + std::strerror(errno);
            return false;
        }
        made.push_back(*it);
    }
    return true;
}

void RemoveFolders(const std::vector<fs::path>& made) {
    for (auto it = made.rbegin(); it != made.rend(); ++it) ::rmdir(it->c_str());
}

FileReport RenameOne(const std::string& file, FileOutput& output, const TNameTemplate& pattern, bool dryRun) {
    auto fail = [&](const std::string& reason) {
        output.err << "tagwell: " << file << ": " << reason << "\n";
        return FileReport{Outcome::Failed, reason};
    };
    // An edit of the file in progress ends before it is renamed (its save would otherwise bring
    // the old name back).
    const TEditLock lock(file);
    if (auto refused = LockRefusal(lock, file, output)) return *refused;
    TID3v2Tag tag;
    const int32_t loaded = tag.LoadFromFile(FileNameToUnicode(file));
    if (loaded == TAGWELL_ERROR_OPENING_FILE) return fail(FailureText(loaded));
    if (loaded != TAGWELL_SUCCESS) return fail("no ID3v2 tag to name it by");
    const std::string name = pattern.Expand(FieldsOf(tag));
    const fs::path target = name.starts_with("/") ? fs::path(name) : fs::path(file).parent_path() / name;
    struct stat from {}, to {};
    if (::stat(target.c_str(), &to) == 0 && ::stat(file.c_str(), &from) == 0 && from.st_dev == to.st_dev &&
        from.st_ino == to.st_ino) {
        output.out << file << ": already so named\n";
        return {Outcome::Skipped, "already so named"};
    }
    if (::lstat(target.c_str(), &to) == 0) return fail(target.string() + " exists; nothing renamed");
    if (dryRun) {
        output.out << file << " -> " << target.string() << "\n";
        return {};
    }
    std::vector<fs::path> made;
    std::string error;
    if (!MakeFolders(target.parent_path(), made, error)) {
        RemoveFolders(made);
        return fail(error);
    }
    // The file is renamed through the folder it was opened in (FilePin.h), not its path again.
    std::string entry;
    const int folder = detail::PinnedFolder(file, entry);
    if (::renameat2(folder >= 0 ? folder : AT_FDCWD, folder >= 0 ? entry.c_str() : file.c_str(), AT_FDCWD,
                    target.c_str(), RENAME_NOREPLACE) != 0) {
        const int code = errno;
        RemoveFolders(made);
        if (code == EEXIST) return fail(target.string() + " exists; nothing renamed");
        if (code == EXDEV) return fail(target.string() + " is on another file system; nothing renamed");
        return fail("cannot rename to " + target.string() + ": " + std::strerror(code));
    }
    output.out << file << " -> " << target.string() << "\n";
    return {};
}

}  // namespace

int Rename(const Args& args) {
    CommandLine line;
    if (!ParseBatchArguments("rename", args, {"--dry-run"}, {"--to"}, line)) return kExitUsage;
    const auto to = line.values.find("--to");
    TNameTemplate pattern;
    std::string error;
    if (to == line.values.end()) error = "--to TEMPLATE wanted";
    if (to == line.values.end() || !pattern.Parse(to->second, error)) {
        std::cerr << "tagwell rename: " << error << "\n";
        return kExitUsage;
    }
    const bool dryRun = line.flags.contains("--dry-run");
    // One file at a time: a rename that fails takes away the folders it made, which must not be
    // the folders another file is being renamed into.
    line.batch.jobs = 1;
    return RunBatch("rename", line.batch, [&](const std::string& file, FileOutput& output) {
        return RenameOne(file, output, pattern, dryRun);
    });
}

}  // namespace tagwell::cli
