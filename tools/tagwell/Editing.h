// SPDX-License-Identifier: LGPL-2.1-or-later
// Helpers shared by the commands that look at one frame or change a file's tags.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <ostream>
#include <nlohmann/json.hpp>
#include <utility>
#include <string>

#include "Batch.h"
#include "FilePin.h"
#include "Tagwell.h"

namespace tagwell::cli {

using namespace quavex::toolkit;

// Serialises the read-modify-write of one file among tagwell processes: the file is pinned
// (opened once and worked on through that opening, see FilePin.h; a batch pins its files before
// the work) and locked exclusively on that opening, so that two edits of one file both land
// instead of one overwriting the other; names through hard or symbolic links meet in the file's
// lock. While another process holds the file locked the edit waits, says so on standard error
// after a second and gives up on Ctrl-C or SIGTERM of a batch. Held() is false, with Problem()
// telling why, when the edit must not go on: interrupted, the file replaced by something else,
// or a lock the system refuses. A file that does not exist yet has nothing to lock, and one this
// process may not write is left to the save to report.
class TEditLock {
public:
    explicit TEditLock(const std::string& file);
    TEditLock(const TEditLock&) = delete;
    TEditLock& operator=(const TEditLock&) = delete;
    bool Held() const { return problem_.empty(); }
    const std::string& Problem() const { return problem_; }

private:
    std::unique_ptr<TPinnedFile> own_;
    std::string problem_;
};

// A batch file's report when its edit lock is not held (interrupted, or failed with the lock's
// problem, which goes to the file's error output); nothing when the edit may go on.
std::optional<FileReport> LockRefusal(const TEditLock& lock, const std::string& file, FileOutput& output);

// Whether an ID3v2 tag may be written into file (it is MPEG audio or has one already); otherwise,
// unless force, prints why not to err and returns false.
bool TagPlacementOrComplain(const std::string& file, bool force, std::ostream& err);

// The reason of a failed file operation of the tag libraries, for a message: the result code's
// text, followed by the system's reason when there is one ("cannot open: No such file or
// directory"); for the general code or a system error code as the result, the system's reason
// alone. A refused rewrite of file says why: it is open in another process, or belongs to
// another user. Call it right after the operation that returned result.
std::string FailureText(int32_t result, const std::string& file = {});

// Loads the ID3v2 tag of file as it stands (frames keep their unsynchronisation). Prints the
// reason to stderr and returns false when the file cannot be opened or holds no usable tag.
bool LoadTagOrComplain(const std::string& file, TID3v2Tag& tag);

// The index of the frame named by spec: a decimal index, or an identifier (its first frame).
// Prints the reason to stderr and returns -1 when there is no such frame.
int32_t FrameIndexOrComplain(const TID3v2Tag& tag, const std::string& file, const std::string& spec);

// Saves tag into file; prints the reason to stderr (or err) on failure.
bool SaveOrComplain(TID3v2Tag& tag, const std::string& file);
bool SaveOrComplain(TID3v2Tag& tag, const std::string& file, std::ostream& err);

// The frame's flags by name, in the order they are shown.
std::array<std::pair<const char*, bool>, 8> FrameFlagList(const TID3v2Frame& frame);
// The frame's flags as a JSON object of booleans.
nlohmann::ordered_json FrameFlagsJson(const TID3v2Frame& frame);

}  // namespace tagwell::cli
