// SPDX-License-Identifier: LGPL-2.1-or-later
#include "FileReplace.h"
#include "ErrorBoundary.h"
#include "FileLocation.h"
#include "FilePin.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <string_view>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quavex::toolkit {

using detail::BaseName;
using detail::FolderOf;
using detail::Locate;
using detail::TFolder;

namespace {

// The temporary files of a replacement are hidden and named after this project and process:
// .tagwell-PID-N.tmp. A file of that pattern that no process holds open is what a replacement
// killed between naming its copy and renaming it left behind.
constexpr std::string_view kTempPrefix = ".tagwell-";
constexpr std::string_view kTempSuffix = ".tmp";

std::string Candidate(int attempt) {
    return std::string(kTempPrefix) + std::to_string(::getpid()) + "-" + std::to_string(attempt) +
           std::string(kTempSuffix);
}

bool IsTemporaryName(std::string_view name) {
    if (name.size() <= kTempPrefix.size() + kTempSuffix.size() || !name.starts_with(kTempPrefix) ||
        !name.ends_with(kTempSuffix))
        return false;
    const std::string_view middle = name.substr(kTempPrefix.size(), name.size() - kTempPrefix.size() - kTempSuffix.size());
    return std::all_of(middle.begin(), middle.end(), [](char c) { return (c >= '0' && c <= '9') || c == '-'; });
}

constexpr int kNameAttempts = 1000;
// Tests for other openers of a file before it is refused as open elsewhere (10 ms apart).
constexpr int kBusyRetries = 20;
// Opens a new temporary file under the first free name of the series.
int CreateNamedTemporary(int folder, TFileStream& temp, std::string& usedName) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        usedName = Candidate(attempt);
        const int fd = ::openat(folder, usedName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            temp.Adopt(fd);
            return 0;
        }
        if (errno != EEXIST && errno != ELOOP) return errno;
    }
    return EEXIST;
}

// An unnamed file in folder, or -1 where the file system does not offer them.
int OpenUnnamed(int folder) {
#ifdef O_TMPFILE
    return ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#else
    (void)folder;
    return -1;
#endif
}

