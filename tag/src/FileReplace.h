// Replacing a file's content without ever losing it: the new content is written into a
// temporary file in the same folder, flushed to the disk, given the original's permission bits
// and renamed over the original in one atomic step. At no moment is the file missing or partial.
#pragma once

#include <functional>
#include <string>

#include "Streams.h"

namespace tagwell {

// The outcome of ReplaceFile: 0 on success, else the errno of the step that failed, or -1 when
// the writer reported failure. On any failure the original file is unchanged and no temporary
// file is left behind.
struct TReplaceOutcome {
    int Error = 0;
    bool Ok() const { return Error == 0; }
};

// Writes a new version of path: write() fills the temporary file (created exclusively, never
// following or overwriting an existing file or link) and returns false to abandon the
// replacement. tempName is the preferred name of the temporary file (in path's folder); when it
// is taken, a numbered variant of it is used.
TReplaceOutcome ReplaceFile(const std::string& path, const std::string& tempName,
                            const std::function<bool(TFileStream& temp)>& write);

}  // namespace tagwell
