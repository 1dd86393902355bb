// SPDX-License-Identifier: LGPL-2.1-or-later
// The feeder: a thread that keeps every playing channel's ring filled a short way ahead of the
// output, so that decoding and file reads never happen on the output's thread.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace audio::detail {

class Channel;

class Feeder {
public:
    Feeder();
    ~Feeder();
    Feeder(const Feeder&) = delete;
    Feeder& operator=(const Feeder&) = delete;

    void Wake();
    // True on the feeder's own thread (in a synchronisation procedure).
    bool OnFeederThread() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
    void Run();

    std::mutex mutex_;
    std::condition_variable wake_;
    bool woken_ = false;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace audio::detail
