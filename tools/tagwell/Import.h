// SPDX-License-Identifier: LGPL-2.1-or-later
// Tags read back from what tagwell exports: the JSON objects of `info --json` and the CSV table
// of `export-csv`, one file each, as field edits matched to files by path.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "TextPayload.h"

namespace tagwell::cli {

// One field of a file's tag as imported. For text frames (T000..TZZZ, not TXXX) values holds
// the frame's values (none: the frame is deleted); for TXXX the description and value; for
// COMM and USLT the language, description and text; for WXXX the description and URL.
struct FieldEdit {
    std::string id;
    std::u16string description;
    std::string language = "eng";
    std::vector<std::u16string> values;
    bool yearColumn = false;  // the CSV's year: TDRC in ID3v2.4, TYER in 2.3
};

// The edits of every file named in an export, by the file's name as written there.
using ImportedEdits = std::map<std::string, std::vector<FieldEdit>>;

// Reads `info --json` output (one object a line, or one array of objects) from file ("-":
// standard input). Frames of other identifiers, and members it does not know, are left out.
bool ReadJsonImport(const std::string& file, ImportedEdits& edits, std::string& error);

// Reads an `export-csv` table (a header naming the columns, "file" among them). The values of a
// text frame are on lines of their own within their cell; an empty cell deletes the frame.
bool ReadCsvImport(const std::string& file, ImportedEdits& edits, std::string& error);

// Applies the edits to tag, writing only fields whose content differs; changed tells whether any
// did. Several values of a text frame are NUL-separated in ID3v2.4 and joined with "/" in 2.3.
bool ApplyImported(TID3v2Tag& tag, const std::vector<FieldEdit>& edits, std::optional<TextEncoding> encoding,
                   bool& changed, std::string& error);

// The columns of the CSV table and the frames behind them.
struct CsvColumn {
    const char* name;
    const char* id;  // the frame (the year: TDRC in ID3v2.4, TYER in 2.3)
};
const std::vector<CsvColumn>& CsvColumns();

// A CSV field quoted where it needs to be (RFC 4180).
std::string CsvField(const std::string& text);

// The text of a text frame (values joined by NUL), or nullopt when the tag has no such frame.
std::optional<std::u16string> FrameText(TID3v2Tag& tag, const std::string& id);

// The CSV cell of column in tag: a text frame's values on lines of their own, the comment of
// language "eng" and empty description; empty when the tag has no such field.
std::string CsvCell(TID3v2Tag& tag, const CsvColumn& column);

}  // namespace tagwell::cli
