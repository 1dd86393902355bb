// SPDX-License-Identifier: LGPL-2.1-or-later
// The peer of `tagwell info` for whole-process figures: a TagLib program that prints each ID3v2
// frame's identifier and text of the files it is given.
#include <cstdio>
#include <taglib/id3v2frame.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        TagLib::MPEG::File file(argv[i], false);
        std::printf("%s\n", argv[i]);
        TagLib::ID3v2::Tag* tag = file.isValid() ? file.ID3v2Tag() : nullptr;
        if (!tag) continue;
        for (const TagLib::ID3v2::Frame* frame : tag->frameList())
            std::printf("  %s  \"%s\"\n", frame->frameID().data(), frame->toString().toCString(true));
    }
    return 0;
}
