// SPDX-License-Identifier: LGPL-2.1-or-later
// Running a command over many files: the batch options, N files at once on worker threads, each
// file's output printed whole, a progress line on a terminal, a summary, and a clean stop on
// Ctrl-C (the file at work is finished or left alone, no new one is started).
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>

#include "Commands.h"
#include "FileSources.h"

namespace tagwell::cli {

// Exit statuses of the batch commands (info, waveform, subsongs, set, remove, convert, copy).
// Stopped by a signal (Ctrl-C, SIGTERM, SIGHUP): 128 + the signal's number, 130 for Ctrl-C.
inline constexpr int kExitDone = 0;    // every file done or skipped
inline constexpr int kExitFailed = 1;  // at least one file failed
inline constexpr int kExitUsage = 2;   // bad arguments, nothing done

struct BatchOptions {
    FileSources sources;
    unsigned jobs = 0;  // 0: one per processor
};

// A batch command's arguments: the batch options, the command's own flags and valued options
// that were given, and the names (files, folders) in options.sources.names.
struct CommandLine {
    BatchOptions batch;
    std::set<std::string> flags;
    std::map<std::string, std::string> values;
    // Every option of the command (flags and valued ones, not the batch options) in the order
    // given, with its value (empty for a flag): for commands whose options act in order.
    std::vector<std::pair<std::string, std::string>> ordered;
};

// Parses args (after the command's name): -r, --files-from FILE, -0, -j N, the command's flags and
// its options with a value; "--" ends the options. False, with the reason and the command's usage
// on standard error, when an option is unknown or wrong or no file is named. Options and names
// may come in any order. A valued option may be given an empty value only when emptyValues; no
// name at all is wrong only when namesRequired.
bool ParseBatchArguments(const std::string& command, const Args& args, const std::vector<std::string>& flags,
                         const std::vector<std::string>& valueOptions, CommandLine& line, bool emptyValues = false,
                         bool namesRequired = true);

// Interrupted: a stop (Ctrl-C, SIGTERM, SIGHUP) ended the file's work before it was done; the file
// was left as it was.
enum class Outcome { Done, Skipped, Failed, Interrupted };

struct FileReport {
    Outcome outcome = Outcome::Done;
    std::string reason;  // why it was skipped or failed, for the summary
    // Failed on a value that cannot be stored in this file as given: the command's only file so
    // ends with the status of bad arguments (2), as a value refused before any file would.
    bool refusedValue = false;
};

// Where one file's work prints. A file worked on alone prints straight to the process's
// streams; in a batch its output is kept and printed whole once the file is done.
struct FileOutput {
    std::ostream& out;
    std::ostream& err;
    bool alone;  // the only file of the command: it may show progress of its own
    size_t index = 0;  // the file's place among the files of the command, from 0, in the order named
    size_t total = 1;  // how many files the command works on
};

using FileWork = std::function<FileReport(const std::string& file, FileOutput& output)>;

// Whether Ctrl-C (or SIGTERM, SIGHUP) asked the batch to stop; long work polls it.
const std::atomic<bool>& StopRequested();

// Runs work on every file of the options (a file that is not a regular file fails without it)
// and returns the exit status.
int RunBatch(const std::string& command, const BatchOptions& options, const FileWork& work);

}  // namespace tagwell::cli
