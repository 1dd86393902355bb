// SPDX-License-Identifier: LGPL-2.1-or-later
// A lock for a few instructions' worth of shared state between the output thread and the others:
// no system call, no sleeping, so the output never waits on a thread that was put to sleep holding
// it. Every section it guards is short and bounded (a few index updates, one block copy).
#pragma once

#include <atomic>
#include <thread>

namespace audio::detail {

class SpinLock {
public:
    void lock() noexcept {
        for (int spins = 0;; ++spins) {
            if (!flag_.exchange(true, std::memory_order_acquire)) return;
            while (flag_.load(std::memory_order_relaxed)) {
                if (++spins > 100) std::this_thread::yield();
            }
        }
    }
    void unlock() noexcept { flag_.store(false, std::memory_order_release); }

private:
    std::atomic<bool> flag_{false};
};

}  // namespace audio::detail
