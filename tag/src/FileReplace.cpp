#include "FileReplace.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tagwell {

namespace {

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Opens a new temporary file named tempName, or tempName.1, tempName.2 ... when taken.
bool CreateTemporary(const std::string& tempName, TFileStream& temp, std::string& usedName, unsigned mode) {
    for (int attempt = 0; attempt < 1000; ++attempt) {
        usedName = attempt == 0 ? tempName : tempName + "." + std::to_string(attempt);
        if (temp.Open(usedName, TFileMode::CreateNew, mode)) return true;
        if (temp.LastError() != EEXIST && temp.LastError() != ELOOP) return false;
    }
    return false;
}

void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

TReplaceOutcome ReplaceFile(const std::string& path, const std::string& tempName,
                            const std::function<bool(TFileStream& temp)>& write) {
    struct stat original {};
    if (::stat(path.c_str(), &original) != 0) return {errno};
    const unsigned mode = original.st_mode & 07777;

    TFileStream temp;
    std::string usedName;
    if (!CreateTemporary(tempName, temp, usedName, mode)) return {temp.LastError() ? temp.LastError() : EEXIST};

    auto abandon = [&](int error) {
        temp.Close();
        ::unlink(usedName.c_str());
        return TReplaceOutcome{error};
    };
    bool written = false;
    try {
        written = write(temp);
    } catch (...) {
        written = false;
    }
    if (!written) return abandon(temp.LastError() ? temp.LastError() : -1);
    // The creation mode was filtered by the umask; give the copy exactly the original's bits.
    if (::fchmod(temp.Handle(), mode) != 0) return abandon(errno);
    if (!temp.Sync()) return abandon(temp.LastError());
    if (!temp.Close()) return abandon(temp.LastError());
    if (::rename(usedName.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(usedName.c_str());
        return {error};
    }
    SyncFolder(FolderOf(path));
    return {};
}

}  // namespace tagwell
