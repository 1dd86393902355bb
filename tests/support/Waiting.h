// SPDX-License-Identifier: LGPL-2.1-or-later
// Waiting in tests for what another thread does (the audio engine's feeder and output threads).
// Tests with a Qt event loop wait through QTest::qWaitFor instead, which handles events meanwhile.
#pragma once

#include <chrono>
#include <thread>

namespace testsupport {

// Polls done every millisecond until it holds or limit passes; gives done's last answer.
template <typename Predicate>
bool WaitFor(Predicate done, std::chrono::milliseconds limit = std::chrono::milliseconds(20000)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace testsupport
