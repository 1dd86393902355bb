// SPDX-License-Identifier: LGPL-2.1-or-later
// Test support for the demo window, which links nothing of the display library: the application
// object; temporary folders and sound files come from the shared support.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <QApplication>

#include "MediaFiles.h"
#include "SoundMakers.h"
#include "TempFolder.h"

namespace quavextest {

namespace fs = std::filesystem;

// Made on first use and kept to the end of the process.
inline QApplication& App() {
    static QApplication* app = [] {
        static int argc = 1;
        static char name[] = "quavexbench-tests";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *app;
}

using testsupport::MakeWav;
using testsupport::ReadBytes;
using testsupport::TempDir;

}  // namespace quavextest
