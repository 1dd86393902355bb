// SPDX-License-Identifier: LGPL-2.1-or-later
// tagwell remove: takes the ID3v2 tag (default), the ID3v1 tag (--v1) or both (--all) out of a
// file. A tag that is not there is reported and is no error.
#include <cerrno>
#include <cstring>
#include <iostream>
#include <sys/stat.h>

#include "Commands.h"
#include "Editing.h"
#include "Tagmoor.h"
#include "Tagwell.h"

namespace tagwell::cli {

int Remove(const Args& arguments) {
    Args args = arguments;
    const bool all = TakeFlag(args, "--all");
    const bool v1 = TakeFlag(args, "--v1") || all;
    const bool v2 = !v1 || all;
    if (args.size() != 1) {
        std::cerr << "usage: tagwell remove [--v1|--all] FILE\n";
        return 2;
    }
    const std::string& file = args[0];
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        std::cerr << "tagwell: " << file << ": cannot open: " << std::strerror(errno) << "\n";
        return 1;
    }
    const TEditLock lock(file);
    if (!lock.Held()) {
        std::cerr << "tagwell: " << file << ": " << lock.Problem() << "\n";
        return 1;
    }
    int status = 0;
    if (v1) {
        const int32_t result = ID3v1RemoveTag(FileNameToUnicode(file));
        if (result == TAGMOOR_SUCCESS) {
            std::cout << file << ": ID3v1 tag removed\n";
        } else if (result == TAGMOOR_ERROR) {
            std::cout << file << ": no ID3v1 tag\n";
        } else {
            std::cerr << "tagwell: " << file << ": cannot remove the ID3v1 tag: " << FailureText(result, file) << "\n";
            status = 1;
        }
    }
    if (v2) {
        const int32_t result = ID3v2RemoveTag(FileNameToUnicode(file));
        if (result == TAGWELL_SUCCESS) {
            std::cout << file << ": ID3v2 tag removed\n";
        } else if (result == TAGWELL_ERROR_EMPTY_TAG) {
            std::cout << file << ": no ID3v2 tag\n";
        } else {
            std::cerr << "tagwell: " << file << ": cannot remove the ID3v2 tag: " << FailureText(result, file) << "\n";
            status = 1;
        }
    }
    return status;
}

}  // namespace tagwell::cli
