// SPDX-License-Identifier: LGPL-2.1-or-later
// tagwell extract-pictures: every attached picture of a file into a folder, one file each, named
// by the picture's number and its MIME type (picture-1.jpg, picture-2.png, ...).
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

#include "Commands.h"
#include "Editing.h"
#include "FrameContent.h"
#include "Tagwell.h"

namespace tagwell::cli {

// One bad picture does not stop the rest: the loop goes on and the status becomes 1. A tag without
// pictures writes nothing and returns 0, and wrong usage returns 2.
int ExtractPictures(const Args& args) {
    if (args.size() != 2) {
        std::cerr << "usage: tagwell extract-pictures FILE DIR\n";
        return 2;
    }
    const std::string& file = args[0];
    const std::string& dir = args[1];
    struct stat st {};
    // stat follows symbolic links, so a link to a folder is accepted. The folder must exist
    // already, as it is not created here.
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::cerr << "tagwell: " << dir << ": not a folder\n";
        return 1;
    }
    TID3v2Tag tag;
    const int32_t result = tag.LoadFromFile(FileNameToUnicode(file));
    if (result != TAGWELL_SUCCESS) {
        std::cerr << "tagwell: " << file << ": no readable ID3v2 tag: " << FailureText(result) << "\n";
        return 1;
    }
    // Changes the frames in memory only; the tag is not saved, so the audio file stays as it was.
    tag.RemoveUnsynchronisationOnAllFrames();
    int status = 0;
    int number = 0;
    for (int32_t i = 0; i < tag.FrameCount(); ++i) {
        if (FrameIDToString(tag.Frames.IDAt(static_cast<size_t>(i))) != "APIC") continue;
        TID3v2Frame& frame = *tag.Frames[static_cast<size_t>(i)];
        if (frame.Compressed) frame.DeCompress();
        TMemoryStream image;
        std::string mime;
        std::u16string description;
        int32_t type = 0;
        // Counted before the picture is read, so unreadable ones use up a number too: if the first
        // of three fails, the files written are picture-2 and picture-3.
        ++number;
        // A frame still marked compressed after DeCompress counts as unreadable. The order
        // matters, since the picture is parsed only once both flags are known to be off.
        if (frame.Encrypted || frame.Compressed ||
            !tag.GetUnicodeCoverPictureStream(i, image, mime, description, type)) {
            std::cerr << "tagwell: " << file << ": picture " << number << " cannot be read\n";
            status = 1;
            continue;
        }
        const std::string out = dir + "/picture-" + std::to_string(number) + "." + PictureExtension(mime);
        TFileStream target;
        const bool opened = target.Open(out, TFileMode::Create);
        const bool written = opened && target.WriteExact(image.Memory(), image.Size());
        // Close stands before the test of written so that an opened file is closed even after a
        // failed write, and ahead of the unlink. A failing close counts as a failed write, because
        // buffered data may be lost there.
        if (!opened || !target.Close() || !written) {
            if (opened) ::unlink(out.c_str());  // no partial picture is left behind
            std::cerr << "tagwell: " << out << ": cannot write\n";
            status = 1;
            continue;
        }
        std::cout << out << "  " << mime << "  " << UnicodeToUtf8(APICType2Str(type)) << "  " << image.Size()
                  << " bytes\n";
    }
    return status;
}

}  // namespace tagwell::cli
