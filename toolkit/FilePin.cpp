// SPDX-License-Identifier: LGPL-2.1-or-later
#include "FilePin.h"
#include "FileLocation.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quavex::toolkit {

// Holds one regular file open per pin and lets the thread's file operations find it by path text.
// Open registers the pin in a per-thread list, and the detail functions search that list to hand
// out duplicates of the descriptor or to swap in a replacement file. Device and inode, recorded at
// each opening, tell whether the name still leads to the held file. Lock may close and reopen the
// file while it waits, so the descriptor and identity can change during that call.
struct TPinnedFile::TState {
    std::string path;
    detail::TFolder folder;
    std::string name;
    int fd = -1;
    bool writable = false;
    bool locked = false;
    TFileIdentity identity;

    void Close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
        locked = false;
    }
    // Opens the name in the folder, never following a link; the file must be a regular one.
    int Reopen(int access) {
        // O_NONBLOCK keeps a FIFO under this name from blocking the open before the type check
        // below can refuse it.
        const int opened = ::openat(folder.Handle(), name.c_str(), access | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (opened < 0) return errno;
        struct stat st {};
        if (::fstat(opened, &st) != 0 || !S_ISREG(st.st_mode)) {
            const int error = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
            ::close(opened);
            return error;
        }
        // The old descriptor goes only once the new file has passed, so a failed reopening leaves
        // the state as it was. Closing also clears the locked flag.
        Close();
        fd = opened;
        writable = (access & O_ACCMODE) == O_RDWR;
        identity = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
        return 0;
    }
    // Whether the name still leads to the file held.
    bool NameLeadsHere() const {
        struct stat named {};
        return fd >= 0 && ::fstatat(folder.Handle(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
               TFileIdentity{static_cast<uint64_t>(named.st_dev), static_cast<uint64_t>(named.st_ino)} == identity;
    }
};

namespace {

// The pins of this thread, the latest last.
thread_local std::vector<TPinnedFile*> pins;

TPinnedFile::TState* StateOf(const std::string& path) {
    TPinnedFile* pin = TPinnedFile::Current(path);
    return pin ? &pin->State() : nullptr;
}

void Pause(std::chrono::milliseconds span) {
    timespec wait{0, static_cast<long>(span.count()) * 1000000L};
    ::nanosleep(&wait, nullptr);
}

}  // namespace

TPinnedFile::TPinnedFile() : state_(std::make_unique<TState>()) {}

TPinnedFile::~TPinnedFile() {
    // The list belongs to the calling thread, so a pin must be destroyed on the thread that opened
    // it, or its pointer stays in the other list.
    std::erase(pins, this);
    state_->Close();
}

int TPinnedFile::Open(const std::string& path, bool followLinks, const std::optional<TFileIdentity>& expected) {
    TState& s = *state_;
    // Unregistering first means a failed Open leaves no entry, and a repeated one no duplicate.
    std::erase(pins, this);
    s.Close();
    s.path = path;
    if (followLinks) {
        if (const int error = detail::Locate(path, s.folder, s.name); error != 0) return error;
    } else {
        if (!s.folder.Open(AT_FDCWD, detail::FolderOf(path))) return errno;
        s.name = detail::BaseName(path);
    }
    if (const int error = s.Reopen(O_RDONLY); error != 0) return error;
    if (expected && *expected != s.identity) {
        s.Close();
        return ESTALE;
    }
    pins.push_back(this);
    return 0;
}

int TPinnedFile::Lock(const std::function<bool()>& stopped, const std::function<void()>& waiting) {
    TState& s = *state_;
    if (s.locked) return 0;
    if (s.fd < 0) {
        // Closed by a wait that was stopped: the name's file as it is now.
        if (s.name.empty()) return EBADF;
        if (const int error = s.Reopen(O_RDWR); error != 0) return error;
    } else if (!s.writable) {
        // The same file, opened for writing: a write lock needs that.
        const TFileIdentity before = s.identity;
        if (const int error = s.Reopen(O_RDWR); error != 0) return error;
        // Reopening goes by name, which may lead to another file by now.
        if (s.identity != before) {
            s.Close();
            return ESTALE;
        }
    }
    const auto start = std::chrono::steady_clock::now();
    bool told = false;
    for (;;) {
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        // An open-file-description lock is shared by duplicates of the descriptor, so closing one
        // from OpenPinned does not release it, as a classic process lock would.
        if (::fcntl(s.fd, F_OFD_SETLK, &lock) == 0) {
            if (s.NameLeadsHere()) {
                s.locked = true;
                return 0;
            }
            // A rewrite gave the name a new file while the lock was taken: that one is locked next.
        } else if (errno != EAGAIN && errno != EACCES && errno != EINTR) {
            return errno;
        }
        // Waiting without the file open: its holder's rewrite is refused while others have it open.
        s.Close();
        // Asked before and after the pause, so a stop is noticed without another reopening; the
        // pin then stays closed, and a later Lock reopens it by name.
        if (stopped && stopped()) return ECANCELED;
        if (!told && std::chrono::steady_clock::now() - start >= std::chrono::seconds(1)) {
            told = true;
            if (waiting) waiting();
        }
        Pause(std::chrono::milliseconds(40));
        if (stopped && stopped()) return ECANCELED;
        if (const int error = s.Reopen(O_RDWR); error != 0) return error;
    }
}

bool TPinnedFile::IsOpen() const { return state_->fd >= 0; }
bool TPinnedFile::Locked() const { return state_->locked; }
const std::string& TPinnedFile::Path() const { return state_->path; }

TPinnedFile* TPinnedFile::Current(const std::string& path) {
    // The newest open pin wins when several have the same path; the text must match exactly, so
    // "a" and "./a" differ.
    for (auto it = pins.rbegin(); it != pins.rend(); ++it)
        if ((*it)->state_->path == path && (*it)->state_->fd >= 0) return *it;
    return nullptr;
}

namespace detail {

std::optional<int> OpenPinned(const std::string& path, int flags) {
    TPinnedFile::TState* s = StateOf(path);
    if (!s || (flags & (O_CREAT | O_TRUNC)) != 0) return std::nullopt;
    const int access = flags & O_ACCMODE;
    if (access != O_RDONLY && !s->writable) {
        // Opened for writing from now on; the same file or none.
        const TFileIdentity before = s->identity;
        const bool locked = s->locked;
        if (locked) return -EBADF;  // a locked pin is writable already
        if (const int error = s->Reopen(O_RDWR); error != 0) return -error;
        if (s->identity != before) {
            s->Close();
            return -ESTALE;
        }
    }
    if (!s->NameLeadsHere()) return -ESTALE;
    // The caller owns the duplicate, which shares its file offset and access mode with the pin, so
    // a read-only request may get a writable descriptor.
    const int fd = ::fcntl(s->fd, F_DUPFD_CLOEXEC, 0);
    return fd >= 0 ? fd : -errno;
}

int PinnedFolder(const std::string& path, std::string& name) {
    TPinnedFile::TState* s = StateOf(path);
    if (!s) return -1;
    name = s->name;
    return s->folder.Handle();
}

void PinReplacement(const std::string& path, int fd) {
    TPinnedFile::TState* s = StateOf(path);
    struct stat st {};
    if (!s || ::fstat(fd, &st) != 0) {
        ::close(fd);
        return;
    }
    // Saved first because Close clears it. Only the flag is carried over; no lock is taken on fd
    // here.
    const bool locked = s->locked;
    s->Close();
    s->fd = fd;
    s->writable = true;
    s->locked = locked;
    s->identity = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

bool PinLocked(const std::string& path) {
    const TPinnedFile::TState* s = StateOf(path);
    return s && s->locked;
}

}  // namespace detail

}  // namespace quavex::toolkit
