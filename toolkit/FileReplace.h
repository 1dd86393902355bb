// SPDX-License-Identifier: LGPL-2.1-or-later
// Replacing a file's content without ever losing it: the new content is written into a
// temporary file in the same folder, flushed to the disk, given the original's owner and
// permission bits and renamed over the original in one atomic step. At no moment is the file
// missing or partial.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "Streams.h"

namespace quavex::toolkit {

// The outcome of ReplaceFile. Error is 0 on success, else the errno of the step that failed, or
// -1 when the writer reported failure. Stage tells how far the replacement came; Refused means
// the replacement was not allowed to start: EBUSY when another process holds the file open,
// EPERM when this process may not replace it without changing its owner or group (it is not the
// file's owner). On any failure the original file is unchanged and no temporary file is left
// behind.
struct TReplaceOutcome {
    enum class TStage { Preparing, Refused, CreatingTemporary, Writing, Committing, Done };
    int Error = 0;
    TStage Stage = TStage::Preparing;
    bool Ok() const { return Error == 0; }
};

// Opens path for a replacement: read and write access (so the file's own write permission is
// honoured on every route), a regular file only. On failure returns false and original's
// LastError() tells errno.
bool OpenForReplace(TFileStream& original, const std::string& path);

// Writes a new version of the file at path, which the caller has open as original (through
// OpenForReplace) and holds no other descriptor of: write() fills the temporary file, reading
// from original as it likes, and returns false to abandon the replacement.
//
// Before anything is written the replacement is refused while another process holds the file
// open (TestExclusiveAccess), and when the copy cannot be given the original's owner and group
// (someone other than the owner and not privileged): the file never changes hands silently.
//
// A symbolic link is followed, so the file it points to is replaced and the link stays; a file
// pinned by the calling thread (FilePin.h) is replaced where the pin opened it instead, and the
// pin, with its lock, moves to the new file. While another process holds the file open the test
// is repeated for 200 ms before the replacement is refused (a waiting editor opens it briefly). The work
// is done relative to the folder's descriptor, so a path of any length that opens also
// replaces. The temporary file lives in the folder of the file replaced, under a hidden name of
// this project's pattern (.tagwell-PID-N.tmp, never following or overwriting an existing file or
// link). Where the system offers unnamed files it is written without a name, so that a crash
// while writing leaves nothing behind, and gets its name only right before the final rename;
// otherwise it is created under its name. A kill between naming and renaming leaves the finished
// copy under that name: each successful replacement removes such files from its folder that
// belong to its user or to the replaced file's owner, have no other name and that no process
// holds open.
TReplaceOutcome ReplaceFile(TFileStream& original, const std::string& path,
                            const std::function<bool(TFileStream& temp)>& write);

// Removes the leftovers of killed replacements from the folder of path, which the caller has open
// as file, as a successful replacement does (ReplaceFile): for a save that changed the file in
// place. Files of the replaced file's owner count as that owner's; nothing is reported.
void SweepReplacementLeftovers(const TFileStream& file, const std::string& path);

// Writes path whole, whether it exists or not. An existing file is replaced as ReplaceFile does.
// A missing one is written into a temporary file in its folder that is renamed to path at the
// end, with the permission bits 0666 less the process's umask: a failed or abandoned write leaves
// no file of that name and nothing else behind.
TReplaceOutcome WriteFileWhole(const std::string& path, const std::function<bool(TFileStream& temp)>& write);

// Copies count bytes (or up to the end when count is negative) from offset of source to the end
// of target, and leaves target positioned at its new end. False on a read or write error, or
// when source ended before count bytes. The copied bytes are handed to the disk as they are
// copied, without waiting for it: made for a target that is flushed next, as in a replacement.
bool CopyFileTail(TFileStream& source, int64_t offset, int64_t count, TFileStream& target);

// Whether no other process holds the file open, so that replacing the file cannot pull it from
// under anyone. Tested with a write lease on fd, which the system refuses while any other
// descriptor of the file is open (this process's own included) and which only the file's owner
// (or a privileged process) may take; a lease broken while it is held counts as an opening. The
// break's signal (SIGIO) is kept from the host: it is blocked in the calling thread and directed
// to it, and taken back before returning. Only on file systems without leases is a
// non-blocking exclusive flock the test, which sees only other flock holders. The test takes
// nothing and keeps nothing: the lease or lock is dropped before it returns.
bool TestExclusiveAccess(int fd);
bool TestExclusiveAccess(const std::string& path);

}  // namespace quavex::toolkit
