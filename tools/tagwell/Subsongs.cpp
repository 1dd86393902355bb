// tagwell subsongs: the subsong list of a file from its first source (the subsong frames of the
// tag, a mix-tag, the cue sheet beside the file); writes it as a cue sheet or into the tag.
#include <cstdio>
#include <iostream>
#include <optional>
#include <nlohmann/json.hpp>

#include "Commands.h"
#include "Editing.h"
#include "Subsongs.h"

namespace tagwell::cli {

namespace {

using nlohmann::ordered_json;
using quavex::TSubsongSeeks;
using quavex::TSubsongSource;

// Reads the subsong list of one file, prints it as JSON or text on stdout, and on request writes
// it back out. Subsongs takes its flags, loads the tag, has StreamLoadSubsongs fill a
// TSubsongSeeks together with the source it came from, and hands both to JsonReport or PrintText.
// The report goes out before WriteCue and the store step run, so the list is shown even when a
// write fails. Messages go to stderr, which leaves stdout to the report.
const char* SourceName(TSubsongSource source) {
    switch (source) {
        case TSubsongSource::Frames: return "frames";
        case TSubsongSource::MixTag: return "mix-tag";
        case TSubsongSource::CueSheet: return "cue";
        case TSubsongSource::None: break;
    }
    return "none";
}

// The text lists may be shorter than the list of starts, so an index past the end gives an empty
// string. The lower bound is not checked: i must not be negative.
std::string Entry(const TStringList& list, int32_t i) {
    return i < list.Count() ? UnicodeToUtf8(list.Strings(i)) : std::string();
}

// The start as a cue time, or empty when it is no millisecond count.
std::string CueTime(const std::u16string& seek) {
    try {
        // Text that is no number makes StrToInt throw EConvertError; the empty handler lets that
        // fall through to the empty result.
        const int64_t ms = quavex::StrToInt(seek);
        // The range is checked in 64 bits before the cast: 4294967296 would otherwise wrap to 0
        // and show as the very start of the file.
        if (ms >= 0 && ms <= int64_t{UINT32_MAX})
            return UnicodeToUtf8(quavex::MillisecondsToCueTime(static_cast<uint32_t>(ms)));
    } catch (const quavex::EConvertError&) {
    }
    return {};
}

ordered_json JsonReport(const std::string& file, TSubsongSource source, const std::u16string& cue,
                        const TSubsongSeeks& list) {
    ordered_json subsongs = ordered_json::array();
    for (int32_t i = 0; i < list.Count(); ++i) {
        const std::u16string& seek = list.Seeks.Strings(i);
        // start_ms begins as the raw text and becomes a number when the text parses. Readers of
        // the JSON must accept both: "61000" comes out as the number 61000, an unreadable start as
        // the string found in the source.
        ordered_json start = UnicodeToUtf8(seek);
        try {
            start = quavex::StrToInt(seek);
        } catch (const quavex::EConvertError&) {
        }
        subsongs.push_back({{"start_ms", start},
                            {"start", CueTime(seek)},
                            {"title", Entry(list.Titles, i)},
                            {"artist", Entry(list.Artists, i)},
                            {"album", Entry(list.AlbumTitles, i)}});
    }
    // ordered_json keeps the order of insertion, so the keys come out in the order in which they
    // are set here.
    ordered_json report{{"file", file}, {"source", SourceName(source)}};
    if (source == TSubsongSource::CueSheet) report["cue_sheet"] = UnicodeToUtf8(cue);
    report["album_title"] = UnicodeToUtf8(list.AlbumTitle);
    report["subsongs"] = std::move(subsongs);
    return report;
}

void PrintText(const std::string& file, TSubsongSource source, const std::u16string& cue, const TSubsongSeeks& list) {
    std::cout << file << "\n";
    // Without a source there is no list to print, and the heading line with the count is left out
    // too.
    if (source == TSubsongSource::None) {
        std::cout << "  no subsongs\n";
        return;
    }
    std::cout << "  " << list.Count() << " subsongs from " << SourceName(source);
    if (source == TSubsongSource::CueSheet) std::cout << " " << UnicodeToUtf8(cue);
    std::cout << "\n";
    if (!list.AlbumTitle.empty()) std::cout << "  album \"" << UnicodeToUtf8(list.AlbumTitle) << "\"\n";
    for (int32_t i = 0; i < list.Count(); ++i) {
        // snprintf cuts the row head at 79 characters. The seek is printed as the source gave it,
        // number or not, so its length has no limit of its own; titles are written outside the
        // buffer and are not cut.
        char head[80];
        std::snprintf(head, sizeof head, "  %3d  %-9s %10s ms", i + 1, CueTime(list.Seeks.Strings(i)).c_str(),
                      UnicodeToUtf8(list.Seeks.Strings(i)).c_str());
        std::cout << head << "  \"" << Entry(list.Titles, i) << "\"  \"" << Entry(list.Artists, i) << "\"";
        if (!Entry(list.AlbumTitles, i).empty()) std::cout << "  album \"" << Entry(list.AlbumTitles, i) << "\"";
        std::cout << "\n";
    }
}

// Writes the list as the cue sheet beside the file, over an existing one whatever the case of
// its extension; false with a message on stderr when it cannot.
bool WriteCue(const std::string& file, const std::u16string& fileName, const TSubsongSeeks& list) {
    // Refusing an empty list before the path is looked up keeps an existing cue sheet from being
    // replaced by one without tracks.
    if (list.Count() == 0) {
        std::cerr << "tagwell: " << file << ": no subsongs to write as a cue sheet\n";
        return false;
    }
    const std::u16string cue = quavex::FindCueSheet(fileName).value_or(quavex::CueFileName(fileName));
    try {
        // BuildCueSheet runs before SaveCueSheet is entered, so when it throws, nothing has been
        // saved yet. An exception and a refused save both end in false.
        if (quavex::SaveCueSheet(quavex::BuildCueSheet(fileName, list), cue)) {
            std::cerr << "tagwell: wrote " << UnicodeToUtf8(cue) << "\n";
            return true;
        }
        std::cerr << "tagwell: " << UnicodeToUtf8(cue) << ": cannot write the cue sheet\n";
    } catch (const std::exception& e) {
        std::cerr << "tagwell: " << file << ": " << e.what() << "\n";
    }
    return false;
}

}  // namespace

int Subsongs(const Args& arguments) {
    // TakeFlag takes its flag out of the list, so it needs a copy; after the three calls the file
    // name should be the one argument left.
    Args args = arguments;
    const bool json = TakeFlag(args, "--json");
    const bool cue = TakeFlag(args, "--cue");
    const bool store = TakeFlag(args, "--store");
    // A leftover that starts with "--" is an unknown flag, not a file. Usage errors return 2,
    // failures on the file return 1.
    if (args.size() != 1 || args[0].starts_with("--")) {
        std::cerr << "usage: tagwell subsongs [--json] [--cue] [--store] FILE\n";
        return 2;
    }
    const std::string& file = args[0];
    const std::u16string fileName = FileNameToUnicode(file);
    std::optional<TEditLock> lock;
    if (store) lock.emplace(file);
    TID3v2Tag tag;
    const int32_t loaded = tag.LoadFromFile(fileName);
    if (loaded == TAGWELL_ERROR_OPENING_FILE) {
        std::cerr << "tagwell: " << file << ": " << FailureText(loaded) << "\n";
        return 1;
    }
    // Read before either branch below changes the tag, because the save at the end needs to know
    // how the tag was when loaded.
    const bool needsUnsynchronisation = tag.Unsynchronised;
    if (loaded == TAGWELL_SUCCESS)
        tag.RemoveUnsynchronisationOnAllFrames();
    else
        tag.Clear();  // no usable tag: only the cue sheet can hold subsongs

    TSubsongSeeks list;
    TSubsongSource source = TSubsongSource::None;
    std::string error;
    // source is also read on failure: the message names the source that could not be read.
    if (!quavex::StreamLoadSubsongs(fileName, tag, list, &source, &error)) {
        std::cerr << "tagwell: " << file << ": cannot read the subsongs of the " << SourceName(source) << ": " << error
                  << "\n";
        return 1;
    }
    // The loader reports the kind of source but no path, so the sheet is looked up again for the
    // report.
    const std::u16string cueSheet =
        source == TSubsongSource::CueSheet ? quavex::FindCueSheet(fileName).value_or(u"") : u"";
    // The replace handler matters: by default dump throws on invalid UTF-8, and file names may
    // hold such bytes.
    if (json)
        std::cout << JsonReport(file, source, cueSheet, list).dump(-1, ' ', false,
                                                                    nlohmann::json::error_handler_t::replace)
                  << "\n";
    else
        PrintText(file, source, cueSheet, list);

    // The two writes are independent: a failed cue sheet sets the status but does not stop the
    // store step.
    int status = 0;
    if (cue && !WriteCue(file, fileName, list)) status = 1;
    if (store) {
        // The tag was cleared after this load result and no longer stands for what the file holds,
        // so it is not saved. Other load failures that get this far go on with the empty tag.
        if (loaded == TAGWELL_ERROR_NOT_SUPPORTED_VERSION) {
            std::cerr << "tagwell: " << file << ": the ID3v2 version of the tag is not supported; not stored\n";
            status = 1;
        } else if (list.Count() == 0) {
            std::cerr << "tagwell: " << file << ": no subsongs to store\n";
            status = 1;
        } else if (quavex::ID3v2_SaveSubsongs(fileName, tag, needsUnsynchronisation, list.Titles, list.Artists,
                                              list.Seeks, list.AlbumTitles)) {
            std::cerr << "tagwell: stored " << list.Count() << " subsongs in the tag of " << file << "\n";
        } else {
            std::cerr << "tagwell: " << file << ": cannot save the tag\n";
            status = 1;
        }
    }
    return status;
}

}  // namespace tagwell::cli
