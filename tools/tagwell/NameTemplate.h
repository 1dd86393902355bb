// SPDX-License-Identifier: LGPL-2.1-or-later
// File name templates such as "{artist}/{album}/{track:02} {title}.mp3": the fields of a tag
// written into a name (tagwell rename), and a name read back into fields (tagwell set --from-name).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Tagwell.h"

namespace tagwell::cli {

// The fields a template names and the frames behind them: title (TIT2), artist (TPE1), album
// (TALB), album_artist (TPE2), year (TDRC in ID3v2.4, TYER in 2.3; its first four characters),
// track (TRCK before "/"), disc (TPOS before "/"), genre (TCON).
using NameFields = std::map<std::string, std::string>;

class TNameTemplate {
public:
    // Parses text; false with error for an unknown field, a bad width or an unclosed brace.
    bool Parse(const std::string& text, std::string& error);

    // The name for the fields: each field's value with the characters unsafe in names ("/", "\",
    // ":", "*", "?", '"', "<", ">", "|" and control characters) replaced by "_", a leading "." by
    // "_", a missing field as "Unknown"; {track:02} pads a number with zeros to two digits.
    std::string Expand(const NameFields& fields) const;

    // The fields read from path: its last components (as many as the template has) matched
    // against the template, the path's extension left out when the template has none. nullopt
    // when the name does not have the template's shape.
    std::optional<NameFields> Match(const std::string& path) const;

    // The frames the fields of a name stand for, in a tag of version.
    static std::string FrameOf(const std::string& field, uint8_t version);

private:
    struct Part {
        bool field = false;
        std::string text;  // the literal text, or the field's name
        int width = 0;     // zero-padding of a number field
    };
    std::vector<Part> parts_;
};

// The fields of tag (those it has).
NameFields FieldsOf(TID3v2Tag& tag);

}  // namespace tagwell::cli
