// SPDX-License-Identifier: LGPL-2.1-or-later
// A file's access and modification times, kept across an edit (--preserve-times).
#pragma once

#include <string>
#include <sys/stat.h>

namespace tagwell::cli {

class TFileTimes {
public:
    // The times of file now; an empty record when it cannot be read.
    static TFileTimes Of(const std::string& file);
    // Gives file the times recorded (to the nanosecond); true when there were none to give.
    bool RestoreTo(const std::string& file) const;

private:
    bool known_ = false;
    struct timespec access_ {};
    struct timespec modification_ {};
};

}  // namespace tagwell::cli
