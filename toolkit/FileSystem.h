// SPDX-License-Identifier: LGPL-2.1-or-later
// The file-system calls of a save besides the file's stream and its replacement (FileReplace.h):
// what a path names, handing written data to the disk, and removing a name.
#pragma once

#include <string>

#include "Streams.h"

namespace quavex::toolkit {

// What path names, a symbolic link followed. Error is 0 when it names something, else the errno
// of the look-up (ENOENT: nothing has that name); Regular tells a regular file from a folder, a
// device, a FIFO or a socket.
struct TPathStatus {
    int Error = 0;
    bool Regular = false;
    bool Exists() const { return Error == 0; }
};
TPathStatus PathStatus(const std::string& path);

// Hands the data written to file to the disk and waits for it (the file's times may follow
// later); 0, or the errno of the failure.
int SyncFileData(const TFileStream& file);

// Removes the name path (a file the caller made and gives up); 0, or the errno of the failure.
int RemoveFileName(const std::string& path);

}  // namespace quavex::toolkit
