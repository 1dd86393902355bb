// SPDX-License-Identifier: LGPL-2.1-or-later
// tagwell copy: copies the ID3v2 tag of a source file into each target named: all its frames
// (the target's frames are replaced), or with --only the frames of the identifiers listed (the
// target's frames of those identifiers are replaced, the others kept). Pictures and every other
// frame are copied as their bytes; a target whose tag is of the other version gets the frames
// converted to it, a target without a tag gets one of the source's version.
#include <iostream>
#include <set>
#include <sstream>

#include "Batch.h"
#include "Commands.h"
#include "Editing.h"
#include "FileTimes.h"
#include "TagConversion.h"
#include "TextPayload.h"

namespace tagwell::cli {

namespace {

// A frame to copy: identifier, plain payload and the flags that travel with it.
struct FrameCopy {
    TFrameID id{};
    std::vector<uint8_t> payload;
    bool tagAlterPreservation = false, fileAlterPreservation = false, readOnly = false, grouping = false;
    uint8_t group = 0;
};

// The source's frames (of the identifiers wanted, or all) as the tag of version holds them.
bool SourceFrames(const std::string& source, uint8_t version, const std::set<std::string>& only,
                  std::vector<FrameCopy>& frames, std::string& error) {
    TID3v2Tag tag;
    const int32_t loaded = tag.LoadFromFile(FileNameToUnicode(source));
    if (loaded != TAGWELL_SUCCESS) {
        error = loaded == TAGWELL_ERROR_OPENING_FILE ? FailureText(loaded) : "no ID3v2 tag to copy";
        return false;
    }
    std::vector<std::string> notes;
    if (!ConvertTag(tag, version, notes, error)) return false;
    for (int32_t i = 0; i < tag.FrameCount(); ++i) {
        const TID3v2Frame& f = *tag.Frames[static_cast<size_t>(i)];
        if (!only.empty() && !only.contains(FrameIDToString(f.ID))) continue;
        FrameCopy copy{f.ID, {f.Stream.View().begin(), f.Stream.View().end()}, f.TagAlterPreservation,
                       f.FileAlterPreservation, f.ReadOnly, f.GroupingIdentity, f.GroupIdentifier};
        frames.push_back(std::move(copy));
    }
    return true;
}

struct CopyPlan {
    std::string source;
    std::set<std::string> only;
    std::vector<FrameCopy> frames[2];  // for ID3v2.3 and 2.4
    uint8_t sourceVersion = 3;
    bool preserveTimes = false;
    bool force = false;
};

FileReport CopyOne(const std::string& file, FileOutput& output, const CopyPlan& plan) {
    auto fail = [&](const std::string& reason) {
        output.err << "tagwell: " << file << ": " << reason << "\n";
        return FileReport{Outcome::Failed, reason};
    };
    const TFileTimes times = plan.preserveTimes ? TFileTimes::Of(file) : TFileTimes{};
    const TEditLock lock(file);
    if (auto refused = LockRefusal(lock, file, output)) return *refused;
    TID3v2Tag tag;
    const int32_t loaded = tag.LoadFromFile(FileNameToUnicode(file));
    if (loaded == TAGWELL_ERROR_OPENING_FILE) return fail(FailureText(loaded));
    if (loaded == TAGWELL_ERROR_NOT_SUPPORTED_VERSION) return fail("ID3v2." + std::to_string(tag.MajorVersion) + " tag not supported");
    if (loaded != TAGWELL_SUCCESS) {
        // A file that is neither MPEG audio nor tagged gets a new tag only when forced.
        if (!TagPlacementOrComplain(file, plan.force, output.err)) return {Outcome::Failed, "not MPEG audio; nothing written"};
        tag.Clear();
        tag.MajorVersion = plan.sourceVersion;
    }
    if (plan.only.empty()) {
        tag.DeleteAllFrames();
    } else {
        for (const std::string& id : plan.only) DeleteFrames(tag, id, std::nullopt);
    }
    for (const FrameCopy& copy : plan.frames[tag.MajorVersion == 4 ? 1 : 0]) {
        const int32_t index = tag.AddFrame(copy.id);
        if (index < 0) return fail("cannot add a frame");
        SetPayload(tag, index, copy.payload);
        TID3v2Frame& f = *tag.Frames[static_cast<size_t>(index)];
        f.TagAlterPreservation = copy.tagAlterPreservation;
        f.FileAlterPreservation = copy.fileAlterPreservation;
        f.ReadOnly = copy.readOnly;
        f.GroupingIdentity = copy.grouping;
        f.GroupIdentifier = copy.group;
    }
    if (!SaveOrComplain(tag, file, output.err)) return {Outcome::Failed, "cannot save the ID3v2 tag"};
    if (plan.preserveTimes) times.RestoreTo(file);
    output.out << file << ": " << plan.frames[tag.MajorVersion == 4 ? 1 : 0].size() << " frames copied from "
               << plan.source << "\n";
    return {};
}

}  // namespace

int Copy(const Args& args) {
    CommandLine line;
    if (!ParseBatchArguments("copy", args, {"--preserve-times", "--force"}, {"--only"}, line)) return kExitUsage;
    auto& names = line.batch.sources.names;
    if (names.empty() || (names.size() < 2 && !line.batch.sources.listFile)) {
        std::cerr << "tagwell copy: a SOURCE and at least one TARGET wanted\n" << CommandHelp("copy");
        return kExitUsage;
    }
    CopyPlan plan;
    plan.source = names.front();
    names.erase(names.begin());
    plan.preserveTimes = line.flags.contains("--preserve-times");
    plan.force = line.flags.contains("--force");
    if (const auto only = line.values.find("--only"); only != line.values.end()) {
        std::stringstream list(only->second);
        for (std::string id; std::getline(list, id, ',');) {
            if (id.size() != 4 || !ValidFrameID(ToFrameID(id))) {
                std::cerr << "tagwell copy: --only wants frame identifiers separated by commas: " << only->second << "\n";
                return kExitUsage;
            }
            plan.only.insert(id);
        }
    }
    std::string error;
    TID3v2Tag head;
    if (head.LoadFromFile(FileNameToUnicode(plan.source)) == TAGWELL_SUCCESS) plan.sourceVersion = head.MajorVersion;
    if (!SourceFrames(plan.source, 3, plan.only, plan.frames[0], error) ||
        !SourceFrames(plan.source, 4, plan.only, plan.frames[1], error)) {
        std::cerr << "tagwell: " << plan.source << ": " << error << "\n";
        return kExitFailed;
    }
    return RunBatch("copy", line.batch, [&](const std::string& file, FileOutput& output) { return CopyOne(file, output, plan); });
}

}  // namespace tagwell::cli
