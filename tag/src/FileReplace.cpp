#include "FileReplace.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tagwell {

namespace {

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Candidate(const std::string& name, int attempt) {
    return attempt == 0 ? name : name + "." + std::to_string(attempt);
}

constexpr int kNameAttempts = 1000;

// Opens a new temporary file named name, or name.1, name.2 ... when taken.
bool CreateNamedTemporary(const std::string& name, TFileStream& temp, std::string& usedName) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        usedName = Candidate(name, attempt);
        if (temp.Open(usedName, TFileMode::CreateNew, 0600)) return true;
        if (temp.LastError() != EEXIST && temp.LastError() != ELOOP) return false;
    }
    return false;
}

// An unnamed file in folder, or -1 where the file system does not offer them.
int OpenUnnamed(const std::string& folder) {
#ifdef O_TMPFILE
    return ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#else
    (void)folder;
    return -1;
#endif
}

// Gives the unnamed file fd the first free name of the series; errno of the failure otherwise.
int LinkUnnamed(int fd, const std::string& name, std::string& usedName) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        usedName = Candidate(name, attempt);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, usedName.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
        if (errno == ENOENT || errno == EXDEV || errno == EPERM) {
            // No /proc: linking by descriptor needs the capability to search any folder.
            if (::linkat(fd, "", AT_FDCWD, usedName.c_str(), AT_EMPTY_PATH) == 0) return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::string Resolve(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : std::string();
}

}  // namespace

namespace {

// Where a replacement lands and what the finished file is given.
struct TTarget {
    std::string path;    // the file's resolved name
    std::string folder;  // its folder, where the temporary file is made
    unsigned mode = 0;   // permission bits of the finished file
    bool exists = false; // an existing file: its owner is carried over too
    uid_t uid = 0;
    gid_t gid = 0;
};

// The process's file-creation mask, read without changing it (umask() would, for a moment, for
// every thread).
unsigned ProcessUmask() {
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status)) found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found) return mask & 0777;
    }
    return 022;
}

TReplaceOutcome WriteAndRename(const TTarget& target, const std::string& tempName,
                               const std::function<bool(TFileStream& temp)>& write) {
    using TStage = TReplaceOutcome::TStage;
    const std::string name = target.folder + "/" + BaseName(tempName);

    TFileStream temp;
    std::string usedName;  // empty while the temporary file has no name
    const int unnamed = OpenUnnamed(target.folder);
    if (unnamed >= 0) {
        temp.Adopt(unnamed);
    } else if (!CreateNamedTemporary(name, temp, usedName)) {
        return {temp.LastError() ? temp.LastError() : EEXIST, TStage::CreatingTemporary};
    }

    auto abandon = [&](int error, TStage stage) {
        temp.Close();
        if (!usedName.empty()) ::unlink(usedName.c_str());
        return TReplaceOutcome{error, stage};
    };
    bool written = false;
    try {
        written = write(temp);
    } catch (...) {
        written = false;
    }
    if (!written) return abandon(temp.LastError() ? temp.LastError() : -1, TStage::Writing);
    // The creation mode was filtered by the umask; give the copy exactly the original's bits,
    // and its owner where this process may.
    if (::fchmod(temp.Handle(), target.mode) != 0) return abandon(errno, TStage::Committing);
    if (target.exists && ::fchown(temp.Handle(), target.uid, target.gid) == 0) ::fchmod(temp.Handle(), target.mode);
    if (!temp.Sync()) return abandon(temp.LastError(), TStage::Committing);
    if (usedName.empty()) {
        if (const int error = LinkUnnamed(temp.Handle(), name, usedName); error != 0) {
            usedName.clear();
            return abandon(error, TStage::Committing);
        }
    }
    if (!temp.Close()) return abandon(temp.LastError(), TStage::Committing);
    if (::rename(usedName.c_str(), target.path.c_str()) != 0) {
        const int error = errno;
        ::unlink(usedName.c_str());
        return {error, TStage::Committing};
    }
    SyncFolder(target.folder);
    return {0, TStage::Done};
}

}  // namespace

TReplaceOutcome ReplaceFile(const std::string& path, const std::string& tempName,
                            const std::function<bool(TFileStream& temp)>& write) {
    using TStage = TReplaceOutcome::TStage;
    TTarget target;
    target.path = Resolve(path);
    if (target.path.empty()) return {errno ? errno : ENOENT, TStage::Preparing};
    struct stat original {};
    if (::stat(target.path.c_str(), &original) != 0) return {errno, TStage::Preparing};
    if (!S_ISREG(original.st_mode)) return {EINVAL, TStage::Preparing};
    target.mode = original.st_mode & 07777;
    target.folder = FolderOf(target.path);
    target.exists = true;
    target.uid = original.st_uid;
    target.gid = original.st_gid;
    return WriteAndRename(target, tempName, write);
}

TReplaceOutcome WriteFileWhole(const std::string& path, const std::string& tempName,
                               const std::function<bool(TFileStream& temp)>& write) {
    using TStage = TReplaceOutcome::TStage;
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0) return ReplaceFile(path, tempName, write);
    if (errno != ENOENT) return {errno, TStage::Preparing};
    TTarget target;
    target.folder = Resolve(FolderOf(path));
    if (target.folder.empty()) return {errno ? errno : ENOENT, TStage::Preparing};
    target.path = (target.folder == "/" ? std::string() : target.folder) + "/" + BaseName(path);
    target.mode = 0666 & ~ProcessUmask();
    return WriteAndRename(target, tempName, write);
}

bool CopyFileTail(TFileStream& source, int64_t offset, int64_t count, TFileStream& target) {
    const int64_t size = source.Size();
    if (size < 0 || offset < 0) return false;
    const int64_t available = std::max<int64_t>(0, size - offset);
    if (count < 0) count = available;
    if (count > available) return false;
    int64_t out = target.Size();
    if (out < 0) return false;
    int64_t in = offset;
    int64_t left = count;
    // The kernel copies between the files without a trip through this process's memory. Each
    // copied piece is handed to the disk at once, so the flush that ends a replacement finds
    // little left to write.
    constexpr int64_t kPiece = 8 << 20;
    while (left > 0) {
        loff_t inOff = in, outOff = out;
        const ssize_t n = ::copy_file_range(source.Handle(), &inOff, target.Handle(), &outOff,
                                            static_cast<size_t>(std::min<int64_t>(left, kPiece)), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        ::sync_file_range(target.Handle(), out, n, SYNC_FILE_RANGE_WRITE);
        in += n;
        out += n;
        left -= n;
    }
    // The kernel wrote behind the stream's back: let it know the file's new size.
    if (left < count && !target.RefreshSize()) return false;
    if (left > 0) {
        // Where the kernel cannot copy between these files, through a buffer.
        if (source.Seek(in, TSeekOrigin::Beginning) < 0 || target.Seek(out, TSeekOrigin::Beginning) < 0) return false;
        if (target.CopyFrom(source, left) != left) return false;
    }
    return target.Seek(0, TSeekOrigin::End) >= 0;
}

bool TestExclusiveAccess(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool exclusive = false;
    if (::fcntl(fd, F_SETLEASE, F_WRLCK) == 0) {
        exclusive = true;
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
    } else if (errno == EAGAIN || errno == EBUSY) {
        exclusive = false;
    } else if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // Leases refused here (not the file's owner, or a file system without them).
        exclusive = true;
        ::flock(fd, LOCK_UN);
    }
    ::close(fd);
    return exclusive;
}

}  // namespace tagwell
