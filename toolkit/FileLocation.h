// SPDX-License-Identifier: LGPL-2.1-or-later
// Inside the toolkit: a file named by its folder's descriptor and its name there, the form in
// which replacements and pinned files work so that a name swapped in meanwhile (a symbolic link
// put in the place of a folder or the file) is not followed.
#pragma once

#include <string>
#include <utility>

namespace quavex::toolkit::detail {

std::string FolderOf(const std::string& path);
std::string BaseName(const std::string& path);

// An open folder descriptor, closed with its owner.
class TFolder {
public:
    TFolder() = default;
    ~TFolder() { Reset(-1); }
    TFolder(const TFolder&) = delete;
    TFolder& operator=(const TFolder&) = delete;
    TFolder(TFolder&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    TFolder& operator=(TFolder&& other) noexcept {
        if (this != &other) Reset(std::exchange(other.fd_, -1));
        return *this;
    }
    // Opens path relative to the folder at: for reading where allowed (a flush of the folder
    // needs that), else as a plain path descriptor.
    bool Open(int at, const std::string& path);
    // A second descriptor of the same folder.
    bool Duplicate(const TFolder& other);
    int Handle() const { return fd_; }
    void Swap(TFolder& other) { std::swap(fd_, other.fd_); }

private:
    void Reset(int fd);
    int fd_ = -1;
};

// Finds the folder and name of the file path names, following a symbolic link in the last
// component (the folders on the way are resolved by the system). errno on failure, else 0.
int Locate(const std::string& path, TFolder& folder, std::string& name);

}  // namespace quavex::toolkit::detail
