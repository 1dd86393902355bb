// SPDX-License-Identifier: LGPL-2.1-or-later
// Writes a title into the ID3v2 tag of FILE through the installed tag library, reads the file
// back and prints the title it holds.
#include <cstdio>

#include "Tagmoor.h"
#include "Tagwell.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: consumer FILE TITLE\n", stderr);
        return 2;
    }
    const std::u16string file = tagwell::Utf8ToUnicode(argv[1]);
    tagwell::TID3v2Tag written;
    if (!written.SetUnicodeText("TIT2", tagwell::Utf8ToUnicode(argv[2])) ||
        written.SaveToFile(file) != tagwell::TAGWELL_SUCCESS)
        return 1;
    tagwell::TID3v2Tag read;
    if (read.LoadFromFile(file) != tagwell::TAGWELL_SUCCESS) return 1;
    std::printf("%s\n", tagwell::UnicodeToUtf8(read.GetUnicodeText("TIT2")).c_str());
    return 0;
}
