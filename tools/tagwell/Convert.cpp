// SPDX-License-Identifier: LGPL-2.1-or-later
// tagwell convert: converts the ID3v2 tag of each file named to ID3v2.3 or ID3v2.4 and saves it,
// telling what the other version could not hold.
#include <iostream>

#include "Batch.h"
#include "Commands.h"
#include "Editing.h"
#include "FileTimes.h"
#include "TagConversion.h"

namespace tagwell::cli {

namespace {

// Every early return comes before SaveOrComplain succeeds, and the conversion itself works on the
// tag in memory, so a skipped file or one that cannot be converted is not saved. The empty report
// at the end is the one for success.
FileReport ConvertOne(const std::string& file, FileOutput& output, uint8_t version, bool preserveTimes) {
    // Taken before anything is written, since the save changes the times that RestoreTo has to
    // bring back. Without the flag the object stays at its default and is not used again.
    const TFileTimes times = preserveTimes ? TFileTimes::Of(file) : TFileTimes{};
    const TEditLock lock(file);
    // The lock comes before the load and lasts until the function returns, so the tag read here is
    // still the file's current one when it is saved.
    if (auto refused = LockRefusal(lock, file, output)) return *refused;
    TID3v2Tag tag;
    const int32_t loaded = tag.LoadFromFile(FileNameToUnicode(file));
    // Tested ahead of the general failure below, which would otherwise report such a file as
    // having no tag and skip it.
    if (loaded == TAGWELL_ERROR_NOT_SUPPORTED_VERSION) {
        const std::string reason = "ID3v2." + std::to_string(tag.MajorVersion) + " tag not supported";
        output.err << "tagwell: " << file << ": " << reason << "\n";
        return {Outcome::Failed, reason};
    }
    if (loaded != TAGWELL_SUCCESS) {
        if (loaded == TAGWELL_ERROR_OPENING_FILE) {
            const std::string reason = FailureText(loaded);
            output.err << "tagwell: " << file << ": " << reason << "\n";
            return {Outcome::Failed, reason};
        }
        output.out << file << ": no ID3v2 tag\n";
        return {Outcome::Skipped, "no ID3v2 tag"};
    }
    const std::string to = "ID3v2." + std::to_string(version);
    // Equal versions end here without a save: with --to 2.4 and a MajorVersion of 4 the file is
    // reported as "already ID3v2.4" and not rewritten.
    if (tag.MajorVersion == version) {
        output.out << file << ": already " << to << "\n";
        return {Outcome::Skipped, "already " + to};
    }
    // Built before ConvertTag changes the tag in place, because the closing message needs the old
    // version.
    const std::string from = "ID3v2." + std::to_string(tag.MajorVersion);
    std::vector<std::string> notes;
    std::string error;
    if (!ConvertTag(tag, version, notes, error)) {
        output.err << "tagwell: " << file << ": cannot convert: " << error << "\n";
        return {Outcome::Failed, error};
    }
    if (!SaveOrComplain(tag, file, output.err)) return {Outcome::Failed, "cannot save the ID3v2 tag"};
    if (preserveTimes) times.RestoreTo(file);
    output.out << file << ": " << from << " converted to " << to << "\n";
    // Printed only after the save, so the notes of losses never describe a conversion that did not
    // reach the file.
    for (const std::string& note : notes) output.out << file << ": " << note << "\n";
    return {};
}

}  // namespace

int Convert(const Args& args) {
    CommandLine line;
    if (!ParseBatchArguments("convert", args, {"--preserve-times"}, {"--to"}, line)) return kExitUsage;
    const auto to = line.values.find("--to");
    // A missing --to and an unknown value end alike, so below this point the value is "2.3" or
    // "2.4" and the choice between 4 and 3 needs no third case.
    if (to == line.values.end() || (to->second != "2.3" && to->second != "2.4")) {
        std::cerr << "tagwell convert: --to wants 2.3 or 2.4\n" << CommandHelp("convert");
        return kExitUsage;
    }
    const uint8_t version = to->second == "2.4" ? 4 : 3;
    const bool preserve = line.flags.contains("--preserve-times");
    return RunBatch("convert", line.batch, [&](const std::string& file, FileOutput& output) {
        return ConvertOne(file, output, version, preserve);
    });
}

}  // namespace tagwell::cli