// Gives the unnamed file fd the first free name of the series; errno of the failure otherwise.
int LinkUnnamed(int fd, int folder, std::string& usedName) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        usedName = Candidate(attempt);
        if (::linkat(AT_FDCWD, self.c_str(), folder, usedName.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
        if (errno == ENOENT || errno == EXDEV || errno == EPERM) {
            // No /proc: linking by descriptor needs the capability to search any folder.
            if (::linkat(fd, "", folder, usedName.c_str(), AT_EMPTY_PATH) == 0) return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

// 0 when no other process holds fd's file open; EBUSY when one does; EPERM when this process
// may not take the lease (it is not the file's owner) and so cannot tell.
int ExclusiveAccessError(int fd) {
    // Another process that opens the file while the lease is held breaks it, and the system
    // tells the holder with SIGIO, whose default action ends the process. Block the signal in
    // this thread, direct it here, and take back one that came.
    sigset_t io, previous;
    sigemptyset(&io);
    sigaddset(&io, SIGIO);
    pthread_sigmask(SIG_BLOCK, &io, &previous);
    int error = EBUSY;
    if (::fcntl(fd, F_SETLEASE, F_WRLCK) == 0) {
        const f_owner_ex self{F_OWNER_TID, ::gettid()};
        ::fcntl(fd, F_SETOWN_EX, &self);
        // A lease being broken reports the type it is broken to.
        if (::fcntl(fd, F_GETLEASE) == F_WRLCK) error = 0;
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
    } else if (errno == EACCES) {
        error = EPERM;
    } else if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) {
        // A file system without leases: only advisory lockers can be seen.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            error = 0;
            ::flock(fd, LOCK_UN);
        }
    }
    // Otherwise (EAGAIN, EBUSY) held open elsewhere.
    if (!sigismember(&previous, SIGIO)) {
        const timespec none{};
        while (::sigtimedwait(&io, nullptr, &none) == SIGIO) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return error;
}

// Removes the temporary files of killed replacements from folder: files of the pattern that
// belong to this process's user or to owner (the copy of a file carries the file's owner), have
// no other name, and that no process holds open. A replacement holds its temporary file open
// (and flock'ed, for file systems without leases) for as long as it has a name.
void RemoveLeftovers(int folder, uid_t owner) {
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;
    DIR* entries = ::fdopendir(listing);
    if (!entries) {
        ::close(listing);
        return;
    }
    while (const dirent* entry = ::readdir(entries)) {
        if (!IsTemporaryName(entry->d_name)) continue;
        const int fd = ::openat(folder, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {}, named {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
            (st.st_uid == ::geteuid() || st.st_uid == owner) && ExclusiveAccessError(fd) == 0 &&
            ::fstatat(folder, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == st.st_ino &&
            named.st_dev == st.st_dev)
            ::unlinkat(folder, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(entries);
}

}  // namespace

bool OpenForReplace(TFileStream& original, const std::string& path) {
    return original.Open(path, TFileMode::ReadWrite);
}

namespace {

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

// Writes a temporary file in folder through write() and renames it to target there, with the
// permission bits mode. With owner given, the copy gets that owner and group before a byte is
// written, or the replacement is refused.
// With pinned (the pinned file's name), the copy that takes the name is locked like the file
// was and stays pinned.
TReplaceOutcome WriteAndRename(const TFolder& folder, const std::string& target, unsigned mode,
                               const struct stat* owner, const std::function<bool(TFileStream& temp)>& write,
                               const std::string* pinned = nullptr) {
    using TStage = TReplaceOutcome::TStage;
    TFileStream temp;
    std::string usedName;  // empty while the temporary file has no name
    if (const int unnamed = OpenUnnamed(folder.Handle()); unnamed >= 0) {
        temp.Adopt(unnamed);
    } else if (const int error = CreateNamedTemporary(folder.Handle(), temp, usedName); error != 0) {
        return {error, TStage::CreatingTemporary};
    }
    // Held while it has a name, so that a cleaner on a file system without leases sees it in use.
    ::flock(temp.Handle(), LOCK_EX | LOCK_NB);

    auto abandon = [&](int error, TStage stage) {
        if (!usedName.empty()) ::unlinkat(folder.Handle(), usedName.c_str(), 0);
        temp.Close();
        return TReplaceOutcome{error, stage};
    };
    // The copy must belong to the file's owner and group before a byte is copied; someone who
    // may write the file but not give it away is refused rather than made its new owner.
    struct stat copy {};
    if (owner && ::fchown(temp.Handle(), owner->st_uid, owner->st_gid) != 0 &&
        (::fstat(temp.Handle(), &copy) != 0 || copy.st_uid != owner->st_uid || copy.st_gid != owner->st_gid))
        return abandon(EPERM, TStage::Refused);
    // A writer that throws abandons the replacement like one that returns false.
    const bool written = Guard(false, [&] { return write(temp); });
    if (!written) return abandon(temp.LastError() ? temp.LastError() : -1, TStage::Writing);
    // The creation mode was filtered by the umask, and writing may have cleared set-id bits:
    // give the copy exactly the bits wanted.
    if (::fchmod(temp.Handle(), mode) != 0) return abandon(errno, TStage::Committing);
    if (!temp.Sync()) return abandon(temp.LastError(), TStage::Committing);
    // The copy gets a name only right before the rename, which the system cannot do in one step
    // with the linking: a kill in between leaves a hidden file of the pattern, held by nobody,
    // which later replacements in this folder remove.
    if (usedName.empty()) {
        if (const int error = LinkUnnamed(temp.Handle(), folder.Handle(), usedName); error != 0) {
            usedName.clear();
            return abandon(error, TStage::Committing);
        }
    }
    // An edit that holds the file locked holds the copy locked before it takes the name: another
    // editor waiting for the name finds the new file taken too.
    const bool locked = pinned && detail::PinLocked(*pinned);
    if (locked) {
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (::fcntl(temp.Handle(), F_OFD_SETLK, &lock) != 0) return abandon(errno, TStage::Committing);
    }
    if (::renameat(folder.Handle(), usedName.c_str(), folder.Handle(), target.c_str()) != 0)
        return abandon(errno, TStage::Committing);
    usedName.clear();
    if (pinned) {
        const int held = ::fcntl(temp.Handle(), F_DUPFD_CLOEXEC, 0);
        if (held >= 0) detail::PinReplacement(*pinned, held);
    }
    // The rename is done: the content is in place whatever closing reports.
    temp.Close();
    ::fsync(folder.Handle());
    RemoveLeftovers(folder.Handle(), owner ? owner->st_uid : ::geteuid());
    return {0, TStage::Done};
}

// The folder a save of path works in and the file's name there: for a pinned file the folder it
// was opened in, whatever its name leads to by now, else the path's own. 0, or the error.
int SaveFolder(const std::string& path, TFolder& folder, std::string& target, bool& pinned) {
    const int pinnedFolder = detail::PinnedFolder(path, target);
    pinned = pinnedFolder >= 0;
    if (pinned) return folder.Open(pinnedFolder, ".") ? 0 : errno;
    return Locate(path, folder, target);
}

}  // namespace

TReplaceOutcome ReplaceFile(TFileStream& original, const std::string& path,
                            const std::function<bool(TFileStream& temp)>& write) {
    using TStage = TReplaceOutcome::TStage;
    if (!original.IsOpen()) return {EBADF, TStage::Preparing};
    TFolder folder;
    std::string target;
    bool pinned = false;
    if (const int error = SaveFolder(path, folder, target, pinned); error != 0) return {error, TStage::Preparing};
    struct stat opened {}, named {};
    if (::fstat(original.Handle(), &opened) != 0) return {errno, TStage::Preparing};
    if (::fstatat(folder.Handle(), target.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) return {errno, TStage::Preparing};
    if (!S_ISREG(named.st_mode)) return {EINVAL, TStage::Preparing};
    // The name must still lead to the file the caller read.
    if (named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) return {ESTALE, TStage::Preparing};
    // Replacing the file while another process holds it open would pull it from under that
    // process. Another tagwell waiting for the file's lock opens it for a moment now and then:
    // such an opening is waited out for a little while.
    int access = ExclusiveAccessError(original.Handle());
    for (int attempt = 0; access == EBUSY && attempt < kBusyRetries; ++attempt) {
        const timespec pause{0, 10'000'000};
        ::nanosleep(&pause, nullptr);
        access = ExclusiveAccessError(original.Handle());
    }
    if (access != 0) return {access, TStage::Refused};
    return WriteAndRename(folder, target, opened.st_mode & 07777, &opened, write, pinned ? &path : nullptr);
}

void SweepReplacementLeftovers(const TFileStream& file, const std::string& path) {
    TFolder folder;
    std::string target;
    bool pinned = false;
    if (SaveFolder(path, folder, target, pinned) != 0) return;
    struct stat opened {};
    if (!file.IsOpen() || ::fstat(file.Handle(), &opened) != 0) return;
    RemoveLeftovers(folder.Handle(), opened.st_uid);
}

TReplaceOutcome WriteFileWhole(const std::string& path, const std::function<bool(TFileStream& temp)>& write) {
    using TStage = TReplaceOutcome::TStage;
    {
        TFileStream original;
        if (OpenForReplace(original, path)) return ReplaceFile(original, path, write);
        if (original.LastError() != ENOENT) return {original.LastError() ? original.LastError() : EIO, TStage::Preparing};
    }
    // A new file: it appears under its name only once it is whole.
    TFolder folder;
    if (!folder.Open(AT_FDCWD, FolderOf(path))) return {errno, TStage::Preparing};
    return WriteAndRename(folder, BaseName(path), 0666 & ~ProcessUmask(), nullptr, write);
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
    // piece is handed to the disk as soon as it is copied (sync_file_range starts the writing and
    // does not wait for it), so that the disk writes while the next piece is copied: the flush
    // that ends every replacement then has less left to wait for. A call that stops short or is
    // interrupted is followed by another for the rest. What the kernel does not copy (another
    // file system, an error) goes through a buffer.
    constexpr int64_t kPiece = 8 << 20;
    constexpr int64_t kPage = 4096;
    int64_t handed = 0;  // the pages before this one are with the disk
    while (left > 0) {
        loff_t inOff = in, outOff = out;
        const ssize_t n = ::copy_file_range(source.Handle(), &inOff, target.Handle(), &outOff,
                                            static_cast<size_t>(std::min<int64_t>(left, kPiece)), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        in += n;
        out += n;
        left -= n;
        // Whole pages only: a page the next piece completes is handed over with that piece.
        const int64_t whole = left > 0 ? out / kPage * kPage : out;
        if (whole > handed && ::sync_file_range(target.Handle(), handed, whole - handed, SYNC_FILE_RANGE_WRITE) == 0)
            handed = whole;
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

bool TestExclusiveAccess(int fd) { return ExclusiveAccessError(fd) == 0; }

bool TestExclusiveAccess(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    const bool exclusive = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && TestExclusiveAccess(fd);
    ::close(fd);
    return exclusive;
}

}  // namespace quavex::toolkit
