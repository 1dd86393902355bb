// SPDX-License-Identifier: LGPL-2.1-or-later
// Removing the ID3v1 record from the end of a file through a temporary copy.
#include <cerrno>
#include <cstring>

#include "FileReplace.h"
#include "Tagmoor.h"
#include "Tagwell.h"
#include "ErrorBoundary.h"
#include "Results.h"

namespace tagwell {

using namespace quavex::toolkit;

namespace {

// Removes the last 128 bytes of a file if they begin with the ID3v1 identifier. The file is opened
// for replacement and checked, then everything before the record is copied into a temporary file
// through the callback given to ReplaceFile. A file too short for a record, or without the
// identifier, is left alone and reported as TAGMOOR_ERROR.
bool EndsWithTag(TFileStream& file) {
    const int64_t size = file.Size();
    char id[3] = {};
    return size >= ID3V1TAGSIZE && file.Seek(size - ID3V1TAGSIZE, TSeekOrigin::Beginning) >= 0 &&
           file.ReadExact(id, 3) && std::memcmp(id, ID3V1TAGID.data(), 3) == 0;
}

}  // namespace

int32_t ID3v1RemoveTag(const std::u16string& FileName) noexcept {
    return quavex::toolkit::Guard<int32_t>(TAGMOOR_ERROR, [&]() -> int32_t {
        ClearSystemError();
        const std::string path = FileSystemName(FileName);
        TFileStream source;
        if (!OpenForReplace(source, path)) {
            if (source.LastError() == ENOENT) return Failed(TAGMOOR_ERROR, ENOENT);
            // A file this process may not write: say whether there is a tag to remove at all.
            TFileStream reader;
            if (reader.Open(path, TFileMode::Read) && !EndsWithTag(reader)) return TAGMOOR_ERROR;
            return Failed(TAGMOOR_ERROR_OPENING_FILE, source.LastError());
        }
        if (!EndsWithTag(source)) return TAGMOOR_ERROR;
        const int64_t size = source.Size();

        bool started = false;
        bool copyFailed = false;
        // The two variables outside the callback record how far it got, so that a failure can be
        // told apart below. A file of 1128 bytes has its first 1000 copied.
        const TReplaceOutcome outcome = ReplaceFile(source, path, [&](TFileStream& temp) {
            started = true;
            copyFailed = !CopyFileTail(source, 0, size - ID3V1TAGSIZE, temp);
            return !copyFailed;
        });
        if (outcome.Ok()) return TAGMOOR_SUCCESS;
        Failed(TAGMOOR_ERROR, outcome.Error);
        if (outcome.Stage == TReplaceOutcome::TStage::Refused) return TAGMOOR_ERROR_WRITING_FILE;
        if (!started) return TAGMOOR_ERROR_OPENING_FILE;
        if (copyFailed) return TAGMOOR_ERROR_WRITING_FILE;
        // A failure after a complete copy returns the system's own error number when there is one.
        return outcome.Error > 0 ? outcome.Error : TAGMOOR_ERROR;
    });
}

}  // namespace tagwell
