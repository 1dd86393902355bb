// Helpers shared by the commands that look at one frame or change a file's tags.
#pragma once

#include <array>
#include <nlohmann/json.hpp>
#include <utility>
#include <string>

#include "Tagwell.h"

namespace tagwell::cli {

// Serialises the read-modify-write of one file among tagwell processes: an exclusive advisory
// lock (flock) on the file's folder, taken when made (waiting for another editor to finish) and
// held until destroyed, so that two edits of one file both land instead of one overwriting the
// other. The folder is locked, not the file: a descriptor of the file itself would make the
// rewrite's test for other openers fail. Where the folder cannot be opened, nothing is locked.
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
// directory"). Call it right after the operation that returned result.
std::string FailureText(int32_t result);

// Loads the ID3v2 tag of file as it stands (frames keep their unsynchronisation). Prints the
// reason to stderr and returns false when the file cannot be opened or holds no usable tag.
bool LoadTagOrComplain(const std::string& file, TID3v2Tag& tag);

// The index of the frame named by spec: a decimal index, or an identifier (its first frame).
// Prints the reason to stderr and returns -1 when there is no such frame.
int32_t FrameIndexOrComplain(const TID3v2Tag& tag, const std::string& file, const std::string& spec);

// Saves tag into file; prints the reason to stderr on failure.
bool SaveOrComplain(TID3v2Tag& tag, const std::string& file);

// The frame's flags by name, in the order they are shown.
std::array<std::pair<const char*, bool>, 8> FrameFlagList(const TID3v2Frame& frame);
// The frame's flags as a JSON object of booleans.
nlohmann::ordered_json FrameFlagsJson(const TID3v2Frame& frame);

}  // namespace tagwell::cli
