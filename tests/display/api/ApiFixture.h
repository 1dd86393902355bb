// SPDX-License-Identifier: LGPL-2.1-or-later
// A host window with a component made through Quavex_Create, the audio engine on its no-sound
// device, and message boxes recorded. The exports are linked in directly, so tests may look up
// the component of a handle and look inside it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include <QWidget>

#include "../ComponentFixture.h"
#include "QuavexLibraryDefs.h"
#include "Registry.h"

namespace quavextest {

inline const uint16_t* Utf16(const std::u16string& text) { return reinterpret_cast<const uint16_t*>(text.c_str()); }

inline quavex::TQuavex& ComponentOf(TQuavexHandle handle) { return *quavexlib::Lookup(handle); }

class ApiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        audio::Init(audio::AUDIO_DEVICE_NOSOUND);
        host = std::make_unique<QWidget>();
        host->resize(683, 263);
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        handle = Quavex_Create(host->winId());
        ASSERT_NE(handle, nullptr);
    }
    void TearDown() override {
        if (handle) {
            Quavex_Close(handle, 0);
            Quavex_Free(handle);
        }
        host.reset();
        audio::Free();
    }
    // Opens path into slot 0 and waits until the stream is shown (its length is known).
    int64_t OpenAndWait(const std::string& path) {
        const std::u16string name = U16(path);
        EXPECT_EQ(Quavex_Open(handle, Utf16(name), 0, QUAVEX_STREAM_PRESCAN), QUAVEX_DONE);
        EXPECT_EQ(Quavex_SetActiveIndex(handle, 0), QUAVEX_TRUE);
        EXPECT_TRUE(WaitFor([&] { return Quavex_GetStreamLength(handle, 0) > 0; }));
        return Quavex_GetStreamLength(handle, 0);
    }

    DialogRecorder boxes;
    TempDir dir;
    std::unique_ptr<QWidget> host;
    TQuavexHandle handle = nullptr;
};

}  // namespace quavextest
