// SPDX-License-Identifier: LGPL-2.1-or-later
// The shipped library file: it exports exactly the 23 functions (nothing of the tag, subsong,
// component or Qt code linked into it), and a host binds all of them by name.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cctype>
#include <cstdio>
#include <set>
#include <string>

#include "QuavexLibraryDefs.h"

namespace {

// Names that other modules can bind to: defined dynamic symbols with global, weak or unique
// binding (nm shows local ones in lower case, unique ones as 'u'), without the version node they
// carry ("name@@NODE"); the node's own entry (an absolute symbol) is no function and is left out.
std::set<std::string> ExportedSymbols(const std::string& library) {
    std::set<std::string> names;
    FILE* pipe = ::popen(("nm -D --defined-only '" + library + "'").c_str(), "r");
    if (!pipe) return names;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        const size_t space = text.find_last_of(' ');
        if (space == std::string::npos || space < 2) continue;
        const char type = text[space - 1];
        if (type == 'A') continue;  // the version node itself
        if (!std::isupper(static_cast<unsigned char>(type)) && type != 'u') continue;
        const std::string name = text.substr(space + 1);
        names.insert(name.substr(0, name.find('@')));
    }
    EXPECT_EQ(::pclose(pipe), 0);
    return names;
}

TEST(QuavexLibraryFile, ExportsExactlyTheTwentyThreeFunctions) {
    const char* expected[] = {QUAVEX_EXPORT_NAMES};
    const std::set<std::string> want(std::begin(expected), std::end(expected));
    ASSERT_EQ(want.size(), 23u);
    EXPECT_EQ(ExportedSymbols(QUAVEX_LIBRARY_PATH), want);
}

TEST(QuavexLibraryFile, BindsEveryNameAndAnswersNilHandles) {
    void* module = ::dlopen(QUAVEX_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << ::dlerror();
    for (const char* name : {QUAVEX_EXPORT_NAMES}) EXPECT_NE(::dlsym(module, name), nullptr) << name;
    auto length = reinterpret_cast<QUAVEX_FN_GetStreamLength>(::dlsym(module, "Quavex_GetStreamLength"));
    auto render = reinterpret_cast<QUAVEX_FN_Render>(::dlsym(module, "Quavex_Render"));
    auto add = reinterpret_cast<QUAVEX_FN_AddSubsong>(::dlsym(module, "Quavex_AddSubsong"));
    auto create = reinterpret_cast<QUAVEX_FN_Create>(::dlsym(module, "Quavex_Create"));
    ASSERT_TRUE(length && render && add && create);
    EXPECT_EQ(length(nullptr, 0), 0);
    EXPECT_EQ(render(nullptr, 0), QUAVEX_FAILED);
    EXPECT_EQ(add(nullptr, 0, nullptr, nullptr, nullptr), QUAVEX_FALSE);
    EXPECT_EQ(create(0), nullptr);
    EXPECT_EQ(::dlclose(module), 0);
}

}  // namespace
