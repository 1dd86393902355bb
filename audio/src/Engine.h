// The engine's state: the channel table, the output and the hooks.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "Channel.h"
#include "Output.h"

namespace audio::detail {

class Engine {
public:
    static Engine& Instance();

    std::mutex mutex;  // guards everything below; never held while a channel is mixed
    bool initialised = false;
    std::unique_ptr<Output> output;
    std::map<uint32_t, std::shared_ptr<Channel>> channels;
    NoSoundHooks hooks;

    uint32_t NewHandle();
    std::shared_ptr<Channel> Find(uint32_t handle);
    std::vector<std::shared_ptr<Channel>> PlayingChannels();

private:
    uint32_t next_ = 0x10000;
};

void SetError(int code);

}  // namespace audio::detail
