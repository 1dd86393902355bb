// SPDX-License-Identifier: LGPL-2.1-or-later
#include "Import.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "TagStrings.h"

namespace tagwell::cli {

namespace {

using json = nlohmann::json;

// Binary mode keeps a file's line ends as they are, and CsvRows and the JSON reader cope with
// "\r\n" themselves.
bool ReadWhole(const std::string& file, std::string& text, std::string& error) {
    if (file == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), {});
        return true;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file + ": cannot read";
        return false;
    }
    text.assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

std::string IdOf(TID3v2Tag& tag, int32_t i) { return FrameIDToString(tag.Frames.IDAt(static_cast<size_t>(i))); }

// TXXX is left out because its payload has a description before the value, so it is matched and
// written in its own way.
bool IsText(const std::string& id) { return id.size() == 4 && id[0] == 'T' && id != "TXXX"; }

std::u16string Joined(const std::vector<std::u16string>& values, char16_t separator) {
    std::u16string all;
    for (size_t i = 0; i < values.size(); ++i) all += (i ? std::u16string(1, separator) : u"") + values[i];
    return all;
}

// A string gives one value and an array gives its string elements in order; members of other types
// add nothing. An empty array thus gives an empty list, which ApplyImported takes as a deletion
// for text frames.
std::vector<std::u16string> Values(const json& member) {
    std::vector<std::u16string> values;
    if (member.is_string()) values.push_back(Utf8ToUnicode(member.get<std::string>()));
    if (member.is_array())
        for (const json& v : member)
            if (v.is_string()) values.push_back(Utf8ToUnicode(v.get<std::string>()));
    return values;
}

// Each contains() check must come before its lookup, since operator[] on a const json object
// requires the key to exist. An object without a usable "file" or frame list is passed over
// without an error.
void AddObject(const json& object, ImportedEdits& edits) {
    if (!object.is_object() || !object.contains("file") || !object["file"].is_string()) return;
    // The lookup creates the file's entry even when no frame follows, and a second object for the
    // same file appends to the first one's edits.
    std::vector<FieldEdit>& fileEdits = edits[object["file"].get<std::string>()];
    const json* id3v2 = object.contains("id3v2") ? &object["id3v2"] : nullptr;
    if (!id3v2 || !id3v2->is_object() || !id3v2->contains("frames") || !(*id3v2)["frames"].is_array()) return;
    for (const json& frame : (*id3v2)["frames"]) {
        if (!frame.is_object() || !frame.contains("id") || !frame["id"].is_string()) continue;
        FieldEdit edit;
        edit.id = frame["id"].get<std::string>();
        auto text = [&](const char* name) { return frame.contains(name) ? Values(frame[name]) : std::vector<std::u16string>{}; };
        if (frame.contains("description") && frame["description"].is_string())
            edit.description = Utf8ToUnicode(frame["description"].get<std::string>());
        if (frame.contains("language") && frame["language"].is_string()) edit.language = frame["language"].get<std::string>();
        // A frame of several values has them in "values"; its "text" joins them for reading.
        const bool valueList = frame.contains("values") && frame["values"].is_array();
        // The chain picks the member that holds the content: "values" before the joined "text",
        // and for TXXX "value" between them. Comments and lyrics need a language of three
        // characters because Matching compares exactly three. What fits no branch gives no edit,
        // so that frame stays untouched in the tag.
        if (IsText(edit.id) && (valueList || frame.contains("text"))) {
            edit.values = valueList ? text("values") : text("text");
        } else if (edit.id == "TXXX" && (valueList || frame.contains("value") || frame.contains("text"))) {
            edit.values = valueList ? text("values") : frame.contains("value") ? text("value") : text("text");
        } else if ((edit.id == "COMM" || edit.id == "USLT") && frame.contains("text") && edit.language.size() == 3) {
            edit.values = text("text");
        } else if (edit.id == "WXXX" && frame.contains("url")) {
            edit.values = text("url");
        } else {
            continue;
        }
        fileEdits.push_back(std::move(edit));
    }
}

// The rows of a CSV text (RFC 4180: quoted fields may hold commas, quotes doubled and line ends).
std::vector<std::vector<std::string>> CsvRows(const std::string& text) {
    // Starting with one row keeps rows.back() valid from the first character on.
    std::vector<std::vector<std::string>> rows(1);
    std::string field;
    // any records that the current row has begun even if field is empty. In "a," at the end of the
    // text it makes the last empty field count, so the row has two fields.
    bool quoted = false, any = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // Inside quotes a doubled quote stands for one and must be tested before the closing
            // quote: "a""b" reads as a"b.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') field += '"', ++i;
            else if (c == '"') quoted = false;
            else field += c;
        } else if (c == '"') {
            quoted = true;
            any = true;
        } else if (c == ',') {
            rows.back().push_back(std::move(field));
            // A moved-from string has no specified content, so it is cleared before the next field
            // is gathered.
            field.clear();
            any = true;
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            // An empty line becomes a row of one empty field, not a row of none.
            rows.back().push_back(std::move(field));
            field.clear();
            rows.emplace_back();
            any = false;
        } else {
            field += c;
            any = true;
        }
    }
    if (!field.empty() || any) rows.back().push_back(std::move(field));
    // A line end at the end of the text has opened a row that got no fields; it is dropped here.
    // An empty text therefore gives no rows at all, which ReadCsvImport reports as a missing
    // header.
    if (rows.back().empty()) rows.pop_back();
    return rows;
}

