// SPDX-License-Identifier: LGPL-2.1-or-later
// The audio tests' fixture, and the shared test media: sox sines, lame MP3s, hand-written WAV
// and ProTracker files; what the no-sound device plays, and waiting for the engine's threads.
#pragma once

#include <gtest/gtest.h>

#include "AudioBackend.h"
#include "MediaFiles.h"
#include "NoSoundCapture.h"
#include "SoundMakers.h"
#include "TempFolder.h"
#include "Waiting.h"

namespace testmedia {

using testsupport::Capture;
using testsupport::FrameOf;
using testsupport::Lame;
using testsupport::ProTracker;
using testsupport::Ramp;
using testsupport::ReadBytes;
using testsupport::Run;
using testsupport::Sox;
using testsupport::TempDir;
using testsupport::WaitFor;
using testsupport::Wav16;
using testsupport::WriteBytes;

// The engine on the no-sound device for the length of a test.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(audio::Init(audio::AUDIO_DEVICE_NOSOUND)); }
    void TearDown() override {
        audio::SetNoSoundHooks({});
        audio::Free();
    }
    TempDir dir;
};

}  // namespace testmedia
