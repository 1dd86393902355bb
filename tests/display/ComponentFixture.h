// SPDX-License-Identifier: LGPL-2.1-or-later
// Test support for the display component: one QApplication per test binary, a recorder of
// message boxes, and a fixture that shows a TQuavex in a top-level host window with the audio
// engine on its no-sound device. Temporary folders and media come from the shared support.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "AudioBackend.h"
#include "MediaFiles.h"
#include "Quavex.h"
#include "SoundMakers.h"
#include "TagStrings.h"
#include "TempFolder.h"

namespace quavextest {

namespace fs = std::filesystem;

// The application object of the test binary, made on first use and kept to the end of the
// process (deleting it during static destruction crashes inside Qt). Without an X display the
// offscreen platform is used; XDG_RUNTIME_DIR points at a private folder to keep Qt quiet.
inline QApplication& App() {
    static QApplication* app = [] {
        if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        if (!std::getenv("XDG_RUNTIME_DIR")) {
            static std::string runtime = (fs::temp_directory_path() / "quavex-test-runtime-XXXXXX").string();
            if (::mkdtemp(runtime.data())) ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        }
        static int argc = 1;
        static char name[] = "quavex-tests";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *app;
}

using testsupport::MakeMp3;
using testsupport::MakeWav;
using testsupport::ReadBytes;
using testsupport::TempDir;

inline std::u16string U16(const std::string& utf8) { return quavex::toolkit::Utf8ToUnicode(utf8); }

// Handles events until done() holds or timeoutMs passes; gives done's last answer. (Tests without
// an event loop wait with testsupport::WaitFor.)
template <class Done>
bool WaitFor(Done done, int timeoutMs = 60000) {
    return QTest::qWaitFor(done, timeoutMs);
}

// Records every message box while it lives and answers each with Answer.
class DialogRecorder {
public:
    explicit DialogRecorder(int Answer = quavex::mrOk) : answer_(Answer) {
        previous_ = quavex::SetDialogHook([this](const quavex::DialogRequest& r) {
            boxes.push_back(r);
            return answer_;
        });
    }
    ~DialogRecorder() { quavex::SetDialogHook(std::move(previous_)); }
    DialogRecorder(const DialogRecorder&) = delete;
    DialogRecorder& operator=(const DialogRecorder&) = delete;

    void SetAnswer(int Answer) { answer_ = Answer; }
    std::vector<quavex::DialogRequest> boxes;

private:
    int answer_;
    quavex::DialogHook previous_;
};

// A shown top-level host window holding a TQuavex that fills it; the audio engine runs on its
// no-sound device for the test's duration. Message boxes are recorded (answered OK).
class ComponentFixture : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        audio::Init(audio::AUDIO_DEVICE_NOSOUND);
        host = std::make_unique<QWidget>();
        host->resize(683, 300);
        comp = new quavex::TQuavex(host.get());
        comp->setGeometry(0, 0, 683, 300);
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    }
    void TearDown() override {
        DestroyComponent();
        host.reset();
        audio::Free();
    }
    // Destroys the component now (as Quavex_Free does); comp is null afterwards.
    void DestroyComponent() {
        delete comp;
        comp = nullptr;
    }

    TempDir dir;
    DialogRecorder dialogs;
    std::unique_ptr<QWidget> host;
    quavex::TQuavex* comp = nullptr;  // owned by host until DestroyComponent
};

}  // namespace quavextest