// The frame holding field edit's content, or -1.
int32_t Matching(TID3v2Tag& tag, const FieldEdit& edit) {
    for (int32_t i = 0; i < tag.FrameCount(); ++i) {
        if (IdOf(tag, i) != edit.id) continue;
        if (IsText(edit.id)) return i;
        if (edit.id == "COMM" || edit.id == "USLT") {
            TLanguageID language{};
            std::u16string description;
            // Called only for the language and description it fills in; the text it returns is not
            // needed here.
            tag.GetUnicodeContent(i, language, description);
            if (description == edit.description && std::string(language.data(), 3) == edit.language) return i;
        } else if (FrameDescription(tag, i) == edit.description) {
            return i;
        }
    }
    return -1;
}

}  // namespace

// The one table for both directions: CsvCell reads the frame behind a column and ReadCsvImport
// turns header names back into frames. A comment column has no language or description of its own,
// so FieldEdit's defaults, "eng" and empty, choose the frame.
const std::vector<CsvColumn>& CsvColumns() {
    static const std::vector<CsvColumn> columns{{"title", "TIT2"}, {"artist", "TPE1"}, {"album", "TALB"},
                                                {"album_artist", "TPE2"}, {"year", "TDRC"}, {"track", "TRCK"},
                                                {"disc", "TPOS"}, {"genre", "TCON"}, {"comment", "COMM"}};
    return columns;
}

// A text such as a"b becomes "a""b", which CsvRows reads back unchanged.
std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::optional<std::u16string> FrameText(TID3v2Tag& tag, const std::string& id) {
    const int32_t index = tag.FrameExists(std::string_view(id));
    std::vector<uint8_t> p;
    if (index < 0) return std::nullopt;
    // A frame that is there but unreadable or empty gives an empty string; nullopt is kept for a
    // tag without the frame.
    if (!PlainPayload(tag, index, p) || p.empty()) return std::u16string();
    return DecodeAll(p[0], p.data() + 1, p.size() - 1);
}

