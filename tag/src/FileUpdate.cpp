// Putting a tag into a file and taking it out again. A tag that fits into the old one is written
// over it in place; otherwise the file is rewritten through a temporary file that replaces the
// original in one atomic rename, so a failure or a crash at any moment leaves either the old or
// the new file, never a partial or missing one.
#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "FileReplace.h"
#include "Tagwell.h"

namespace tagwell {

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

// song.mp3 gives song.tmp; a name without extension gets .tmp appended.
std::string WithTmpExtension(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos || dot <= nameStart) return path + ".tmp";
    return path.substr(0, dot) + ".tmp";
}

}  // namespace

int32_t TID3v2Tag::SaveToFile(const std::u16string& FileName) {
    try {
        if (FrameCount() == 0) return TAGWELL_ERROR_EMPTY_TAG;
        if (CalculateTotalFramesSize() == 0) return TAGWELL_ERROR_EMPTY_FRAMES;
        if (MajorVersion < 3 || MajorVersion > 4) return TAGWELL_ERROR_NOT_SUPPORTED_VERSION;
        const std::string path = FileSystemName(FileName);

        struct stat st {};
        const bool exists = ::stat(path.c_str(), &st) == 0;
        if (exists && !S_ISREG(st.st_mode)) return TAGWELL_ERROR;
        TFileStream file;
        if (exists) {
            if (!OpenForReplace(file, path)) return TAGWELL_ERROR;
        } else if (!file.Open(path, TFileMode::CreateNew, 0666)) {
            return TAGWELL_ERROR;
        }

        const int64_t writeTagTotalSize = CalculateTagSize(0);
        const int64_t tagSizeInExistingStream = ExistingTagSize(file);
        if (tagSizeInExistingStream < 0) return TAGWELL_ERROR_READING_FILE;
        // A size field that reaches past the end of the file is damage: an in-place write would
        // pad over the audio, a rewrite would drop it.
        if (tagSizeInExistingStream > file.Size()) return TAGWELL_ERROR_READING_FILE;
        const bool newFile = tagSizeInExistingStream == 0 || writeTagTotalSize > tagSizeInExistingStream;
        const auto paddingToWrite = static_cast<int32_t>(std::min<uint32_t>(PaddingToWrite, TAGWELL_MAX_SYNCSAFE));
        const int32_t paddingNeededToWrite =
            newFile ? paddingToWrite : static_cast<int32_t>(tagSizeInExistingStream - writeTagTotalSize);

        if (!newFile) {
            // The new tag takes exactly the old tag's bytes; the audio is not touched.
            if (file.Seek(0, TSeekOrigin::Beginning) != 0) return TAGWELL_ERROR_WRITING_FILE;
            const int32_t result = SaveToStream(file, paddingNeededToWrite);
            if (result != TAGWELL_SUCCESS) return result;
            if (::fdatasync(file.Handle()) != 0) return TAGWELL_ERROR_WRITING_FILE;
            return file.Close() ? TAGWELL_SUCCESS : TAGWELL_ERROR_WRITING_FILE;
        }

        // The rewrite is refused while another process holds the file open, or when the copy
        // could not keep the file's owner.
        int32_t result = TAGWELL_SUCCESS;
        const TReplaceOutcome outcome = ReplaceFile(file, path, path + ".tmp", [&](TFileStream& temp) {
            result = SaveToStream(temp, paddingNeededToWrite);
            if (result != TAGWELL_SUCCESS) return false;
            if (!CopyFileTail(file, tagSizeInExistingStream, -1, temp)) {
                result = TAGWELL_ERROR_WRITING_FILE;
                return false;
            }
            return true;
        });
        using TStage = TReplaceOutcome::TStage;
        switch (outcome.Stage) {
            case TStage::Done: return TAGWELL_SUCCESS;
            case TStage::Refused: return TAGWELL_ERROR_WRITING_FILE;
            case TStage::Preparing:
            case TStage::CreatingTemporary: return TAGWELL_ERROR;
            case TStage::Writing: return result != TAGWELL_SUCCESS ? result : TAGWELL_ERROR_WRITING_FILE;
            case TStage::Committing: return TAGWELL_ERROR_WRITING_FILE;
        }
        return TAGWELL_ERROR;
    } catch (...) {
        return TAGWELL_ERROR;
    }
}

int32_t ID3v2RemoveTag(const std::u16string& FileName) {
    try {
        const std::string path = FileSystemName(FileName);
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return TAGWELL_ERROR;
        TFileStream file;
        if (!OpenForReplace(file, path)) {
            // A file this process may not write: say whether there is a tag to remove at all.
            TFileStream reader;
            if (reader.Open(path, TFileMode::Read) && ExistingTagSize(reader) == 0) return TAGWELL_ERROR_EMPTY_TAG;
            return TAGWELL_ERROR_OPENING_FILE;
        }
        const int64_t tagLength = ExistingTagSize(file);
        if (tagLength < 0) return TAGWELL_ERROR;
        if (tagLength == 0) return TAGWELL_ERROR_EMPTY_TAG;
        // A size field that reaches past the end of the file is damage, not a tag to cut off:
        // removing it would leave an empty file.
        if (tagLength > file.Size()) return TAGWELL_ERROR;

        const TReplaceOutcome outcome = ReplaceFile(file, path, WithTmpExtension(path), [&](TFileStream& temp) {
            return CopyFileTail(file, tagLength, -1, temp);
        });
        using TStage = TReplaceOutcome::TStage;
        switch (outcome.Stage) {
            case TStage::Done: return TAGWELL_SUCCESS;
            case TStage::Refused: return TAGWELL_ERROR_WRITING_FILE;
            case TStage::CreatingTemporary: return TAGWELL_ERROR_OPENING_FILE;
            case TStage::Committing: return outcome.Error > 0 ? outcome.Error : TAGWELL_ERROR;
            case TStage::Preparing:
            case TStage::Writing: return TAGWELL_ERROR;
        }
        return TAGWELL_ERROR;
    } catch (...) {
        return TAGWELL_ERROR;
    }
}

}  // namespace tagwell
