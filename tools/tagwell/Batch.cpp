// SPDX-License-Identifier: LGPL-2.1-or-later
#include "Batch.h"
#include "FilePin.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <sched.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tagwell::cli {

using namespace quavex::toolkit;

namespace {

// Runs one command's work over a set of files and turns the results into an exit status. RunBatch
// collects the files, then either works on a single one directly or lets threads draw indices from
// a shared counter. For each file RunOne pins it and calls the work, Console prints the buffered
// output, and the report lands in the slot of the file's index for PrintSummary. The signal
// handler, the workers and any work that polls StopRequested share the stop flag.
std::atomic<bool> stopRequested{false};
std::atomic<int> stopSignal{0};

extern "C" void OnStopSignal(int signal) {
    // The number is stored before the flag, so code that sees the flag set also finds the signal
    // for the exit status.
    stopSignal.store(signal);
    stopRequested.store(true);
}

// While it lives, Ctrl-C, SIGTERM and SIGHUP only ask the batch to stop; a second one ends the
// process at once (the handler resets itself), which the save path survives as it survives a crash.
class StopSignals {
public:
    StopSignals() {
        struct sigaction action {};
        action.sa_handler = OnStopSignal;
        // The reset applies to each signal number separately. SA_RESTART lets restartable system
        // calls of the file at work continue instead of failing with EINTR.
        action.sa_flags = SA_RESETHAND | SA_RESTART;
        sigemptyset(&action.sa_mask);
        for (size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &action, &previous_[i]);
    }
    ~StopSignals() {
        for (size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &previous_[i], nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    static constexpr std::array<int, 3> kSignals{SIGINT, SIGTERM, SIGHUP};
    // Earlier handlers, in the order of kSignals; the destructor puts them back by the same index.
    std::array<struct sigaction, 3> previous_{};
};

// The affinity mask counts the processors this process may run on, which can be fewer than the
// machine has. If the call fails, the standard library's figure is used, raised to 1 because it
// may be 0.
unsigned Processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

bool ParseJobs(const std::string& text, unsigned& jobs) {
    // The length limit comes before std::stoi, so the number can't overflow. Signs and spaces are
    // refused as non-digits.
    if (text.empty() || text.size() > 4 || !std::all_of(text.begin(), text.end(), ::isdigit)) return false;
    const int n = std::stoi(text);
    // Zero is refused here because in BatchOptions it stands for one job per processor.
    if (n < 1 || n > 1024) return false;
    jobs = static_cast<unsigned>(n);
    return true;
}

bool Contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Rounds to whole seconds first, so the parts agree: 3725.6 becomes 3726 and prints as 1:02:06,
// while 20 prints as 0:20.
std::string Duration(double seconds) {
    const auto s = static_cast<long>(seconds + 0.5);
    char text[32];
    if (s >= 3600) std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

// Prints each file's output whole when the file is done, and on a terminal keeps one progress line
// at the bottom of standard error: files done of the total, files per second, time left.
class Console {
public:
    Console(std::string command, size_t total, bool showProgress)
        : command_(std::move(command)), total_(total), progress_(showProgress) {
        // Draws without the mutex, as no other thread can know the object during construction.
        if (progress_) Draw();
    }

    void FileDone(const std::string& out, const std::string& err) {
        // Held over both streams and the counters, so the outputs of two files can't mix and the
        // progress line isn't drawn between them.
        const std::lock_guard lock(mutex_);
        ++done_;
        if (!out.empty() || !err.empty()) {
            Erase();
            std::cout << out << std::flush;
            std::cerr << err << std::flush;
        }
        const auto now = Clock::now();
        // Redraws at most every 100 ms, except when output has just erased the line or the last
        // file is done.
        if (progress_ && (!shown_ || done_ == total_ || now - drawn_ >= std::chrono::milliseconds(100))) Draw();
    }

    // Takes the progress line away for what follows.
    void Finish() {
        const std::lock_guard lock(mutex_);
        Erase();
    }

    double Seconds() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

private:
    using Clock = std::chrono::steady_clock;

    // Erase and Draw expect the caller to hold the mutex; locking it again in here would deadlock,
    // as std::mutex isn't recursive.
    void Erase() {
        if (!shown_) return;
        std::fputs("\r\033[K", stderr);
        shown_ = false;
    }

    void Draw() {
        const double seconds = Seconds();
        std::string line = "\r" + command_ + ": " + std::to_string(done_) + " of " + std::to_string(total_) + " files";
        // Without a finished file there is no rate to divide by. With 30 of 90 files done in 10
        // seconds the rate is 3.0 files/s and the time left 0:20.
        if (done_ > 0 && seconds > 0) {
            const double rate = static_cast<double>(done_) / seconds;
            char text[64];
            std::snprintf(text, sizeof text, ", %.1f files/s, ", rate);
            line += text + Duration(static_cast<double>(total_ - done_) / rate) + " left";
        }
        // Clears the rest of the row, or a shorter line would leave the tail of a longer one
        // behind it.
        line += "\033[K";
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
        shown_ = true;
        drawn_ = Clock::now();
    }

    const std::string command_;
    const size_t total_;
    const bool progress_;
    std::mutex mutex_;
    size_t done_ = 0;
    bool shown_ = false;
    // Must stay declared before drawn_, which is initialized from it.
    const Clock::time_point start_ = Clock::now();
    Clock::time_point drawn_ = start_;
};

// One file: a file that exists but is not a regular file (a FIFO, a device, a socket) would make a
// read wait forever or a write land on a disk, so it fails before any work; so does the work's
// running out of memory.
// The file is pinned for the work (FilePin.h): every later step reads and writes the file opened
// here. A file found by a walk is opened without following a symbolic link and must be the file
// the walk saw.
FileReport RunOne(const std::string& file, FileOutput& output, const FileWork& work, const FileList& list) {
    struct stat st {};
    const auto walked = list.walked.find(file);
    // Tested before the open, since opening a FIFO for reading can itself wait for a writer.
    if (walked == list.walked.end() && ::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        output.err << "tagwell: " << file << ": not a regular file\n";
        return {Outcome::Failed, "not a regular file"};
    }
    // Declared outside the try block so that the pin lasts until the work has returned.
    TPinnedFile pin;
    std::optional<TFileIdentity> expected;
    if (walked != list.walked.end()) expected = TFileIdentity{walked->second.first, walked->second.second};
    const int error = pin.Open(file, !expected, expected);
    // A file named by the user that is missing or denied still goes to the work, which settles its
    // outcome. For a file found by a walk, any error ends it here.
    if (error != 0 && (expected || (error != ENOENT && error != EACCES))) {
        const std::string reason = error == ENODEV || error == EISDIR ? "not a regular file"
                                   : error == ELOOP || error == ESTALE
                                       ? "no longer the file found in the folder (replaced meanwhile); not touched"
                                       : std::string("cannot open: ") + std::strerror(error);
        output.err << "tagwell: " << file << ": " << reason << "\n";
        return {Outcome::Failed, reason};
    }
    try {
        // An exception leaving a worker thread would terminate the whole process, so it becomes
        // this file's failure and the batch goes on.
        return work(file, output);
    } catch (const std::exception& e) {
        output.err << "tagwell: " << file << ": " << e.what() << "\n";
        return {Outcome::Failed, e.what()};
    }
}

// The summary on standard error: the counts, the reasons of skipped files with their number,
// and every failed file with its reason.
void PrintSummary(const std::string& command, const std::vector<std::string>& files,
                  const std::vector<FileReport>& reports, size_t started, const FileList& list) {
    // Names that could not be turned into files count as failed from the start, and the total
    // printed below includes them too.
    size_t done = 0, skipped = 0, failed = list.problems.size(), interrupted = 0;
    std::map<std::string, size_t> skipReasons;
    // Only the first started reports are real. The others still hold the default outcome, Done,
    // and would be counted as finished.
    for (size_t i = 0; i < started; ++i) {
        switch (reports[i].outcome) {
            case Outcome::Done: ++done; break;
            case Outcome::Skipped: ++skipped, ++skipReasons[reports[i].reason]; break;
            case Outcome::Failed: ++failed; break;
            case Outcome::Interrupted: ++interrupted; break;
        }
    }
    // Collected first and written in one piece at the end.
    std::ostringstream text;
    text << command << ": " << files.size() + list.problems.size() << " files: " << done << " done, " << skipped
         << " skipped, " << failed << " failed";
    if (interrupted > 0) text << ", " << interrupted << " interrupted (left as they were)";
    if (started < files.size()) text << ", " << files.size() - started << " not started (interrupted)";
    text << "\n";
    for (const auto& [reason, count] : skipReasons) text << "  skipped " << count << ": " << reason << "\n";
    for (const SourceProblem& problem : list.problems) text << "  failed: " << problem.name << ": " << problem.reason << "\n";
    // Goes by index, so failures appear in list order, not in the order the threads finished.
    for (size_t i = 0; i < started; ++i)
        if (reports[i].outcome == Outcome::Failed || reports[i].outcome == Outcome::Interrupted)
            text << "  " << (reports[i].outcome == Outcome::Failed ? "failed" : "interrupted") << ": " << files[i] << ": "
                 << reports[i].reason << "\n";
    std::cerr << text.str() << std::flush;
}

}  // namespace

// Returns a reference to the live flag, so a caller may keep it and still see a later stop.
const std::atomic<bool>& StopRequested() { return stopRequested; }

bool ParseBatchArguments(const std::string& command, const Args& args, const std::vector<std::string>& flags,
                         const std::vector<std::string>& valueOptions, CommandLine& line, bool emptyValues,
                         bool namesRequired) {
    auto fail = [&](const std::string& message) {
        std::cerr << "tagwell " << command << ": " << message << "\n" << CommandHelp(command);
        return false;
    };
    FileSources& sources = line.batch.sources;
    bool options = true;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" is shorter than two characters and so counts as a name, as does everything
        // after "--".
        if (!options || arg.size() < 2 || arg[0] != '-') {
            sources.names.push_back(arg);
            continue;
        }
        // Takes the next argument whatever it looks like, even with a leading dash, and moves i
        // past it so the loop doesn't read it again.
        auto value = [&](std::string& into) {
            if (i + 1 >= args.size()) return false;
            into = args[++i];
            return true;
        };
        std::string jobs;
        if (arg == "--") {
            options = false;
        } else if (arg == "-r" || arg == "--recursive") {
            sources.recursive = true;
        } else if (arg == "-0" || arg == "--null") {
            sources.nulSeparated = true;
        } else if (arg == "--files-from") {
            std::string list;
            if (!value(list) || list.empty()) return fail("--files-from needs a FILE (- for standard input)");
            sources.listFile = list;
        } else if (arg == "-j" || arg == "--jobs" || arg.starts_with("--jobs=") || (arg.starts_with("-j") && !arg.starts_with("--"))) {
            if (arg == "-j" || arg == "--jobs") {
                if (!value(jobs)) return fail(arg + " needs a number of files to work on at once");
            } else {
                // Cuts off the prefix: "--jobs=8" loses seven characters and "-j8" two, both
                // leaving "8".
                jobs = arg.substr(arg.starts_with("--jobs=") ? 7 : 2);
            }
            // A repeated -j overwrites the earlier number.
            if (!ParseJobs(jobs, line.batch.jobs)) return fail("-j wants a number from 1 to 1024, not '" + jobs + "'");
        } else if (Contains(flags, arg)) {
            line.flags.insert(arg);
            line.ordered.emplace_back(arg, std::string());
        } else if (Contains(valueOptions, arg)) {
            std::string given;
            if (!value(given) || (given.empty() && !emptyValues)) return fail(arg + " needs a value");
            // When an option is repeated, this map keeps the last value while ordered keeps each
            // occurrence.
            line.values[arg] = given;
            line.ordered.emplace_back(arg, given);
        } else {
            return fail("unknown option " + arg);
        }
    }
    // Checked after the loop because -0 may stand before the --files-from it belongs to.
    if (sources.nulSeparated && !sources.listFile) return fail("-0 applies to the names of --files-from");
    if (namesRequired && sources.names.empty() && !sources.listFile) return fail("no file named");
    return true;
}

int RunBatch(const std::string& command, const BatchOptions& options, const FileWork& work) {
    const std::string title = "tagwell " + command;
    FileList list;
    std::string error;
    if (!CollectFiles(options.sources, list, error)) {
        std::cerr << title << ": " << error << "\n";
        return kExitUsage;
    }
    // These names don't stop the batch; they are reported now and make the exit status a failure
    // at the end.
    for (const SourceProblem& problem : list.problems) std::cerr << "tagwell: " << problem.name << ": " << problem.reason << "\n";
    const std::vector<std::string>& files = list.files;
    // Installed only after the files are collected, so during a long folder walk the signals keep
    // their earlier effect. The handlers stay until the function returns.
    const StopSignals signals;
    // A single file that came from -r or a list still runs as a batch, with progress line and
    // summary.
    const bool alone = files.size() == 1 && list.problems.empty() && !options.sources.recursive && !options.sources.listFile;
    // Sized before the threads start and not resized later, so each worker can write its own
    // element without a lock.
    std::vector<FileReport> reports(files.size());
    size_t started = 0;
    if (alone) {
        FileOutput output{std::cout, std::cerr, true, 0, 1};
        reports[0] = RunOne(files[0], output, work, list);
        started = 1;
    } else {
        Console console(title, files.size(), ::isatty(STDERR_FILENO) == 1);
        std::atomic<size_t> next{0};
        auto worker = [&] {
            // The stop is checked before an index is taken, so a file once taken is also run. The
            // started files therefore form an unbroken run from index 0.
            while (!stopRequested.load()) {
                // The atomic increment gives each index to one worker. Each worker that runs out
                // of files still raises the counter once past the end.
                const size_t i = next++;
                if (i >= files.size()) break;
                std::ostringstream out, err;
                FileOutput output{out, err, false, i, files.size()};
                reports[i] = RunOne(files[i], output, work, list);
                console.FileDone(out.str(), err.str());
            }
        };
        const unsigned jobs = options.jobs > 0 ? options.jobs : Processors();
        // No more threads than files; with no files at all the result is 0 and the call below
        // returns at once.
        const size_t threads = std::min<size_t>(jobs, files.size());
        std::vector<std::jthread> helpers;
        // Counts from 1 because the calling thread works too: four jobs mean three helpers.
        for (size_t t = 1; t < threads; ++t) helpers.emplace_back(worker);
        worker();
        // Must come before next and reports are read below, as running helpers would still change
        // them.
        helpers.clear();  // joins
        console.Finish();
        // Caps the overshoot: three workers finishing ten files leave the counter at 13, and
        // started becomes 10.
        started = std::min(next.load(), files.size());
        PrintSummary(title, files, reports, started, list);
    }
    // A stop outranks failures, and applies even if the last file was finished: SIGTERM, number
    // 15, gives 143.
    if (stopRequested.load()) return 128 + stopSignal.load();
    if (alone && reports[0].refusedValue) return kExitUsage;
    // Skipped files don't make the run a failure, but names that could not be collected do.
    const bool anyFailed = !list.problems.empty() || std::any_of(reports.begin(), reports.begin() + static_cast<long>(started),
                                                                 [](const FileReport& r) { return r.outcome == Outcome::Failed; });
    return anyFailed ? kExitFailed : kExitDone;
}

}  // namespace tagwell::cli