std::string CsvCell(TID3v2Tag& tag, const CsvColumn& column) {
    FieldEdit wanted;
    // Making one side a std::string compares the characters; two const char pointers would compare
    // addresses.
    wanted.id = column.id == std::string("TDRC") && tag.MajorVersion == 3 ? "TYER" : column.id;
    const int32_t index = Matching(tag, wanted);
    if (index < 0) return {};
    if (wanted.id == "COMM") {
        TLanguageID language{};
        std::u16string description;
        return UnicodeToUtf8(tag.GetUnicodeContent(index, language, description));
    }
    std::u16string text = FrameText(tag, wanted.id).value_or(u"");
    // Puts each value on its own line, the reverse of the split in ReadCsvImport.
    std::replace(text.begin(), text.end(), u'\0', u'\n');
    return UnicodeToUtf8(text);
}

bool ReadJsonImport(const std::string& file, ImportedEdits& edits, std::string& error) {
    std::string text;
    if (!ReadWhole(file, text, error)) return false;
    try {
        // The first character that is not blank decides the form: "[" means one array parsed as a
        // whole, anything else means one object a line. A blank input is no error and gives no
        // edits.
        size_t start = text.find_first_not_of(" \t\r\n");
        if (start != std::string::npos && text[start] == '[') {
            for (const json& object : json::parse(text)) AddObject(object, edits);
            return true;
        }
        size_t line = 0;
        for (size_t at = 0; at < text.size();) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            ++line;
            const std::string row = text.substr(at, end - at);
            // When the last line has no line end, this moves at past the size and ends the loop.
            at = end + 1;
            // Blank lines are skipped but already counted, so the line number in an error is the
            // one an editor shows.
            if (row.find_first_not_of(" \t\r") == std::string::npos) continue;
            // Caught here rather than by the outer handler so that the message can name the line.
            // Edits from the lines before it remain in edits when this returns false.
            try {
                AddObject(json::parse(row), edits);
            } catch (const json::exception& e) {
                error = file + ": line " + std::to_string(line) + ": not a JSON object: " + e.what();
                return false;
            }
        }
    } catch (const json::exception& e) {
        error = file + ": not JSON: " + e.what();
        return false;
    }
    return true;
}

bool ReadCsvImport(const std::string& file, ImportedEdits& edits, std::string& error) {
    std::string text;
    if (!ReadWhole(file, text, error)) return false;
    // A UTF-8 byte order mark would otherwise be part of the first header name, and "file" would
    // not be found there.
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    const auto rows = CsvRows(text);
    if (rows.empty()) {
        error = file + ": empty, no header";
        return false;
    }
    const auto& header = rows[0];
    const auto fileColumn = std::find(header.begin(), header.end(), "file");
    if (fileColumn == header.end()) {
        error = file + ": the header names no \"file\" column";
        return false;
    }
    for (size_t r = 1; r < rows.size(); ++r) {
        const auto& row = rows[r];
        // Equal counts keep the indexing by header position below in range. The number reported
        // counts CSV rows with the header as 1, so it can differ from the line number when a
        // quoted field holds line ends.
        if (row.size() != header.size()) {
            error = file + ": row " + std::to_string(r + 1) + " has " + std::to_string(row.size()) + " fields, the header " +
                    std::to_string(header.size());
            return false;
        }
        std::vector<FieldEdit>& fileEdits = edits[row[static_cast<size_t>(fileColumn - header.begin())]];
        for (size_t c = 0; c < header.size(); ++c) {
            for (const CsvColumn& column : CsvColumns()) {
                // Columns with unknown names give no edit, the "file" column among them.
                if (header[c] != column.name) continue;
                FieldEdit edit;
                edit.id = column.id;
                // Whether the year goes to TDRC or TYER depends on the tag's version, which is
                // known only in ApplyImported. Edits from JSON leave this false and keep the
                // identifier they name.
                edit.yearColumn = edit.id == "TDRC";
                // A text frame's values stand on lines of their own; a comment is one text.
                const std::u16string cell = Utf8ToUnicode(row[c]);
                if (edit.id == "COMM") {
                    if (!cell.empty()) edit.values.push_back(cell);
                } else {
                    // "Rock\nPop" gives two values and a line end after the last adds none. An
                    // empty cell never enters the loop, and its empty list later deletes the
                    // frame.
                    for (size_t at = 0; at < cell.size();) {
                        size_t end = cell.find(u'\n', at);
                        if (end == std::u16string::npos) end = cell.size();
                        edit.values.push_back(cell.substr(at, end - at));
                        at = end + 1;
                    }
                }
                fileEdits.push_back(std::move(edit));
            }
        }
    }
    return true;
}

