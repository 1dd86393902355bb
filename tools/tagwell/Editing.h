// SPDX-License-Identifier: LGPL-2.1-or-later
// Helpers shared by the commands that look at one frame or change a file's tags.
#pragma once

#include <array>
#include <ostream>
#include <nlohmann/json.hpp>
#include <utility>
#include <string>

#include "Tagwell.h"

namespace tagwell::cli {

// Serialises the read-modify-write of one file among tagwell processes: an exclusive advisory
// lock, taken when made (waiting for another editor to finish) and held until destroyed, so
// that two edits of one file both land instead of one overwriting the other. The lock is taken
// for the file's identity (device and inode), so names through hard or symbolic links meet in
// it: an open file description lock on one byte, chosen by that identity, of a lock file every
// user shares (/run/lock/tagwell-edits.lock). The file itself is not locked: a descriptor of it
// would make the rewrite's test for other openers fail. Where the lock file cannot be used,
// nothing is locked.
class TEditLock {
public:
    explicit TEditLock(const std::string& file);
    ~TEditLock();
    TEditLock(const TEditLock&) = delete;
    TEditLock& operator=(const TEditLock&) = delete;

private:
    int fd_ = -1;
};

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
