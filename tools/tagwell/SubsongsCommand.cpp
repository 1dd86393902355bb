// SPDX-License-Identifier: LGPL-2.1-or-later
// tagwell subsongs: the subsong list of a file from its first source (the subsong frames of the
// tag, a mix-tag, the cue sheet beside the file); writes it as a cue sheet or into the tag.
#include <cstdio>
#include <iostream>
#include <optional>
#include <nlohmann/json.hpp>

#include "Batch.h"
#include "Commands.h"
#include "Editing.h"
#include "FrameContent.h"
#include "TagPlacement.h"
#include "Subsongs.h"

namespace tagwell::cli {

using namespace quavex::toolkit;

namespace {

using nlohmann::ordered_json;
using quavex::TSubsongSeeks;
using quavex::TSubsongSource;

// Runs the subsong listing over a batch of files and reports an outcome for each one. Subsongs
// parses the flags and gives RunBatch a callback; SubsongsOf then does the work for one file: lock
// if storing, load the tag, load the list, show it, and after that write the cue sheet and the
// tag. Text goes to the streams of the FileOutput passed in, not to the console directly. The
// FileReport it returns carries the worst result of the two writes, so a later step must not
// soften an earlier failure.
const char* SourceName(TSubsongSource source) {
    switch (source) {
        case TSubsongSource::Frames: return "frames";
        case TSubsongSource::MixTag: return "mix-tag";
        case TSubsongSource::CueSheet: return "cue";
        case TSubsongSource::None: break;
    }
    return "none";
}

// Titles, artists and albums are looked up by the index of the start, and a shorter list yields an
// empty string. i must not be negative, as just the upper end is checked.
std::string Entry(const TStringList& list, int32_t i) {
    return i < list.Count() ? UnicodeToUtf8(list.Strings(i)) : std::string();
}

// The start as a cue time, or empty when it is no millisecond count.
std::string CueTime(const std::u16string& seek) {
    try {
        // A start that does not parse throws here and ends as the empty string below, so one bad
        // entry does not stop the whole list.
        const int64_t ms = quavex::StrToInt(seek);
        // Negative starts and those above 4294967295 ms have no cue time. The test must stay ahead
        // of the cast, which would turn -1 into 4294967295.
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
        // The text is the fallback value: it stays in start_ms when StrToInt throws. A negative
        // number does parse, so it appears in start_ms while "start" stays empty.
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
    ordered_json report{{"file", file}, {"source", SourceName(source)}};
    // The cue_sheet key exists just for that source; a reader must not expect it with the others.
    if (source == TSubsongSource::CueSheet) report["cue_sheet"] = UnicodeToUtf8(cue);
    report["album_title"] = UnicodeToUtf8(list.AlbumTitle);
    report["subsongs"] = std::move(subsongs);
    return report;
}

// Titles and names come from tags and cue sheets: their control characters are shown escaped.
void PrintText(const std::string& file, TSubsongSource source, const std::u16string& cue, const TSubsongSeeks& list,
               std::ostream& out) {
    out << ShownText(file) << "\n";
    if (source == TSubsongSource::None) {
        out << "  no subsongs\n";
        return;
    }
    // The line is put together first and escaped as a whole, since the cue sheet path may hold
    // control characters too. The newline is added outside ShownText so that it still ends the
    // line.
    std::string line = "  " + std::to_string(list.Count()) + " subsongs from " + SourceName(source);
    if (source == TSubsongSource::CueSheet) line += " " + UnicodeToUtf8(cue);
    out << ShownText(line) << "\n";
    if (!list.AlbumTitle.empty()) out << ShownText("  album \"" + UnicodeToUtf8(list.AlbumTitle) + "\"") << "\n";
    for (int32_t i = 0; i < list.Count(); ++i) {
        // The head is limited to 79 characters; a longer seek text is cut there, while the titles
        // are appended to a std::string and stay whole.
        char head[80];
        std::snprintf(head, sizeof head, "  %3d  %-9s %10s ms", i + 1, CueTime(list.Seeks.Strings(i)).c_str(),
                      UnicodeToUtf8(list.Seeks.Strings(i)).c_str());
        // The head goes through ShownText with the rest, because it contains the seek text
        // straight from the source.
        line = std::string(head) + "  \"" + Entry(list.Titles, i) + "\"  \"" + Entry(list.Artists, i) + "\"";
        if (!Entry(list.AlbumTitles, i).empty()) line += "  album \"" + Entry(list.AlbumTitles, i) + "\"";
        out << ShownText(line) << "\n";
    }
}

// Writes the list as the cue sheet beside the file, over an existing one whatever the case of
// its extension; false with a message on stderr when it cannot.
bool WriteCue(const std::string& file, const std::u16string& fileName, const TSubsongSeeks& list, std::ostream& err) {
    // An empty list must not replace a sheet that is already there, so this returns before a path
    // is chosen.
    if (list.Count() == 0) {
        err << "tagwell: " << file << ": no subsongs to write as a cue sheet\n";
        return false;
    }
    const std::u16string cue = quavex::FindCueSheet(fileName).value_or(quavex::CueFileName(fileName));
    try {
        // The sheet is built completely before saving starts; if building throws, the catch below
        // reports it and the file on disk has not been touched by this call.
        if (quavex::SaveCueSheet(quavex::BuildCueSheet(fileName, list), cue)) {
            err << "tagwell: wrote " << UnicodeToUtf8(cue) << "\n";
            return true;
        }
        err << "tagwell: " << UnicodeToUtf8(cue) << ": cannot write the cue sheet\n";
    } catch (const std::exception& e) {
        err << "tagwell: " << file << ": " << e.what() << "\n";
    }
    return false;
}

// The list of one file, shown and written as asked.
FileReport SubsongsOf(const std::string& file, bool json, bool cue, bool store, FileOutput& output) {
    const std::u16string fileName = FileNameToUnicode(file);
    // The optional holds no lock for a plain listing. With --store it is filled before the load
    // and lives until the function returns, so reading and saving the tag happen under the same
    // lock.
    std::optional<TEditLock> lock;
    if (store) {
        lock.emplace(file);
        // Without the lock the file is given up before it is read, so not even its list is shown.
        if (!lock->Held()) {
            output.err << "tagwell: " << file << ": " << lock->Problem() << "\n";
            return {Outcome::Failed, lock->Problem()};
        }
    }
    TID3v2Tag tag;
    const int32_t loaded = tag.LoadFromFile(fileName);
    if (loaded == TAGWELL_ERROR_OPENING_FILE) {
        const std::string reason = FailureText(loaded);
        output.err << "tagwell: " << file << ": " << reason << "\n";
        return {Outcome::Failed, reason};
    }
    // Must be taken before the tag is made plain or cleared; ID3v2_SaveSubsongs gets it as the
    // state the tag had on loading.
    const bool needsUnsynchronisation = tag.Unsynchronised;
    if (loaded == TAGWELL_SUCCESS)
        tag.RemoveUnsynchronisationOnAllFrames();
    else
        tag.Clear();  // no usable tag: only the cue sheet can hold subsongs

    TSubsongSeeks list;
    TSubsongSource source = TSubsongSource::None;
    std::string error;
    // On failure source tells which source was being read, and it goes into the reason together
    // with the loader's error text.
    if (!quavex::StreamLoadSubsongs(fileName, tag, list, &source, &error)) {
        const std::string reason = std::string("cannot read the subsongs of the ") + SourceName(source) + ": " + error;
        output.err << "tagwell: " << file << ": " << reason << "\n";
        return {Outcome::Failed, reason};
    }
    const std::u16string cueSheet =
        source == TSubsongSource::CueSheet ? quavex::FindCueSheet(fileName).value_or(u"") : u"";
    // The JSON branch needs no ShownText, as dump escapes control characters below 0x20 itself.
    // The replace handler keeps invalid UTF-8, for example in a file name, from throwing.
    if (json)
        output.out << JsonReport(file, source, cueSheet, list).dump(-1, ' ', false,
                                                                    nlohmann::json::error_handler_t::replace)
                   << "\n";
    else
        PrintText(file, source, cueSheet, list, output.out);

    FileReport report;
    // The store step still runs after a failed cue sheet, with the failure kept in report.
    if (cue && !WriteCue(file, fileName, list, output.err)) report = {Outcome::Failed, "cannot write the cue sheet"};
    if (store) {
        if (loaded == TAGWELL_ERROR_NOT_SUPPORTED_VERSION) {
            output.err << "tagwell: " << file << ": the ID3v2 version of the tag is not supported; not stored\n";
            report = {Outcome::Failed, "the ID3v2 version of the tag is not supported"};
        } else if (list.Count() == 0) {
            // Most files of a library have no subsongs: nothing to do is no failure.
            output.err << "tagwell: " << file << ": no subsongs to store\n";
            // Skipped may replace Done but not Failed. With --cue and --store on an empty list,
            // WriteCue has already set Failed and that stays; with --store alone the result is
            // Skipped.
            if (report.outcome == Outcome::Done) report = {Outcome::Skipped, "no subsongs to store"};
        } else if (const TTagPlacement placement = ID3v2Placement(file); !placement.Allowed) {
            const std::string reason = placement.Kind + ": no ID3v2 tag is put in front of it";
            output.err << "tagwell: " << file << ": " << reason << "\n";
            if (report.outcome == Outcome::Done) report = {Outcome::Skipped, reason};
        } else if (quavex::ID3v2_SaveSubsongs(fileName, tag, needsUnsynchronisation, list.Titles, list.Artists,
                                              list.Seeks, list.AlbumTitles)) {
            output.err << "tagwell: stored " << list.Count() << " subsongs in the tag of " << file << "\n";
        } else {
            output.err << "tagwell: " << file << ": cannot save the tag\n";
            report = {Outcome::Failed, "cannot save the tag"};
        }
    }
    return report;
}

}  // namespace

int Subsongs(const Args& arguments) {
    CommandLine line;
    if (!ParseBatchArguments("subsongs", arguments, {"--json", "--cue", "--store"}, {}, line)) return kExitUsage;
    const bool json = line.flags.contains("--json");
    const bool cue = line.flags.contains("--cue");
    const bool store = line.flags.contains("--store");
    // The flags are captured by value, so the callback does not depend on the local variables of
    // this function.
    return RunBatch("subsongs", line.batch, [=](const std::string& file, FileOutput& output) {
        return SubsongsOf(file, json, cue, store, output);
    });
}

}  // namespace tagwell::cli
