// tagwell info: the tags of each file, as text or as one JSON object per file.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>

#include "Commands.h"
#include "Editing.h"
#include "FrameContent.h"
#include "Tagmoor.h"
#include "Tagwell.h"

namespace tagwell::cli {

namespace {

using nlohmann::ordered_json;

std::string VersionString(const TID3v2Tag& tag) {
    return "2." + std::to_string(tag.MajorVersion) + "." + std::to_string(tag.MinorVersion);
}

ordered_json HeaderFlags(const TID3v2Tag& tag) {
    return {{"unsynchronisation", tag.Unsynchronised},
            {"extended_header", tag.ExtendedHeader},
            {"experimental", tag.Experimental},
            {"footer", tag.FooterPresent}};
}

bool IsTextFrame(const TID3v2Frame& frame) { return frame.ID[0] == 'T' && FrameIDToString(frame.ID) != "TXXX"; }

// The members that describe the frame's content (text, comment, picture ...), none when the
// content cannot be read.
ordered_json FrameContentJson(TID3v2Tag& tag, int32_t index) {
    const TID3v2Frame& frame = *tag.Frames[static_cast<size_t>(index)];
    ordered_json j = ordered_json::object();
    if (frame.Encrypted) return j;
    // A compressed frame is shown as its decompressed content, like an unsynchronised one. The
    // tag was loaded for showing only and is never saved, so the file keeps its compressed frame;
    // the frame's flags and size have been reported before this point, as they are in the file.
    if (frame.Compressed && !tag.Frames[static_cast<size_t>(index)]->DeCompress()) return j;
    if (IsTextFrame(frame)) j["text"] = UnicodeToUtf8(tag.GetUnicodeText(index));
    AddFrameContent(tag, index, j);
    return j;
}

ordered_json FrameJson(TID3v2Tag& tag, int32_t index) {
    const TID3v2Frame& frame = *tag.Frames[static_cast<size_t>(index)];
    ordered_json j{{"id", FrameIDToString(frame.ID)}, {"size", frame.Size}, {"flags", FrameFlagsJson(frame)}};
    ordered_json content = FrameContentJson(tag, index);
    for (auto& [key, value] : content.items()) j[key] = std::move(value);
    return j;
}

// Loads the file's ID3v2 tag with unsynchronisation removed; returns the library's result code.
int32_t LoadTag(const std::string& file, TID3v2Tag& tag) {
    const int32_t result = tag.LoadFromFile(FileNameToUnicode(file));
    if (result == TAGWELL_SUCCESS) tag.RemoveUnsynchronisationOnAllFrames();
    return result;
}

std::string FlagNames(const ordered_json& flags) {
    std::string names;
    for (const auto& [name, on] : flags.items())
        if (on.get<bool>()) names += (names.empty() ? "" : ",") + name;
    return names.empty() ? "-" : names;
}

void PrintText(const std::string& file, TID3v2Tag& tag, int32_t result, const TID3v1Tag& v1) {
    std::cout << file << "\n";
    PrintID3v1(v1);
    if (result == TAGWELL_ERROR_NOT_SUPPORTED_VERSION) {
        std::cout << "  ID3v" << VersionString(tag) << ": version not supported\n";
        return;
    }
    if (result != TAGWELL_SUCCESS) {
        std::cout << "  no ID3v2 tag\n";
        return;
    }
    std::cout << "  ID3v" << VersionString(tag) << "  size " << tag.Size << "  flags " << FlagNames(HeaderFlags(tag))
              << "  frames " << tag.FrameCount() << "\n";
    for (int32_t i = 0; i < tag.FrameCount(); ++i) {
        const ordered_json j = FrameJson(tag, i);
        char line[160];
        std::snprintf(line, sizeof line, "  %-4s %9u  %s", j["id"].get<std::string>().c_str(),
                      j["size"].get<unsigned>(), FlagNames(j["flags"]).c_str());
        std::cout << line;
        if (j.contains("text") && !j.contains("language")) std::cout << "  \"" << j["text"].get<std::string>() << "\"";
        std::cout << FrameContentLine(j) << "\n";
    }
}

std::string Compact(const ordered_json& j) { return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

// A JSON object's text without its closing brace, so that more members can follow.
std::string Opened(const ordered_json& object) {
    std::string text = Compact(object);
    text.pop_back();
    return text;
}

// Writes the report as one line. The frames are written one by one as they are described, so a
// tag of very many frames never has its whole description in memory.
void PrintJsonReport(const std::string& file, TID3v2Tag& tag, int32_t result, const TID3v1Tag& v1) {
    ordered_json report{{"file", file}};
    if (result != TAGWELL_SUCCESS) {
        report["id3v2"] = nullptr;
        report["error"] = result;
        if (result == TAGWELL_ERROR_NOT_SUPPORTED_VERSION) report["version"] = VersionString(tag);
        report["id3v1"] = ID3v1Json(v1);
        std::cout << Compact(report) << "\n";
        return;
    }
    const ordered_json id3v2{{"version", VersionString(tag)}, {"size", tag.Size}, {"flags", HeaderFlags(tag)}};
    std::cout << Opened(report) << ",\"id3v2\":" << Opened(id3v2) << ",\"frames\":[";
    // The flags object has 256 forms: each is written once and reused.
    std::vector<std::string> flagTexts(256);
    std::string line;
    for (int32_t i = 0; i < tag.FrameCount(); ++i) {
        const TID3v2Frame& frame = *tag.Frames[static_cast<size_t>(i)];
        const bool flags[] = {frame.TagAlterPreservation, frame.FileAlterPreservation, frame.ReadOnly,
                              frame.Compressed,           frame.Encrypted,             frame.GroupingIdentity,
                              frame.Unsynchronised,       frame.DataLengthIndicator};
        size_t form = 0;
        for (const bool on : flags) form = form * 2 + on;
        if (flagTexts[form].empty()) flagTexts[form] = Compact(FrameFlagsJson(frame));
        line.assign(i > 0 ? ",{\"id\":" : "{\"id\":");
        line += Compact(FrameIDToString(frame.ID));
        line += ",\"size\":" + std::to_string(frame.Size) + ",\"flags\":" + flagTexts[form];
        const ordered_json content = FrameContentJson(tag, i);
        if (!content.empty()) line += "," + Compact(content).substr(1);
        else line += "}";
        std::cout << line;
    }
    std::cout << "]},\"id3v1\":" << Compact(ID3v1Json(v1)) << "}\n";
}

}  // namespace

int Info(const Args& arguments) {
    Args args = arguments;
    const bool json = TakeFlag(args, "--json");
    if (args.empty()) {
        std::cerr << "usage: tagwell info [--json] FILE...\n";
        return 2;
    }
    int status = 0;
    for (const std::string& file : args) {
        TID3v2Tag tag;
        const int32_t result = LoadTag(file, tag);
        const std::string failure = FailureText(result);
        TID3v1Tag v1;
        v1.LoadFromFile(FileNameToUnicode(file));
        if (result == TAGWELL_ERROR_OPENING_FILE) {
            std::cerr << "tagwell: " << file << ": " << failure << "\n";
            status = 1;
            continue;
        }
        if (json)
            PrintJsonReport(file, tag, result, v1);
        else
            PrintText(file, tag, result, v1);
    }
    return status;
}

bool TakeFlag(Args& args, const std::string& flag) {
    const auto it = std::find(args.begin(), args.end(), flag);
    if (it == args.end()) return false;
    args.erase(it);
    return true;
}

}  // namespace tagwell::cli