bool ApplyImported(TID3v2Tag& tag, const std::vector<FieldEdit>& edits, std::optional<TextEncoding> encoding,
                   bool& changed, std::string& error) {
    // Taken by copy because the year edit changes its identifier. That change must come before
    // Matching, which looks the frame up by it.
    for (FieldEdit edit : edits) {
        // The year column stands for the version's own frame.
        if (edit.yearColumn && tag.MajorVersion == 3) edit.id = "TYER";
        const int32_t index = Matching(tag, edit);
        if (edit.values.empty()) {
            // Only text frames and comments are deleted by an empty list; for TXXX, USLT and WXXX
            // it changes nothing.
            if (index >= 0 && (IsText(edit.id) || edit.id == "COMM")) {
                tag.DeleteFrame(index);
                changed = true;
            }
            continue;
        }
        if (IsText(edit.id)) {
            const std::u16string text = Joined(edit.values, tag.MajorVersion >= 4 ? u'\0' : u'/');
            // The skip leaves changed as it was. A missing frame is told apart by index, so an
            // edit whose text is empty still creates one.
            if (index >= 0 && FrameText(tag, edit.id) == text) continue;
            // The comma sets error and returns false. Edits applied before the failing one stay in
            // tag, so the caller gets a partly edited tag.
            if (!WriteTextFrame(tag, edit.id, text, encoding)) return error = "cannot set " + edit.id, false;
        } else if (edit.id == "TXXX") {
            const std::u16string value = Joined(edit.values, tag.MajorVersion >= 4 ? u'\0' : u'/');
            if (index >= 0) {
                std::vector<uint8_t> p;
                // Position 0 holds the encoding byte. ReadString starts behind it and moves pos
                // past the description, so that only the value is compared; std::min keeps the
                // remaining length from wrapping below zero.
                size_t pos = 1;
                if (PlainPayload(tag, index, p) && !p.empty()) {
                    ReadString(p[0], p.data(), p.size(), pos);
                    if (DecodeAll(p[0], p.data() + pos, p.size() - std::min(pos, p.size())) == value) continue;
                }
            }
            if (!WriteUserText(tag, edit.description, value, encoding)) return error = "cannot set TXXX", false;
        } else if (edit.id == "COMM" || edit.id == "USLT") {
            TLanguageID language{};
            std::u16string description;
            // values[0] exists because empty lists were dealt with above. A matching frame is
            // rewritten in place, and a new one is added only when there is none.
            if (index >= 0 && tag.GetUnicodeContent(index, language, description) == edit.values[0]) continue;
            const int32_t target = index >= 0 ? index : tag.AddFrame(std::string_view(edit.id));
            if (target < 0 || !tag.SetUnicodeContent(target, edit.values[0], ToLanguageID(edit.language), edit.description))
                return error = "cannot set " + edit.id, false;
        } else if (edit.id == "WXXX") {
            std::u16string description;
            // The URL is compared and written in its converted form, so that both sides of the
            // comparison are of the same kind.
            const std::string url = UnicodeToAnsi(edit.values[0]);
            if (index >= 0 && tag.GetUnicodeURL(index, description) == url) continue;
            const int32_t target = index >= 0 ? index : tag.AddFrame("WXXX");
            if (target < 0 || !tag.SetUnicodeURL(target, url, edit.description)) return error = "cannot set WXXX", false;
        }
        // Reached only after a write, since edits with equal content or no values have gone on to
        // the next one before this.
        changed = true;
    }
    return true;
}

}  // namespace tagwell::cli
