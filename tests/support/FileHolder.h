// SPDX-License-Identifier: LGPL-2.1-or-later
// A second process that holds a file open, for tests of what a program does while someone else
// has the file open.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace testsupport {

// Forks a child that opens path for reading and keeps it open until the Holder goes; the
// constructor returns once the child has tried to open it.
struct Holder {
    explicit Holder(const std::filesystem::path& path) {
        int ready[2], hold[2];
        if (::pipe(ready) != 0) return;
        if (::pipe(hold) != 0) {
            ::close(ready[0]);
            ::close(ready[1]);
            return;
        }
        pid = ::fork();
        if (pid == 0) {
            ::close(hold[1]);
            ::close(ready[0]);
            const int fd = ::open(path.c_str(), O_RDONLY);
            char c = fd >= 0 ? 'y' : 'n';
            (void)!::write(ready[1], &c, 1);
            (void)!::read(hold[0], &c, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(hold[0]);
        char c = 0;
        if (pid > 0) (void)!::read(ready[0], &c, 1);
        ::close(ready[0]);
        release_ = hold[1];
    }
    ~Holder() {
        if (release_ >= 0) ::close(release_);
        if (pid > 0) ::waitpid(pid, nullptr, 0);
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    pid_t pid = -1;  // the holding process; -1 when it could not be started

private:
    int release_ = -1;  // closing it lets the child end
};

}  // namespace testsupport
