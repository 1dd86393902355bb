// SPDX-License-Identifier: LGPL-2.1-or-later
// Outputs drive playback: they call the engine's mixer from their own thread.
#pragma once

#include <cstdint>
#include <memory>

namespace audio::detail {

class Output {
public:
    virtual ~Output() = default;
    Output() = default;
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // A channel may have started playing (called under the engine's lock).
    virtual void Wake() {}
};

// The no-sound device: a clock thread that advances every playing channel by the time that passed.
std::unique_ptr<Output> StartNoSoundOutput();
// A PortAudio output on device index (-1 the default); nullptr when there is no such device.
std::unique_ptr<Output> StartPortAudioOutput(int device);

}  // namespace audio::detail
