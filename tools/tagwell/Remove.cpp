// SPDX-License-Identifier: LGPL-2.1-or-later
// tagwell remove: takes the ID3v2 tag (default), the ID3v1 tag (--v1) or both (--all) out of each
// file named. A tag that is not there is reported and is no error.
#include <cerrno>
#include <cstring>
#include <iostream>
#include <sys/stat.h>

#include "Batch.h"
#include "Commands.h"
#include "Editing.h"
#include "Tagmoor.h"
#include "Tagwell.h"

namespace tagwell::cli {

namespace {

// Removes the tags asked for from one file and sums up both attempts in one report. The file is
// checked with stat and locked before either removal, and the ID3v1 tag goes first. The report
// starts as skipped, a success replaces it and a missing tag leaves it alone, so a file without
// tags ends as skipped. Remove turns the flags into the two booleans and hands this function to
// RunBatch.
FileReport RemoveOne(const std::string& file, FileOutput& output, bool v1, bool v2) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        const std::string reason = std::string("cannot open: ") + std::strerror(errno);
        output.err << "tagwell: " << file << ": " << reason << "\n";
        return {Outcome::Failed, reason};
    }
    const TEditLock lock(file);
    if (auto refused = LockRefusal(lock, file, output)) return *refused;
    FileReport report{Outcome::Skipped, "no tag to remove"};
    auto fail = [&](const std::string& reason) {
        output.err << "tagwell: " << file << ": " << reason << "\n";
        report = {Outcome::Failed, reason};
    };
    if (v1) {
        const int32_t result = ID3v1RemoveTag(FileNameToUnicode(file));
        if (result == TAGMOOR_SUCCESS) {
            output.out << file << ": ID3v1 tag removed\n";
            report = {};
        } else if (result == TAGMOOR_ERROR) {
            output.out << file << ": no ID3v1 tag\n";
        } else {
            fail("cannot remove the ID3v1 tag: " + FailureText(result, file));
        }
    }
    if (v2) {
        const int32_t result = ID3v2RemoveTag(FileNameToUnicode(file));
        if (result == TAGWELL_SUCCESS) {
            output.out << file << ": ID3v2 tag removed\n";
            // A failed ID3v1 removal remains the file's result even when the ID3v2 tag goes; a
            // failure here likewise replaces an earlier success.
            if (report.outcome != Outcome::Failed) report = {};
        } else if (result == TAGWELL_ERROR_EMPTY_TAG) {
            output.out << file << ": no ID3v2 tag\n";
        } else {
            fail("cannot remove the ID3v2 tag: " + FailureText(result, file));
        }
    }
    return report;
}

}  // namespace

int Remove(const Args& args) {
    CommandLine line;
    if (!ParseBatchArguments("remove", args, {"--v1", "--all"}, {}, line)) return kExitUsage;
    const bool all = line.flags.contains("--all");
    const bool v1 = line.flags.contains("--v1") || all;
    // No flag gives ID3v2 alone, --v1 gives ID3v1 alone, and --all sets both.
    const bool v2 = !v1 || all;
    return RunBatch("remove", line.batch,
                    [&](const std::string& file, FileOutput& output) { return RemoveOne(file, output, v1, v2); });
}

}  // namespace tagwell::cli
