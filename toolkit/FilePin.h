// SPDX-License-Identifier: LGPL-2.1-or-later
// The file a thread works on, opened once and worked on through that opening: while a pin for a
// name lives, every opening of that name by the thread's file streams (TFileStream::Open),
// PathStatus and ReplaceFile go to the pinned file through its folder's descriptor, never
// following a symbolic link put in its place meanwhile, and are refused (ESTALE) when the name no
// longer leads to that file. A replacement keeps the pin on the file that took the name.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quavex::toolkit {

// A file's identity on the system: its device and inode.
struct TFileIdentity {
    uint64_t Device = 0;
    uint64_t Inode = 0;
    bool operator==(const TFileIdentity&) const = default;
};

class TPinnedFile {
public:
    TPinnedFile();
    ~TPinnedFile();
    TPinnedFile(const TPinnedFile&) = delete;
    TPinnedFile& operator=(const TPinnedFile&) = delete;

    // Opens path for reading and pins it for the calling thread. With followLinks a symbolic
    // link in the last component is followed (a name the user gave); without, a link there is
    // refused (ELOOP: a name found by walking a folder). With expected, the file must be that one
    // (ESTALE otherwise). Anything but a regular file is refused (EISDIR, ENODEV). 0 or errno.
    int Open(const std::string& path, bool followLinks, const std::optional<TFileIdentity>& expected = {});

    // Takes an exclusive lock on the file for an edit: another tagwell's edit of it waits until
    // this pin is gone, and reads what this edit saved. The file is opened for writing first
    // (errno of that opening when it cannot be). While another process holds a lock on the file
    // the wait polls without keeping the file open (its holder's rewrite would see an opener),
    // calls waiting() once after a second and ends with ECANCELED as soon as stopped() says so.
    // The name is checked again once the lock is taken: a rewrite may have given it a new file,
    // which is then the one locked. 0, or errno.
    int Lock(const std::function<bool()>& stopped, const std::function<void()>& waiting);

    bool IsOpen() const;
    bool Locked() const;
    const std::string& Path() const;

    // The thread's pin for path, or nullptr.
    static TPinnedFile* Current(const std::string& path);

    // For the toolkit's own file operations.
    struct TState;
    TState& State() { return *state_; }

private:
    std::unique_ptr<TState> state_;
};

namespace detail {

// An opening of path when it is pinned in this thread: a descriptor (>= 0) of the pinned file or
// -errno; nullopt when path is not pinned or flags ask for more than opening it (creating,
// truncating).
std::optional<int> OpenPinned(const std::string& path, int flags);

// The pinned file's folder descriptor and name, for a replacement; -1 when path is not pinned.
int PinnedFolder(const std::string& path, std::string& name);

// After a replacement renamed its copy (open as fd) over the pinned name: the pin holds the copy
// from now on, locked when the old file was.
void PinReplacement(const std::string& path, int fd);

// Whether the pinned file of path is locked by this thread's pin.
bool PinLocked(const std::string& path);

}  // namespace detail

}  // namespace quavex::toolkit
