// SPDX-License-Identifier: LGPL-2.1-or-later
// tagwell info: the tags of each file, as text or as one JSON object per file.
#include <algorithm>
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

std::string VersionString(const TID3v2Tag& tag) {
    return "2." + std::to_string(tag.MajorVersion) + "." + std::to_string(tag.MinorVersion);
}

// The frames are shown with their unsynchronisation removed, so the tag shows as plain.
ordered_json HeaderFlags(const TID3v2Tag& tag) {
    return {{"unsynchronisation", false},
            {"extended_header", tag.ExtendedHeader},
            {"experimental", tag.Experimental},
            {"footer", tag.FooterPresent}};
}

bool IsTextFrame(const TID3v2Frame& frame) { return frame.ID[0] == 'T' && FrameIDToString(frame.ID) != "TXXX"; }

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
    // the frame's flags and size have been reported before this point, as they are in the file.
    if (frame.Compressed && !tag.Frames[static_cast<size_t>(index)]->DeCompress()) return j;
    if (IsTextFrame(frame)) j["text"] = UnicodeToUtf8(tag.GetUnicodeText(index));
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

// Reads the next frame, with its unsynchronisation removed, as the reader's frame 0. Payloads are
// read only as far as they are shown: of a picture its head, not the image, whose size is all
// that is shown; every other payload is read whole.
bool NextFrame(TID3v2FrameReader& reader) {
    constexpr int64_t kShownHead = 2048;
    if (!reader.Next(kShownHead)) return false;
    TID3v2Frame& frame = reader.Frame();
    if (reader.UnreadPayload() > 0 && (FrameIDToString(frame.ID) != "APIC" || !PictureHeadRead(reader)))
        reader.ReadRestOfPayload();
    if (frame.Unsynchronised) frame.RemoveUnsynchronisation();
    return true;
}

// The file's ID3v1 tag, read through the reader's open file.
void LoadID3v1(TID3v2FrameReader& reader, TID3v1Tag& v1) {
    TFileStream& file = reader.File();
    if (!file.IsOpen()) return;
    const int64_t size = file.Size();
    if (size >= ID3V1TAGSIZE && file.Seek(size - ID3V1TAGSIZE, TSeekOrigin::Beginning) >= 0) v1.LoadFromStream(file);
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

// The line of the reader's current frame.
std::string FrameLine(TID3v2FrameReader& reader) {
    const TID3v2Frame& frame = reader.Frame();
    char head[160];
    std::snprintf(head, sizeof head, "  %-4s %9u  %s", FrameIDToString(frame.ID).c_str(), frame.Size,
                  FlagNames(FrameFlagList(frame)).c_str());
    const ordered_json j = FrameContentJson(reader);
    std::string line = head;
    if (j.contains("text") && !j.contains("language")) line += "  \"" + j["text"].get<std::string>() + "\"";
    return line + FrameContentLine(j) + "\n";
}

// The header line names the number of frames before the frames. The lines of a tag's frames are
// kept until they are counted, up to a bound; a tag of more frames is counted first from its
// frame headers, and its lines written as they come, so memory stays small for any tag. The
// ID3v1 tag is read after the frames (near the file's end, reading it would take the read
// buffer from the frame headers at the tag's start).
void PrintText(const std::string& file, TID3v2FrameReader& reader, int32_t result, std::ostream& out) {
    constexpr size_t kMostKept = 64 * 1024;
    TID3v2Tag& tag = reader.Tag();
    int32_t frames = 0;
    std::string lines;
    bool kept = true;
    if (result == TAGWELL_SUCCESS) {
        while (kept && NextFrame(reader)) {
            lines += FrameLine(reader);
            ++frames;
            kept = lines.size() <= kMostKept;
        }
        if (!kept) frames = reader.CountFrames();
    }
    TID3v1Tag v1;
    LoadID3v1(reader, v1);
    out << file << "\n";
    PrintID3v1(v1, out);
    if (result == TAGWELL_ERROR_NOT_SUPPORTED_VERSION) {
        out << "  ID3v" << VersionString(tag) << ": version not supported\n";
        return;
    }
    if (result != TAGWELL_SUCCESS) {
        out << "  no ID3v2 tag\n";
        return;
    }
    out << "  ID3v" << VersionString(tag) << "  size " << tag.Size << "  flags " << FlagNames(HeaderFlags(tag))
        << "  frames " << frames << "\n";
    if (kept) {
        out << lines;
        return;
    }
    while (NextFrame(reader)) out << FrameLine(reader);
}

std::string Compact(const ordered_json& j) { return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

// A JSON object's text without its closing brace, so that more members can follow.
std::string Opened(const ordered_json& object) {
    std::string text = Compact(object);
    text.pop_back();
    return text;
}

// Writes the report as one line. The frames are read and written one by one, so a tag of very
// many frames never has its frames nor their description in memory.
void PrintJsonReport(const std::string& file, TID3v2FrameReader& reader, int32_t result, std::ostream& out) {
    TID3v2Tag& tag = reader.Tag();
    TID3v1Tag v1;
    ordered_json report{{"file", file}};
    if (result != TAGWELL_SUCCESS) {
        report["id3v2"] = nullptr;
        report["error"] = result;
        if (result == TAGWELL_ERROR_NOT_SUPPORTED_VERSION) report["version"] = VersionString(tag);
        LoadID3v1(reader, v1);
        report["id3v1"] = ID3v1Json(v1);
        out << Compact(report) << "\n";
        return;
    }
    const ordered_json id3v2{{"version", VersionString(tag)}, {"size", tag.Size}, {"flags", HeaderFlags(tag)}};
    out << Opened(report) << ",\"id3v2\":" << Opened(id3v2) << ",\"frames\":[";
    // The flags object has 256 forms: each is written once and reused.
    std::vector<std::string> flagTexts(256);
    std::string line;
    for (bool first = true; NextFrame(reader); first = false) {
        const TID3v2Frame& frame = reader.Frame();
        const bool flags[] = {frame.TagAlterPreservation, frame.FileAlterPreservation, frame.ReadOnly,
                              frame.Compressed,           frame.Encrypted,             frame.GroupingIdentity,
                              frame.Unsynchronised,       frame.DataLengthIndicator};
        size_t form = 0;
        for (const bool on : flags) form = form * 2 + on;
        if (flagTexts[form].empty()) flagTexts[form] = Compact(FrameFlagsJson(frame));
        line.assign(first ? "{\"id\":" : ",{\"id\":");
        line += Compact(FrameIDToString(frame.ID));
        line += ",\"size\":" + std::to_string(frame.Size) + ",\"flags\":" + flagTexts[form];
        const ordered_json content = FrameContentJson(reader);
        if (!content.empty()) line += "," + Compact(content).substr(1);
        else line += "}";
        out << line;
    }
    LoadID3v1(reader, v1);
    out << "]},\"id3v1\":" << Compact(ID3v1Json(v1)) << "}\n";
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
        if (json)
            PrintJsonReport(file, reader, result, output.out);
        else
            PrintText(file, reader, result, output.out);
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
