// SPDX-License-Identifier: LGPL-2.1-or-later
// Putting a tag into a file and taking it out again. A tag that fits into the old one is written
// over it in place; otherwise the file is rewritten through a temporary file that replaces the
// original in one atomic rename, so a failure or a crash at any moment leaves either the old or
// the new file, never a partial or missing one.
#include <algorithm>
#include <vector>

#include "FileReplace.h"
#include "FileSystem.h"
#include "Tagwell.h"
#include "ErrorBoundary.h"
#include "Results.h"

namespace tagwell {

using namespace quavex::toolkit;

namespace {

// The size of the ID3v2 tag at the start of file, header included: 0 when there is none,
// -1 when the header cannot be read.
int64_t ExistingTagSize(TFileStream& file) {
    uint8_t header[10];
    if (file.Seek(0, TSeekOrigin::Beginning) != 0) return -1;
    const int64_t got = file.Read(header, 10);
    if (got < 0) return -1;
    if (got < 3 || header[0] != 'I' || header[1] != 'D' || header[2] != '3') return 0;
    if (got < 10) return -1;
    uint32_t size = 0;
    UnSyncSafe(header + 6, 4, size);
    return int64_t{size} + 10;
}

// The size of the pages the system writes a file in; a write within one of them is not torn.
constexpr int64_t kPageSize = 4096;

// The bytes [first, last) in which newTag differs from the start of file; first == last when
// they are equal, first < 0 on a read error.
struct TChangedSpan {
    int64_t first = -1, last = -1;
};

TChangedSpan ChangedSpan(TFileStream& file, const TMemoryStream& newTag) {
    constexpr int64_t kChunk = 64 * 1024;
    std::vector<uint8_t> old(static_cast<size_t>(std::min<int64_t>(kChunk, std::max<int64_t>(newTag.Size(), 1))));
    TChangedSpan span{0, 0};
    bool found = false;
    if (file.Seek(0, TSeekOrigin::Beginning) != 0) return {};
    for (int64_t at = 0; at < newTag.Size(); at += kChunk) {
        const int64_t n = std::min(kChunk, newTag.Size() - at);
        if (!file.ReadExact(old.data(), n)) return {};
        const uint8_t* now = newTag.Memory() + at;
        for (int64_t i = 0; i < n; ++i) {
            if (old[static_cast<size_t>(i)] == now[i]) continue;
            if (!found) span.first = at + i;
            found = true;
            span.last = at + i + 1;
        }
    }
    return span;
}

}  // namespace

int32_t TID3v2Tag::SaveToFile(const std::u16string& FileName) noexcept {
    return quavex::toolkit::Guard<int32_t>(TAGWELL_ERROR, [&]() -> int32_t {
        ClearSystemError();
        if (FrameCount() == 0) return TAGWELL_ERROR_EMPTY_TAG;
        if (CalculateTotalFramesSize() == 0) return TAGWELL_ERROR_EMPTY_FRAMES;
        if (MajorVersion < 3 || MajorVersion > 4) return TAGWELL_ERROR_NOT_SUPPORTED_VERSION;
        const std::string path = FileSystemName(FileName);

        const TPathStatus status = PathStatus(path);
        const bool exists = status.Exists();
        if (exists && !status.Regular) return TAGWELL_ERROR;
        TFileStream file;
        if (exists) {
            if (!OpenForReplace(file, path)) return Failed(TAGWELL_ERROR, file.LastError());
        } else if (!file.Open(path, TFileMode::CreateNew, 0666)) {
            return Failed(TAGWELL_ERROR, file.LastError());
        }

        const int64_t writeTagTotalSize = CalculateTagSize(0);
        const int64_t tagSizeInExistingStream = ExistingTagSize(file);
        if (tagSizeInExistingStream < 0) return Failed(TAGWELL_ERROR_READING_FILE, file.LastError());
        // A size field that reaches past the end of the file is damage: an in-place write would
        // pad over the audio, a rewrite would drop it.
        if (tagSizeInExistingStream > file.Size()) return TAGWELL_ERROR_READING_FILE;
        const bool newFile = tagSizeInExistingStream == 0 || writeTagTotalSize > tagSizeInExistingStream;
        const auto paddingToWrite = static_cast<int32_t>(std::min<uint32_t>(PaddingToWrite, TAGWELL_MAX_SYNCSAFE));
        const int32_t paddingNeededToWrite =
            newFile ? paddingToWrite : static_cast<int32_t>(tagSizeInExistingStream - writeTagTotalSize);

        // The new tag, whole, in memory first.
        TMemoryStream newTag;
        if (const int32_t result = SaveToStream(newTag, paddingNeededToWrite); result != TAGWELL_SUCCESS) return result;
        if (!newFile) {
            // The new tag takes exactly the old tag's bytes; the audio is not touched. Only the
            // bytes that differ are written, and only when they lie in one page of the file: the
            // system writes a page at a time, so a longer write can be cut short by a crash or a
            // kill and leave a tag that is neither old nor new. A wider change goes through the
            // atomic rewrite below.
            const TChangedSpan span = ChangedSpan(file, newTag);
            if (span.first < 0) return Failed(TAGWELL_ERROR_READING_FILE, file.LastError());
            if (span.first == span.last)
                return file.Close() ? TAGWELL_SUCCESS : Failed(TAGWELL_ERROR_WRITING_FILE, file.LastError());
            if (span.first / kPageSize == (span.last - 1) / kPageSize) {
                if (file.Seek(span.first, TSeekOrigin::Beginning) != span.first ||
                    !file.WriteExact(newTag.Memory() + span.first, span.last - span.first))
                    return Failed(TAGWELL_ERROR_WRITING_FILE, file.LastError());
                if (const int error = SyncFileData(file); error != 0) return Failed(TAGWELL_ERROR_WRITING_FILE, error);
                // Leftovers of killed rewrites go with any save in their folder, as with a rewrite.
                SweepReplacementLeftovers(file, path);
                return file.Close() ? TAGWELL_SUCCESS : Failed(TAGWELL_ERROR_WRITING_FILE, file.LastError());
            }
        }

        // The rewrite is refused while another process holds the file open, or when the copy
        // could not keep the file's owner.
        int32_t result = TAGWELL_SUCCESS;
        const TReplaceOutcome outcome = ReplaceFile(file, path, [&](TFileStream& temp) {
            if (!temp.WriteExact(newTag.Memory(), newTag.Size())) {
                result = TAGWELL_ERROR_WRITING_FILE;
                return false;
            }
            if (!CopyFileTail(file, tagSizeInExistingStream, -1, temp)) {
                result = TAGWELL_ERROR_WRITING_FILE;
                return false;
            }
            return true;
        });
        using TStage = TReplaceOutcome::TStage;
        switch (outcome.Stage) {
            case TStage::Done: return TAGWELL_SUCCESS;
            case TStage::Refused: return Failed(TAGWELL_ERROR_WRITING_FILE, outcome.Error);
            case TStage::Preparing:
            case TStage::CreatingTemporary: return Failed(TAGWELL_ERROR, outcome.Error);
            case TStage::Writing:
                return Failed(result != TAGWELL_SUCCESS ? result : TAGWELL_ERROR_WRITING_FILE, outcome.Error);
            case TStage::Committing: return Failed(TAGWELL_ERROR_WRITING_FILE, outcome.Error);
        }
        return TAGWELL_ERROR;
    });
}

int32_t ID3v2RemoveTag(const std::u16string& FileName) noexcept {
    return quavex::toolkit::Guard<int32_t>(TAGWELL_ERROR, [&]() -> int32_t {
        ClearSystemError();
        const std::string path = FileSystemName(FileName);
        const TPathStatus status = PathStatus(path);
        if (!status.Exists()) return Failed(TAGWELL_ERROR, status.Error);
        if (!status.Regular) return TAGWELL_ERROR;
        TFileStream file;
        if (!OpenForReplace(file, path)) {
            // A file this process may not write: say whether there is a tag to remove at all.
            TFileStream reader;
            if (reader.Open(path, TFileMode::Read) && ExistingTagSize(reader) == 0) return TAGWELL_ERROR_EMPTY_TAG;
            return Failed(TAGWELL_ERROR_OPENING_FILE, file.LastError());
        }
        const int64_t tagLength = ExistingTagSize(file);
        if (tagLength < 0) return Failed(TAGWELL_ERROR, file.LastError());
        if (tagLength == 0) return TAGWELL_ERROR_EMPTY_TAG;
        // A size field that reaches past the end of the file is damage, not a tag to cut off:
        // removing it would leave an empty file.
        if (tagLength > file.Size()) return TAGWELL_ERROR;

        const TReplaceOutcome outcome = ReplaceFile(file, path, [&](TFileStream& temp) {
            return CopyFileTail(file, tagLength, -1, temp);
        });
        using TStage = TReplaceOutcome::TStage;
        switch (outcome.Stage) {
            case TStage::Done: return TAGWELL_SUCCESS;
            case TStage::Refused: return Failed(TAGWELL_ERROR_WRITING_FILE, outcome.Error);
            case TStage::CreatingTemporary: return Failed(TAGWELL_ERROR_OPENING_FILE, outcome.Error);
            case TStage::Committing: return Failed(outcome.Error > 0 ? outcome.Error : TAGWELL_ERROR, outcome.Error);
            case TStage::Preparing:
            case TStage::Writing: return Failed(TAGWELL_ERROR, outcome.Error);
        }
        return TAGWELL_ERROR;
    });
}

}  // namespace tagwell
