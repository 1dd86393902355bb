// SPDX-License-Identifier: LGPL-2.1-or-later
// A FIFO for tests of code that must refuse one, with a guard against the fault it tests for:
// should the code under test block opening the FIFO for reading (waiting for a writer), the
// guard opens the writing end after a grace time, and again whenever the FIFO is opened anew, so
// the test ends and fails (Unblocked) instead of hanging until the test runner kills it.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace testsupport {

class FifoGuard {
public:
    explicit FifoGuard(std::string path, std::chrono::seconds grace = std::chrono::seconds(20))
        : path_(std::move(path)), made_(::mkfifo(path_.c_str(), 0600) == 0), watcher_([this, grace] { Watch(grace); }) {}
    ~FifoGuard() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        watcher_.join();
        ::unlink(path_.c_str());
    }
    FifoGuard(const FifoGuard&) = delete;
    FifoGuard& operator=(const FifoGuard&) = delete;

    const std::string& Path() const { return path_; }
    bool Made() const { return made_; }
    // Whether anything had to be let go by opening the writing end.
    bool Unblocked() const { return unblocked_; }

private:
    void Watch(std::chrono::seconds grace) {
        std::unique_lock lock(mutex_);
        if (wake_.wait_for(lock, grace, [this] { return stop_; })) return;
        // Past the grace time: a reader that waits is given a writer (which closes at once, so
        // it reads the end of the file), as often as one waits.
        while (!stop_) {
            const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                unblocked_ = true;
                ::close(fd);
            }
            wake_.wait_for(lock, std::chrono::milliseconds(50), [this] { return stop_; });
        }
    }

    std::string path_;
    bool made_;
    std::atomic<bool> unblocked_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread watcher_;
};

}  // namespace testsupport
