// SPDX-License-Identifier: LGPL-2.1-or-later
// tagwell_title FILE TITLE: writes TITLE into the ID3v2 tag of FILE (a tag is made where the file
// has none), reads the file back and prints the title it holds. Build it with CMake (the
// CMakeLists.txt beside it: find_package(Tagwell)) or with
//
//   c++ -std=c++20 tagwell_title.cpp $(pkg-config --static --cflags --libs tagwell) -o tagwell_title
#include <cstdio>

#include "Tagmoor.h"
#include "Tagwell.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: tagwell_title FILE TITLE\n", stderr);
        return 2;
    }
    const std::u16string file = quavex::toolkit::Utf8ToUnicode(argv[1]);
    tagwell::TID3v2Tag written;
    if (!written.SetUnicodeText("TIT2", quavex::toolkit::Utf8ToUnicode(argv[2])) ||
        written.SaveToFile(file) != tagwell::TAGWELL_SUCCESS)
        return 1;
    tagwell::TID3v2Tag read;
    if (read.LoadFromFile(file) != tagwell::TAGWELL_SUCCESS) return 1;
    std::printf("%s\n", quavex::toolkit::UnicodeToUtf8(read.GetUnicodeText("TIT2")).c_str());
    return 0;
}
