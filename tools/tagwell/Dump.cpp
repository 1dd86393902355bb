// SPDX-License-Identifier: LGPL-2.1-or-later
// tagwell dump: one frame's payload as a hex listing, sixteen bytes a line, without its
// unsynchronisation; the JSON form gives the frame's size and flags as they are in the file.
#include <cstdio>
#include <iostream>

#include "Commands.h"
#include "Editing.h"

namespace tagwell::cli {

std::vector<std::string> HexDumpLines(const std::vector<uint8_t>& bytes) {
    std::vector<std::string> lines;
    for (size_t offset = 0; offset < bytes.size(); offset += 16) {
        char number[32];
        std::snprintf(number, sizeof number, "%07zu: ", offset);
        std::string line = number;
        std::string characters;
        for (size_t i = offset; i < offset + 16; ++i) {
            if (i >= bytes.size()) {
                line += "   ";
                continue;
            }
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02X ", bytes[i]);
            line += hex;
            const uint8_t b = bytes[i];
            characters.push_back(b < 32 || b == 255 ? '_' : static_cast<char>(b));
        }
        // Bytes above 127 show as the Latin-1 characters of those codes.
        lines.push_back(line + " " + UnicodeToUtf8(AnsiToUnicode(characters)));
    }
    return lines;
}

int Dump(const Args& arguments) {
    Args args = arguments;
    const bool json = TakeFlag(args, "--json");
    if (args.size() != 2) {
        std::cerr << "usage: tagwell dump [--json] FILE FRAME   (FRAME: identifier or index)\n";
        return 2;
    }
    const std::string& file = args[0];
    TID3v2Tag tag;
    if (!LoadTagOrComplain(file, tag)) return 1;
    const int32_t index = FrameIndexOrComplain(tag, file, args[1]);
    if (index < 0) return 1;
    // The flags as they are in the file, before the payload is brought to plain form.
    const nlohmann::ordered_json flags = FrameFlagsJson(*tag.Frames[static_cast<size_t>(index)]);
    tag.RemoveUnsynchronisationOnAllFrames();
    const TID3v2Frame& frame = *tag.Frames[static_cast<size_t>(index)];
    const auto lines = HexDumpLines(frame.Stream.Bytes());
    if (json) {
        const nlohmann::ordered_json j{{"file", file},
                                       {"index", index},
                                       {"id", FrameIDToString(frame.ID)},
                                       {"size", frame.Size},
                                       {"payload_size", frame.Stream.Size()},
                                       {"flags", flags},
                                       {"dump", lines}};
        std::cout << j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    } else {
        for (const auto& line : lines) std::cout << line << "\n";
    }
    return 0;
}

}  // namespace tagwell::cli
