// SPDX-License-Identifier: LGPL-2.1-or-later
// The engine's state: the channel table, the output, the feeder and the hooks.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "Channel.h"
#include "ErrorBoundary.h"
#include "Feeder.h"
#include "Output.h"
#include "SpinLock.h"

namespace audio::detail {

class Engine {
public:
    static Engine& Instance();
    Engine();
    // A process may end with the engine still running (a host that never called Free): the
    // output and the feeder stop first, as their threads use the members declared after them.
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    std::mutex mutex;  // guards the members up to the mix table; never taken by the output
    bool initialised = false;
    std::unique_ptr<Output> output;
    std::unique_ptr<Feeder> feeder;
    std::map<uint32_t, std::shared_ptr<Channel>> channels;

    uint32_t NewHandle();
    std::shared_ptr<Channel> Find(uint32_t handle);
    std::vector<std::shared_ptr<Channel>> PlayingChannels();

    // What the output mixes: every playable channel and the no-sound hooks. The output holds
    // mixLock for one pass; others only to add or remove an entry, so the channels and hooks it
    // sees stay alive while it uses them, without the output ever allocating or copying them.
    static constexpr size_t kMaxMixed = 1024;
    SpinLock mixLock;
    std::vector<Channel*> mixed;  // capacity kMaxMixed, reserved once
    std::unique_ptr<NoSoundHooks> hooks;

    bool AddMixed(Channel* channel);
    void RemoveMixed(Channel* channel);
    void ClearMixed();
    void SetHooks(NoSoundHooks hooks);

    // Counts of the output's passes (AudioMixStats).
    std::atomic<uint64_t> passes{0}, late{0}, missed{0};
    std::atomic<int64_t> longestPassNs{0};
    void CountPass(int64_t nanoseconds, bool starved);

private:
    uint32_t next_ = 0x10000;
};

void SetError(int code) noexcept;

// The error boundary of the public functions: runs body and returns its result; an exception
// that leaves body sets AUDIO_ERROR_UNKNOWN and gives failure.
template <class Result, class Body>
Result Api(Result failure, Body&& body) noexcept {
    return quavex::toolkit::Guard(failure, std::forward<Body>(body), [] { SetError(AUDIO_ERROR_UNKNOWN); });
}
template <class Body>
void Api(Body&& body) noexcept {
    if (!quavex::toolkit::Guard(std::forward<Body>(body))) SetError(AUDIO_ERROR_UNKNOWN);
}

}  // namespace audio::detail
