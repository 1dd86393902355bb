// SPDX-License-Identifier: LGPL-2.1-or-later
// Support of the pointer and playback tests: a component with one stream open (its waveform
// cache computed in line), the samples the no-sound device plays, self-describing ramp media,
// and peers that reach the component's private pointer and playback state.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

#include "ComponentFixture.h"
#include "NoSoundCapture.h"
#include "QuavexTestAccess.h"

namespace quavextest {

// What the no-sound device plays, and the ramp media whose samples tell their frames.
using testsupport::Capture;
using testsupport::FrameOf;
using testsupport::Ramp;

class InteractionFixture : public ComponentFixture {
protected:
    // Opens path into slot 0 with its cache computed in line and makes it the active stream.
    void Open(const std::string& path) {
        comp->SetCacheSampleInSeparateThread(false);
        ASSERT_TRUE(comp->StreamOpen(U16(path), 0, 0));
        comp->SetActiveIndex(0);
        ASSERT_NE(Item().Channel, 0u);
        ASSERT_GT(Item().Length, 0);
    }
    quavex::TBassStreamItem& Item() { return comp->Streams().Index[0]; }
};

}  // namespace quavextest
