// SPDX-License-Identifier: LGPL-2.1-or-later
#include "Editing.h"
#include "Batch.h"
#include "TagPlacement.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace tagwell::cli {

using namespace quavex::toolkit;

// An empty problem_ is what Held() reports as success, so each path that must stop the edit has to
// set it and each path that may go on must leave it empty.
TEditLock::TEditLock(const std::string& file) {
    TPinnedFile* pin = TPinnedFile::Current(file);
    if (!pin) {
        // Used when no pin exists for this file yet. Keeping it in a member holds the opening, and
        // the lock made on it, for as long as this object lives; a local would end with the
        // constructor.
        own_ = std::make_unique<TPinnedFile>();
        const int error = own_->Open(file, true);
        if (error == ENOENT) return;  // made by the save, whole or not at all
        if (error != 0) {
            problem_ = std::strerror(error);
            return;
        }
        pin = own_.get();
    }
    // The first callback lets a requested stop end the wait, the second announces the wait to the
    // user.
    const int error = pin->Lock([] { return StopRequested().load(); }, [&file] {
        std::cerr << "tagwell: " << file << ": waiting for another program that holds the file locked"
                  << " (an edit in progress; Ctrl-C stops)\n" << std::flush;
    });
    // With the three permission errors Held() is true although no lock was obtained; the edit goes
    // on and the save gives the reason.
    if (error == 0 || error == EACCES || error == EROFS || error == EPERM) return;
    if (error == ECANCELED) problem_ = "interrupted while waiting for another program's edit";
    else if (error == ESTALE || error == ELOOP) problem_ = "the file was replaced by another one; not touched";
    else problem_ = std::string("cannot lock the file for editing: ") + std::strerror(error);
}

std::optional<FileReport> LockRefusal(const TEditLock& lock, const std::string& file, FileOutput& output) {
    if (lock.Held()) return std::nullopt;
    output.err << "tagwell: " << file << ": " << lock.Problem() << "\n";
    // The outcome follows the stop request and not the lock's own error, so any refusal while a
    // stop is pending counts as interrupted.
    return FileReport{StopRequested().load() ? Outcome::Interrupted : Outcome::Failed, lock.Problem()};
}

bool TagPlacementOrComplain(const std::string& file, bool force, std::ostream& err) {
    // Forcing skips the look at the file altogether, so no placement message appears either.
    if (force) return true;
    const TTagPlacement placement = ID3v2Placement(file);
    if (placement.Allowed) return true;
    err << "tagwell: " << file << ": " << placement.Kind
        << ": an ID3v2 tag in front of it would make it unreadable to other programs; nothing written"
        << " (--force writes it anyway)\n";
    return false;
}

namespace {

// The reason of a refused rewrite, as it stands for file: the library refuses with EBUSY while
// another process holds the file open and with EPERM when the copy could not keep the file's
// owner and group.
std::string RefusalText(int error, const std::string& file) {
    // FailureText calls this for EBUSY and EPERM only, so everything after this line deals with
    // EPERM.
    if (error == EBUSY) return "the file is open in another process";
    struct stat st {};
    // When the file already belongs to the effective user, the owner cannot be the obstacle, which
    // leaves the group. An empty name or a failed stat falls through to the owner message.
    if (!file.empty() && ::stat(file.c_str(), &st) == 0 && st.st_uid == ::geteuid())
        return "the file's group is not one of yours";
    return "the file belongs to another user";
}

}  // namespace

std::string FailureText(int32_t result, const std::string& file) {
    // Fetched once and first, so that the calls made further down cannot change the reason
    // reported. Zero means the system gave no reason, and the result's own text has to do.
    const int error = LastSystemError();
    if (error == 0) return ResultText(result);
    // Only a failed write gets the special wording. EBUSY on a write gives the result's text, a
    // colon and "the file is open in another process", while EPERM from opening a file keeps the
    // system's text.
    const bool refused = result == TAGWELL_ERROR_WRITING_FILE && (error == EBUSY || error == EPERM);
    const std::string reason = refused ? RefusalText(error, file) : std::strerror(error);
    // The general code, and a system error code returned as the result (a failed removal), say
    // no more than the reason itself.
    const bool named = std::find(TAGWELL_RESULTS.begin(), TAGWELL_RESULTS.end(), result) != TAGWELL_RESULTS.end();
    if (result == TAGWELL_ERROR || !named) return reason;
    return std::string(ResultText(result)) + ": " + reason;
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
    // Nine digits at most keep std::stoi in range: 999999999 fits a 32-bit int, whereas ten digits
    // might not and would throw. Longer numbers, "-1" and an empty spec are looked up as
    // identifiers instead. An all-digit spec of four characters is taken as an index.
    const bool numeric = !spec.empty() && spec.size() <= 9 &&
                         std::all_of(spec.begin(), spec.end(), [](unsigned char c) { return std::isdigit(c); });
    if (numeric) {
        index = std::stoi(spec);
        // The digits-only test rules out negative numbers, so the upper bound is enough. An empty
        // tag has its own wording, as the range would otherwise read "0 to -1".
        if (index < tag.FrameCount()) return index;
        std::cerr << "tagwell: " << file << ": no frame " << spec << ": "
                  << (tag.FrameCount() == 0 ? std::string("the tag has no frames")
                                            : "frame indexes are 0 to " + std::to_string(tag.FrameCount() - 1))
                  << " (tagwell info shows them)\n";
        return -1;
    }
    index = tag.FrameExists(std::string_view(spec));
    if (index < 0) std::cerr << "tagwell: " << file << ": no frame " << spec << "\n";
    return index;
}

bool SaveOrComplain(TID3v2Tag& tag, const std::string& file) { return SaveOrComplain(tag, file, std::cerr); }

bool SaveOrComplain(TID3v2Tag& tag, const std::string& file, std::ostream& err) {
    // FailureText has to follow the save directly, because it asks for the last system error. It
    // is given the file name so that a refused rewrite can be explained by the file's owner.
    const int32_t result = tag.SaveToFile(FileNameToUnicode(file));
    if (result == TAGWELL_SUCCESS) return true;
    err << "tagwell: " << file << ": cannot save the ID3v2 tag: " << FailureText(result, file) << "\n";
    return false;
}

// The order here is also the order of the JSON keys. A further flag needs the array size raised
// both here and in the header.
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
    // The ordered type keeps the keys as inserted; plain nlohmann::json would sort them by name.
    // Starting from an object fixes the kind of value before the first key is set.
    nlohmann::ordered_json flags = nlohmann::ordered_json::object();
    for (const auto& [name, on] : FrameFlagList(frame)) flags[name] = on;
    return flags;
}

}  // namespace tagwell::cli
