// Removing the ID3v1 record from the end of a file through a temporary copy.
#include <cerrno>
#include <cstring>

#include "FileReplace.h"
#include "Tagmoor.h"
#include "Tagwell.h"

namespace tagwell {

namespace {

// The path with its extension (from the last dot of the file name on) replaced, or appended
// when the file name has none.
std::string ChangeFileExt(const std::string& path, const std::string& extension) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + extension;
    return path.substr(0, dot) + extension;
}

}  // namespace

int32_t ID3v1RemoveTag(const std::u16string& FileName) {
    try {
        const std::string path = FileSystemName(FileName);
        TFileStream source;
        if (!source.Open(path, TFileMode::Read))
            return source.LastError() == ENOENT ? TAGMOOR_ERROR : TAGMOOR_ERROR_OPENING_FILE;
        const int64_t size = source.Size();
        char id[3] = {};
        if (size < ID3V1TAGSIZE || source.Seek(size - ID3V1TAGSIZE, TSeekOrigin::Beginning) < 0 ||
            !source.ReadExact(id, 3) || std::memcmp(id, ID3V1TAGID.data(), 3) != 0)
            return TAGMOOR_ERROR;

        bool started = false;
        bool copyFailed = false;
        const TReplaceOutcome outcome = ReplaceFile(path, ChangeFileExt(path, ".tmp"), [&](TFileStream& temp) {
            started = true;
            copyFailed = !CopyFileTail(source, 0, size - ID3V1TAGSIZE, temp);
            return !copyFailed;
        });
        if (outcome.Ok()) return TAGMOOR_SUCCESS;
        if (!started) return TAGMOOR_ERROR_OPENING_FILE;
        if (copyFailed) return TAGMOOR_ERROR_WRITING_FILE;
        return outcome.Error > 0 ? outcome.Error : TAGMOOR_ERROR;
    } catch (...) {
        return TAGMOOR_ERROR;
    }
}

}  // namespace tagwell
