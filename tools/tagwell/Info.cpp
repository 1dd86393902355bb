// SPDX-License-Identifier: LGPL-2.1-or-later
// tagwell info: the tags of each file, as text or as one JSON object per file.
#include <algorithm>
#include <array>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>

#include "Batch.h"
#include "Commands.h"
#include "Editing.h"
#include "FrameContent.h"
#include "FrameReader.h"
#include "Tagmoor.h"
#include "Tagwell.h"

namespace tagwell::cli {

namespace {

using nlohmann::ordered_json;

// The version of the JSON written by `info --json` (docs/tagwell-json.md): raised when a member
// changes its meaning or type or goes; new members keep it.
constexpr int kInfoSchemaVersion = 1;

std::string VersionString(const TID3v2Tag& tag) {
    return "2." + std::to_string(tag.MajorVersion) + "." + std::to_string(tag.MinorVersion);
}

// The header's flags as they are in the file.
ordered_json HeaderFlags(const TID3v2Tag& tag) {
    return {{"unsynchronisation", tag.Unsynchronised},
            {"extended_header", tag.ExtendedHeader},
            {"experimental", tag.Experimental},
            {"footer", tag.FooterPresent}};
}

// The members that describe the frame's content (text, comment, picture ...), none when the
// content cannot be read.
ordered_json FrameContentJson(TID3v2FrameReader& reader) {
    TID3v2Tag& tag = reader.Tag();
    constexpr int32_t index = 0;
    const TID3v2Frame& frame = reader.Frame();
    ordered_json j = ordered_json::object();
    if (frame.Encrypted) return j;
    // A compressed frame is shown as its decompressed content, like an unsynchronised one. The
    // tag was loaded for showing only and is never saved, so the file keeps its compressed frame;
    // the frame's flags and size have been taken before this point, as they are in the file.
    if (frame.Compressed && !tag.Frames[static_cast<size_t>(index)]->DeCompress()) return j;
    AddFrameContent(tag, index, j, reader.UnreadPayload());
    return j;
}

// Whether the head of the picture frame (MIME type, picture type, description) was read whole:
// then image bytes follow it in what was read.
bool PictureHeadRead(TID3v2FrameReader& reader) {
    TSizeOnlyStream image;
    std::string mime;
    std::u16string description;
    int32_t type = 0;
    return reader.Tag().GetUnicodeCoverPictureStream(0, image, mime, description, type) && image.Size() > 0;
}

// What is shown of a frame as it is in the file, taken before its payload is brought to plain
// form: its index in the tag, flags and size (the header's), and the size of its payload without
// unsynchronisation (the bytes `dump` lists).
struct FrameInFile {
    int32_t index = -1;
    uint32_t size = 0;
    int64_t payloadSize = 0;
    std::array<std::pair<const char*, bool>, 8> flags{};
};

// Reads the next frame, with its unsynchronisation removed, as the reader's frame 0. Payloads are
// read only as far as they are shown: of a picture its head, not the image, whose size is all
// that is shown; every other payload is read whole.
bool NextFrame(TID3v2FrameReader& reader, FrameInFile& shown) {
    constexpr int64_t kShownHead = 2048;
    if (!reader.Next(kShownHead)) return false;
    TID3v2Frame& frame = reader.Frame();
    if (reader.UnreadPayload() > 0 && (FrameIDToString(frame.ID) != "APIC" || !PictureHeadRead(reader)))
        reader.ReadRestOfPayload();
    ++shown.index;
    shown.size = frame.Size;
    shown.flags = FrameFlagList(frame);
    if (frame.Unsynchronised) frame.RemoveUnsynchronisation();
    shown.payloadSize = frame.Stream.Size() + reader.UnreadPayload();
    return true;
}

// The recording time of the tag: TDRC, or in a version 2.3 tag the year, date and time frames
// (TYER, TDAT, TIME) read as one, each to the precision it has.
class RecordingTime {
public:
    void Note(const std::string& id, const ordered_json& content) {
        if (!content.contains("values") || content["values"].empty()) return;
        const std::string value = content["values"][0].get<std::string>();
        if (id == "TDRC") tdrc_ = value;
        else if (id == "TYER") year_ = value;
        else if (id == "TDAT") date_ = value;
        else if (id == "TIME") time_ = value;
    }
    std::string Text() const {
        if (!tdrc_.empty()) return tdrc_;
        if (!Digits(year_, 4)) return {};
        std::string text = year_;
        if (!Digits(date_, 4)) return text;
        text += "-" + date_.substr(2, 2) + "-" + date_.substr(0, 2);
        if (Digits(time_, 4)) text += "T" + time_.substr(0, 2) + ":" + time_.substr(2, 2);
        return text;
    }

private:
    static bool Digits(const std::string& s, size_t n) {
        return s.size() == n && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    }
    std::string tdrc_, year_, date_, time_;
};

// The file's ID3v1 tag, read through the reader's open file; genreByte gets its genre number.
void LoadID3v1(TID3v2FrameReader& reader, TID3v1Tag& v1, int& genreByte) {
    genreByte = -1;
    TFileStream& file = reader.File();
    if (!file.IsOpen()) return;
    const int64_t size = file.Size();
    if (size < ID3V1TAGSIZE || file.Seek(size - ID3V1TAGSIZE, TSeekOrigin::Beginning) < 0) return;
    if (v1.LoadFromStream(file) != TAGMOOR_SUCCESS) return;
    uint8_t genre = 0;
    if (file.Seek(size - 1, TSeekOrigin::Beginning) >= 0 && file.Read(&genre, 1) == 1) genreByte = genre;
}

template <typename Flags>
std::string FlagNames(const Flags& flags) {
    std::string names;
    for (const auto& [name, on] : flags) {
        if (!on) continue;
        if (!names.empty()) names += ',';
        names += name;
    }
    return names.empty() ? "-" : names;
}

std::string FlagNames(const ordered_json& flags) {
    std::vector<std::pair<std::string, bool>> list;
    for (const auto& [name, on] : flags.items()) list.emplace_back(name, on.get<bool>());
    return FlagNames(list);
}

// The line of the reader's current frame, its content noted in time.
std::string FrameLine(TID3v2FrameReader& reader, const FrameInFile& shown, RecordingTime& time) {
    const TID3v2Frame& frame = reader.Frame();
    const std::string id = FrameIDToString(frame.ID);
    char head[200];
    std::snprintf(head, sizeof head, "  %-4s #%-3d %9u  %s", id.c_str(), shown.index, shown.size,
                  FlagNames(shown.flags).c_str());
    const ordered_json j = FrameContentJson(reader);
    time.Note(id, j);
    std::string line = head;
    if (shown.payloadSize != shown.size) line += "  payload " + std::to_string(shown.payloadSize);
    return ShownText(line + FrameContentLine(j)) + "\n";
}

// The header line names the number of frames before the frames. The lines of a tag's frames are
// kept until they are counted, up to a bound; a tag of more frames is counted first from its
// frame headers, and its lines written as they come, so memory stays small for any tag. The
// ID3v1 tag is read after the frames (near the file's end, reading it would take the read
// buffer from the frame headers at the tag's start).
// A stop (Ctrl-C) is looked for between frames: false when it came, with what was written so
// far ended by a line that says so.
bool PrintText(const std::string& file, TID3v2FrameReader& reader, int32_t result, std::ostream& out) {
    constexpr size_t kMostKept = 64 * 1024;
    TID3v2Tag& tag = reader.Tag();
    int32_t frames = 0;
    std::string lines;
    bool kept = true;
    FrameInFile shown;
    RecordingTime time;
    if (result == TAGWELL_SUCCESS) {
        while (kept && NextFrame(reader, shown)) {
            if (StopRequested().load()) return false;
            lines += FrameLine(reader, shown, time);
            ++frames;
            kept = lines.size() <= kMostKept;
        }
        if (!kept) {
            frames = reader.CountFrames();  // the reader starts over from the first frame
            shown = FrameInFile{};
        }
    }
    TID3v1Tag v1;
    int genreByte = -1;
    LoadID3v1(reader, v1, genreByte);
    out << ShownText(file) << "\n";
    PrintID3v1(v1, genreByte, out);
    if (result == TAGWELL_ERROR_NOT_SUPPORTED_VERSION) {
        out << "  ID3v" << VersionString(tag) << ": version not supported\n";
        return true;
    }
    if (result != TAGWELL_SUCCESS) {
        out << "  no ID3v2 tag\n";
        return true;
    }
    out << "  ID3v" << VersionString(tag) << "  size " << tag.Size << "  flags " << FlagNames(HeaderFlags(tag))
        << "  frames " << frames << "\n";
    if (kept) out << lines;
    else
        while (NextFrame(reader, shown)) {
            if (StopRequested().load()) {
                out << "  ... interrupted\n";
                return false;
            }
            out << FrameLine(reader, shown, time);
        }
    if (const std::string recorded = time.Text(); !recorded.empty())
        out << "  recording time " << ShownText(recorded) << "\n";
    return true;
}

std::string Compact(const ordered_json& j) { return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

// A JSON object's text without its closing brace, so that more members can follow.
std::string Opened(const ordered_json& object) {
    std::string text = Compact(object);
    text.pop_back();
    return text;
}

// Writes the report as one line. The frames are read and written one by one, so a tag of very
// many frames never has its frames nor their description in memory. A stop (Ctrl-C) ends the
// frames early and the line with "interrupted": true; false then.
bool PrintJsonReport(const std::string& file, TID3v2FrameReader& reader, int32_t result, std::ostream& out) {
    TID3v2Tag& tag = reader.Tag();
    TID3v1Tag v1;
    int genreByte = -1;
    ordered_json report{{"schema_version", kInfoSchemaVersion}, {"file", file}};
    if (result != TAGWELL_SUCCESS) {
        report["id3v2"] = nullptr;
        report["error"] = result;
        report["error_text"] = result == TAGWELL_ERROR ? "no ID3v2 tag" : FailureText(result);
        if (result == TAGWELL_ERROR_NOT_SUPPORTED_VERSION) report["version"] = VersionString(tag);
        LoadID3v1(reader, v1, genreByte);
        report["id3v1"] = ID3v1Json(v1, genreByte);
        out << Compact(report) << "\n";
        return true;
    }
    const ordered_json id3v2{{"version", VersionString(tag)}, {"size", tag.Size}, {"flags", HeaderFlags(tag)}};
    out << Opened(report) << ",\"id3v2\":" << Opened(id3v2) << ",\"frames\":[";
    // The flags object has 256 forms: each is written once and reused.
    std::vector<std::string> flagTexts(256);
    std::string line;
    FrameInFile shown;
    RecordingTime time;
    for (bool first = true; NextFrame(reader, shown); first = false) {
        if (StopRequested().load()) {
            out << "],\"interrupted\":true}}\n";
            return false;
        }
        const TID3v2Frame& frame = reader.Frame();
        const std::string id = FrameIDToString(frame.ID);
        size_t form = 0;
        for (const auto& [name, on] : shown.flags) form = form * 2 + on;
        if (flagTexts[form].empty()) {
            ordered_json flags = ordered_json::object();
            for (const auto& [name, on] : shown.flags) flags[name] = on;
            flagTexts[form] = Compact(flags);
        }
        line.assign(first ? "{\"index\":" : ",{\"index\":");
        line += std::to_string(shown.index) + ",\"id\":" + Compact(id);
        line += ",\"size\":" + std::to_string(shown.size) + ",\"payload_size\":" + std::to_string(shown.payloadSize) +
                ",\"flags\":" + flagTexts[form];
        const ordered_json content = FrameContentJson(reader);
        time.Note(id, content);
        if (!content.empty()) line += "," + Compact(content).substr(1);
        else line += "}";
        out << line;
    }
    out << "]";
    if (const std::string recorded = time.Text(); !recorded.empty()) out << ",\"recording_time\":" << Compact(recorded);
    LoadID3v1(reader, v1, genreByte);
    out << "},\"id3v1\":" << Compact(ID3v1Json(v1, genreByte)) << "}\n";
    return true;
}

}  // namespace

int Info(const Args& arguments) {
    CommandLine line;
    if (!ParseBatchArguments("info", arguments, {"--json"}, {}, line)) return kExitUsage;
    const bool json = line.flags.contains("--json");
    return RunBatch("info", line.batch, [json](const std::string& file, FileOutput& output) -> FileReport {
        // One reader for all files of a thread: the memory of the frames is kept from file to file.
        thread_local TID3v2FrameReader reader;
        const int32_t result = reader.Open(FileNameToUnicode(file));
        if (result == TAGWELL_ERROR_OPENING_FILE) {
            const std::string reason = FailureText(result);
            output.err << "tagwell: " << file << ": " << reason << "\n";
            return {Outcome::Failed, reason};
        }
        const bool whole = json ? PrintJsonReport(file, reader, result, output.out)
                                : PrintText(file, reader, result, output.out);
        if (!whole) return {Outcome::Interrupted, "interrupted"};
        return {};
    });
}

bool TakeFlag(Args& args, const std::string& flag) {
    const auto it = std::find(args.begin(), args.end(), flag);
    if (it == args.end()) return false;
    args.erase(it);
    return true;
}

}  // namespace tagwell::cli
