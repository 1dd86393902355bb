// SPDX-License-Identifier: LGPL-2.1-or-later
// tagwell compress / decompress / unsync / deunsync: transform one frame's payload and save the
// tag back into the file. The tag is loaded as it stands, so every other frame is written back
// byte for byte.
#include <functional>
#include <iostream>

#include "Commands.h"
#include "Editing.h"

namespace tagwell::cli {

namespace {

// Applies op to the frame named on the command line; op returns an error text or "".
int TransformFrame(const char* command, const Args& args,
                   const std::function<std::string(TID3v2Tag&, TID3v2Frame&)>& op) {
    if (args.size() != 2) {
        std::cerr << "usage: tagwell " << command << " FILE FRAME   (FRAME: identifier or index)\n";
        return 2;
    }
    const std::string& file = args[0];
    const TEditLock lock(file);
    if (!lock.Held()) {
        std::cerr << "tagwell: " << file << ": " << lock.Problem() << "\n";
        return 1;
    }
    TID3v2Tag tag;
    if (!LoadTagOrComplain(file, tag)) return 1;
    const int32_t index = FrameIndexOrComplain(tag, file, args[1]);
    if (index < 0) return 1;
    TID3v2Frame& frame = *tag.Frames[static_cast<size_t>(index)];
    if (const std::string error = op(tag, frame); !error.empty()) {
        std::cerr << "tagwell " << command << ": " << file << ": " << args[1] << ": " << error << "\n";
        return 1;
    }
    return SaveOrComplain(tag, file) ? 0 : 1;
}

}  // namespace

int CompressFrame(const Args& args) {
    return TransformFrame("compress", args, [](TID3v2Tag&, TID3v2Frame& f) -> std::string {
        if (f.Compressed) return "already compressed";
        if (f.Encrypted) return "encrypted";
        return f.Compress() ? "" : "cannot compress (empty payload?)";
    });
}

int DecompressFrame(const Args& args) {
    return TransformFrame("decompress", args, [](TID3v2Tag&, TID3v2Frame& f) -> std::string {
        if (!f.Compressed) return "not compressed";
        return f.DeCompress() ? "" : "not a zlib stream, or larger than a frame can hold";
    });
}

// Version 2.3 knows unsynchronisation only for the whole tag, so there the commands apply it to
// every frame or remove it from every frame.
int UnsyncFrame(const Args& args) {
    return TransformFrame("unsync", args, [](TID3v2Tag& tag, TID3v2Frame& f) -> std::string {
        if (tag.MajorVersion == 3) {
            if (tag.Unsynchronised) return "already unsynchronised (with the whole ID3v2.3 tag)";
            return tag.ApplyUnsynchronisationOnAllFrames() ? "" : "cannot apply unsynchronisation";
        }
        if (f.Unsynchronised) return "already unsynchronised";
        return f.ApplyUnsynchronisation() ? "" : "cannot apply unsynchronisation";
    });
}

int DeunsyncFrame(const Args& args) {
    return TransformFrame("deunsync", args, [](TID3v2Tag& tag, TID3v2Frame& f) -> std::string {
        if (tag.MajorVersion == 3) {
            if (!tag.Unsynchronised) return "not unsynchronised";
            return tag.RemoveUnsynchronisationOnAllFrames() ? "" : "cannot remove unsynchronisation";
        }
        if (!f.Unsynchronised) return "not unsynchronised";
        if (!f.RemoveUnsynchronisation()) return "cannot remove unsynchronisation";
        tag.Unsynchronised = false;  // the header flag would claim it for every frame
        return "";
    });
}

int Crc(const Args& arguments) {
    Args args = arguments;
    const bool json = TakeFlag(args, "--json");
    if (args.empty()) {
        std::cerr << "usage: tagwell crc [--json] FILE...\n";
        return 2;
    }
    int status = 0;
    for (const std::string& file : args) {
        TID3v2Tag tag;
        if (!LoadTagOrComplain(file, tag)) {
            status = 1;
            continue;
        }
        const uint32_t crc = tag.CalculateTagCRC32();
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08X", crc);
        if (json)
            std::cout << nlohmann::ordered_json{{"file", file}, {"crc32", crc}, {"crc32_hex", hex}}.dump(
                             -1, ' ', false, nlohmann::json::error_handler_t::replace)
                      << "\n";
        else
            std::cout << file << ": CRC-32 " << hex << "\n";
    }
    return status;
}

}  // namespace tagwell::cli
