// SPDX-License-Identifier: LGPL-2.1-or-later
#include "Editing.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace tagwell::cli {

namespace {

// The lock file shared by every user's tagwell, in the system's folder for lock files.
std::string EditLockPath() {
    struct stat st {};
    const bool runLock = ::stat("/run/lock", &st) == 0 && S_ISDIR(st.st_mode);
    return std::string(runLock ? "/run/lock" : "/tmp") + "/tagwell-edits.lock";
}

// Opens the shared lock file for writing (a write lock needs that), making it when missing, open
// to every user. Never follows a link and takes nothing but a regular file; -1 when it cannot.
int OpenEditLockFile() {
    const std::string path = EditLockPath();
    constexpr int kFlags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    for (int attempt = 0; attempt < 3; ++attempt) {
        // An existing file is opened without O_CREAT: in a shared sticky folder the system may
        // refuse O_CREAT on another user's file.
        int fd = ::open(path.c_str(), kFlags);
        if (fd < 0 && errno == ENOENT) {
            fd = ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0666);
            if (fd >= 0) ::fchmod(fd, 0666);  // whatever the umask: every user's edits meet here
            else if (errno == EEXIST) continue;
        }
        if (fd < 0) return -1;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return fd;
        ::close(fd);
        return -1;
    }
    return -1;
}

// The byte of the lock file that stands for a file: its device and inode mixed into the range
// a lock may start at.
off_t LockByte(const struct stat& st) {
    const uint64_t mixed = (static_cast<uint64_t>(st.st_ino) * 0x9E3779B97F4A7C15ULL) ^ static_cast<uint64_t>(st.st_dev);
    return static_cast<off_t>(mixed & ((uint64_t{1} << 62) - 1));
}

bool SetLock(int fd, off_t byte, short type, bool wait) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    int result;
    while ((result = ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock)) != 0 && errno == EINTR) {
    }
    return result == 0;
}

// The identity the lock is taken for: the file (through links), or its folder while the file
// does not exist.
bool Identity(const std::string& file, struct stat& st) {
    if (::stat(file.c_str(), &st) == 0) return true;
    std::filesystem::path folder = std::filesystem::path(file).parent_path();
    if (folder.empty()) folder = ".";
    return ::stat(folder.c_str(), &st) == 0;
}

}  // namespace

TEditLock::TEditLock(const std::string& file) {
    fd_ = OpenEditLockFile();
    if (fd_ < 0) return;
    // The file's name may be given a new file (a rewrite renames its copy over it) while this
    // process waits: the lock counts only when the name still leads to the file it was taken for.
    struct stat wanted {};
    while (Identity(file, wanted)) {
        if (!SetLock(fd_, LockByte(wanted), F_WRLCK, true)) break;
        struct stat now {};
        if (Identity(file, now) && now.st_dev == wanted.st_dev && now.st_ino == wanted.st_ino) return;
        SetLock(fd_, LockByte(wanted), F_UNLCK, false);
    }
    ::close(fd_);
    fd_ = -1;
}

TEditLock::~TEditLock() {
    if (fd_ >= 0) ::close(fd_);
}

namespace {

// The reason of a refused rewrite, as it stands for file: the library refuses with EBUSY while
// another process holds the file open and with EPERM when the copy could not keep the file's
// owner and group.
std::string RefusalText(int error, const std::string& file) {
    if (error == EBUSY) return "the file is open in another process";
    struct stat st {};
    if (!file.empty() && ::stat(file.c_str(), &st) == 0 && st.st_uid == ::geteuid())
        return "the file's group is not one of yours";
    return "the file belongs to another user";
}

}  // namespace

std::string FailureText(int32_t result, const std::string& file) {
    const int error = LastSystemError();
    if (error == 0) return ResultText(result);
    const bool refused = result == TAGWELL_ERROR_WRITING_FILE && (error == EBUSY || error == EPERM);
    const std::string reason = refused ? RefusalText(error, file) : std::strerror(error);
    // The general code, and a system error code returned as the result (a failed removal), say
    // no more than the reason itself.
    const bool named = std::find(TAGWELL_RESULTS.begin(), TAGWELL_RESULTS.end(), result) != TAGWELL_RESULTS.end();
    if (result == TAGWELL_ERROR || !named) return reason;
    return std::string(ResultText(result)) + ": " + reason;
}

bool LoadTagOrComplain(const std::string& file, TID3v2Tag& tag) {
    const int32_t result = tag.LoadFromFile(FileNameToUnicode(file));
    if (result == TAGWELL_SUCCESS) return true;
    if (result == TAGWELL_ERROR_OPENING_FILE)
        std::cerr << "tagwell: " << file << ": " << FailureText(result) << "\n";
    else if (result == TAGWELL_ERROR_NOT_SUPPORTED_VERSION)
        std::cerr << "tagwell: " << file << ": ID3v2." << int(tag.MajorVersion) << " tag not supported\n";
    else
        std::cerr << "tagwell: " << file << ": no ID3v2 tag\n";
    return false;
}

int32_t FrameIndexOrComplain(const TID3v2Tag& tag, const std::string& file, const std::string& spec) {
    int32_t index = -1;
    const bool numeric = !spec.empty() && spec.size() <= 9 &&
                         std::all_of(spec.begin(), spec.end(), [](unsigned char c) { return std::isdigit(c); });
    if (numeric) {
        index = std::stoi(spec);
        if (index < tag.FrameCount()) return index;
        std::cerr << "tagwell: " << file << ": no frame " << spec << ": "
                  << (tag.FrameCount() == 0 ? std::string("the tag has no frames")
                                            : "frame indexes are 0 to " + std::to_string(tag.FrameCount() - 1))
                  << " (tagwell info shows them)\n";
        return -1;
    }
    index = tag.FrameExists(std::string_view(spec));
    if (index < 0) std::cerr << "tagwell: " << file << ": no frame " << spec << "\n";
    return index;
}

bool SaveOrComplain(TID3v2Tag& tag, const std::string& file) { return SaveOrComplain(tag, file, std::cerr); }

bool SaveOrComplain(TID3v2Tag& tag, const std::string& file, std::ostream& err) {
    const int32_t result = tag.SaveToFile(FileNameToUnicode(file));
    if (result == TAGWELL_SUCCESS) return true;
    err << "tagwell: " << file << ": cannot save the ID3v2 tag: " << FailureText(result, file) << "\n";
    return false;
}

std::array<std::pair<const char*, bool>, 8> FrameFlagList(const TID3v2Frame& frame) {
    return {{{"tag_alter_preservation", frame.TagAlterPreservation},
             {"file_alter_preservation", frame.FileAlterPreservation},
             {"read_only", frame.ReadOnly},
             {"compressed", frame.Compressed},
             {"encrypted", frame.Encrypted},
             {"grouping_identity", frame.GroupingIdentity},
             {"unsynchronised", frame.Unsynchronised},
             {"data_length_indicator", frame.DataLengthIndicator}}};
}

nlohmann::ordered_json FrameFlagsJson(const TID3v2Frame& frame) {
    nlohmann::ordered_json flags = nlohmann::ordered_json::object();
    for (const auto& [name, on] : FrameFlagList(frame)) flags[name] = on;
    return flags;
}

}  // namespace tagwell::cli
