// SPDX-License-Identifier: LGPL-2.1-or-later
// tagwell: inspect and edit the ID3 tags of audio files from the command line.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>

#include "Commands.h"

namespace {

using tagwell::cli::Args;

// One row of the command table. The rows are filled by position, so a change in the order of the
// members has to be made in each row too.
struct Command {
    // Receives the arguments after the command's name; its result becomes the exit status of the
    // process.
    std::function<int(const Args&)> run;
    // Begins with the command's own name, because Usage and CommandHelp print this text without
    // the table's key.
    const char* usage;    // the command's arguments
    // Written in lower case and without a full stop: Usage prints it as it is, while CommandHelp
    // capitalises the first letter and adds the stop.
    const char* summary;  // what it does, in a few words
    // Either empty or ended by a newline, since CommandHelp puts the batch options straight after
    // it. The text of "set" is not taken from here but from SetOptionsHelp.
    std::string details;   // what `tagwell COMMAND --help` adds below the synopsis
    // Also decides who checks the arguments: main runs OnlyRegularFilesOrFolders only for commands
    // where this is false.
    bool batch = false;    // takes many files, folders and lists (the batch options)
};

// Shared by the general usage text and the help of each batch command, so a change here shows in
// both.
constexpr const char* kBatchOptions =
    "  -r, --recursive      walk the folders named for the audio files in them (by extension:\n"
    "                       mp3 mp2 mp1 mpa wav aif aiff aifc flac ogg oga mod mo3 it xm s3m mtm umx);\n"
    "                       symbolic links are not followed; each file is taken once\n"
    "  --files-from LIST    also take the names in the file LIST, one a line (- reads standard input)\n"
    "  -0, --null           the names in LIST end with NUL (as find -print0 writes them)\n"
    "  -j, --jobs N         work on N files at once (default: one per processor)\n"
    "  --                   the arguments after it are names, also those that start with -\n"
    "Options and names may come in any order.\n"
    "Output of each file stays whole; on a terminal, standard error shows a progress line, and a\n"
    "summary (done, skipped, failed with their reasons) ends a run over more than one file.\n";

// Printed by Usage only, after the batch options. Status 2 is also what Usage itself returns when
// it prints to standard error.
constexpr const char* kExitStatus =
    "Exit status:\n"
    "  0    every file done (or skipped, having nothing to do)\n"
    "  1    at least one file failed (the others were still done); the reasons are on standard error\n"
    "  2    bad arguments: nothing done\n"
    "  130  interrupted by Ctrl-C (128 + the signal: 143 for SIGTERM, 129 for SIGHUP); no new file\n"
    "       was started, files being written were saved whole or left untouched\n";

// Built on the first call and kept until the process ends, so references and iterators into it
// stay valid for all callers. The map is ordered by key, which makes Usage list the commands
// alphabetically, whatever the order of the rows below.
const std::map<std::string, Command>& CommandTable() {
    using namespace tagwell::cli;
    // The key is the word typed after "tagwell", and it has to match the first word of the row's
    // usage text. Rows that leave out the last value, such as "crc" and "dump", get batch = false
    // and so neither the batch options in their help nor the batch treatment of their arguments.
    static const std::map<std::string, Command> table{
        {"info",
         {Info, "info [--json] [-r] FILE|FOLDER...", "show the tags of each file",
          "Shows the ID3v2 tag (version, flags, size, every frame with its index, size, flags and\n"
          "fields as in the file) and the ID3v1 tag. Control characters of the text are shown escaped.\n"
          "  --json               one JSON object per file, one a line (schema: docs/tagwell-json.md,\n"
          "                       \"schema_version\" 1)\n",
          true}},
        {"extract-pictures",
         {ExtractPictures, "extract-pictures FILE DIR", "write every attached picture into DIR",
          "Writes every attached picture as DIR/picture-N.EXT (N from 1, EXT from the MIME type).\n"}},
        {"set",
         {Set, "set [--force] OPTION... [-r] FILE|FOLDER...", "edit frames (a new tag is ID3v2.3 unless --v24)", "", true}},
        {"remove",
         {Remove, "remove [--v1|--all] [-r] FILE|FOLDER...", "remove the ID3v2 tag, the ID3v1 tag, or both",
          "  --v1                 remove the ID3v1 tag instead of the ID3v2 tag\n"
          "  --all                remove both\n",
          true}},
        {"convert",
         {Convert, "convert --to 2.3|2.4 [-r] FILE|FOLDER...", "convert the ID3v2 tag to ID3v2.3 or ID3v2.4",
          "Maps the frames that differ: TYER, TDAT and TIME <-> TDRC, TORY <-> TDOR, IPLS <-> TIPL.\n"
          "To 2.3: UTF-8 text becomes Latin-1 or UTF-16, several values are joined with \"/\", frames 2.3\n"
          "does not have are dropped. To 2.4: TRDA, TSIZ, EQUA and RVAD are dropped. Each file's\n"
          "output names what was dropped; a file without a tag or of the version asked is skipped.\n"
          "  --to 2.3|2.4         the version to convert to\n"
          "  --preserve-times     keep each file's modification and access times\n",
          true}},
        {"export-csv",
         {ExportCsv, "export-csv [-r] FILE|FOLDER...", "the common fields of each tag as a CSV table",
          "Prints a header (file,title,artist,album,album_artist,year,track,disc,genre,comment) and one\n"
          "row a file; several values of a field stand on lines of their own within the cell. Edit it in\n"
          "a spreadsheet and give it back with tagwell set --from-csv.\n",
          true}},
        {"rename",
         {Rename, "rename --to TEMPLATE [--dry-run] [-r] FILE|FOLDER...", "rename each file after its tag",
          "TEMPLATE names the fields {title} {artist} {album} {album_artist} {year} {track} {disc} {genre},\n"
          "{track:02} pads with zeros: '{artist}/{album}/{track:02} {title}.mp3'. The name is relative to\n"
          "the file's folder (or absolute); folders are made as needed. Characters unsafe in names\n"
          "(/ \\ : * ? \" < > | and control characters) become _, a missing field \"Unknown\".\n"
          "An existing file is never overwritten: that file fails and keeps its name.\n"
          "  --to TEMPLATE        the new name\n"
          "  --dry-run            show every rename, do none\n",
          true}},
        {"copy",
         {Copy, "copy [--only ID,...] [--force] SOURCE [-r] TARGET|FOLDER...", "copy the ID3v2 tag of SOURCE to the targets",
          "Copies every frame of SOURCE's ID3v2 tag, pictures included, in place of the target's frames;\n"
          "a target with a tag of the other version gets the frames converted to it.\n"
          "  --only ID,...        copy only the frames of these identifiers (the target's frames of\n"
          "                       these identifiers are replaced, its others kept)\n"
          "  --preserve-times     keep each target's modification and access times\n"
          "  --force              also give a tag to a target that is neither MPEG audio nor tagged\n",
          true}},
        {"dump",
         {Dump, "dump [--json] FILE FRAME", "hex listing of a frame (identifier or index)",
          "FRAME is an identifier (its first frame) or an index as info shows it (#N).\n"
          "  --json               the frame's bytes, its size and flags as in the file\n"}},
        {"compress", {CompressFrame, "compress FILE FRAME", "compress a frame with zlib and save", ""}},
        {"decompress", {DecompressFrame, "decompress FILE FRAME", "decompress a frame and save", ""}},
        {"unsync",
         {UnsyncFrame, "unsync FILE FRAME", "apply unsynchronisation (ID3v2.3: the whole tag) and save", ""}},
        {"deunsync",
         {DeunsyncFrame, "deunsync FILE FRAME", "remove unsynchronisation (ID3v2.3: the whole tag) and save", ""}},
        {"crc",
         {Crc, "crc [--json] FILE...", "CRC-32 of the ID3v2 frames",
          "  --json               one JSON object per file\n"}},
        {"subsongs",
         {Subsongs, "subsongs [--json] [--cue] [--store] [-r] FILE|FOLDER...",
          "show the subsong list (frames, mix-tag or cue sheet)",
          "The list comes from the subsong frames of the tag, a mix-tag, or the cue sheet beside the file.\n"
          "  --json               one JSON object per file, one a line\n"
          "  --cue                also write the list as the cue sheet beside the file\n"
          "  --store              also write the list into the subsong frames of the tag\n"
          "                       (a file without subsongs is skipped)\n",
          true}},
        {"waveform",
         {Waveform, "waveform [--store [--force]] [--png OUT.png] [-r] FILE|FOLDER...",
          "compute the waveform cache; store it in the tag, draw it",
          "Decodes each file (on the no-sound device) and prints the cache's size, time, mean and peak.\n"
          "  --store              also write it into the tag as an \"SESC\" frame; a file whose stored\n"
          "                       waveform is current (same layout, as many points as its audio gives)\n"
          "                       is skipped without decoding\n"
          "  --force              with --store: compute and store also when the stored one is current\n"
          "  --png OUT.png        also draw it, 1200 x 257 pixels (one FILE only)\n",
          true}},
    };
    return table;
}

// A FIFO, a device or a socket named on the command line would make a read wait forever or a
// write land on a disk's first bytes: every such argument is refused before any work starts
// (the tag library refuses them again when it opens a file). The batch commands check each file
// of their own, so that one such name fails alone and a list can come from a pipe.
bool OnlyRegularFilesOrFolders(const Args& args) {
    // Options and frame identifiers pass through here as well, as nothing tells them apart from
    // file names at this point.
    for (const std::string& arg : args) {
        struct stat st {};
        // An argument that names nothing makes stat fail and is let through: that covers options
        // such as --json, and leaves a missing file to the command itself. stat follows symbolic
        // links, so a link to a FIFO is refused like the FIFO.
        if (::stat(arg.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
            std::fprintf(stderr, "tagwell: %s: not a regular file\n", arg.c_str());
            return false;
        }
    }
    return true;
}

// Prints the general help and returns the exit status that goes with it, so that main can return
// the call directly. The stream stands for the reason: standard output when help was asked for,
// standard error after a wrong call.
int Usage(FILE* out) {
    std::fputs("usage: tagwell COMMAND [ARGS]\n"
               "       tagwell COMMAND --help\n"
               "       tagwell --version\n\n"
               "Shows and edits the ID3 tags of audio files, computes and stores their waveforms.\n\n"
               "Commands:\n",
               out);
    for (const auto& [name, command] : CommandTable()) {
        // Usage texts of up to 30 characters share a line with their summary; longer ones get a
        // line of their own, with the summary below, padded to the same column. "dump [--json]
        // FILE FRAME" has 24 characters and stays on one line, "info [--json] [-r] FILE|FOLDER..."
        // has 33 and takes two.
        if (std::string(command.usage).size() > 30) std::fprintf(out, "  %s\n  %-30s  %s\n", command.usage, "", command.summary);
        else std::fprintf(out, "  %-30s  %s\n", command.usage, command.summary);
    }
    // The command names in this heading are written by hand and have to follow the rows of the
    // table whose batch flag is true.
    std::fprintf(out, "\nFiles and folders (info, set, remove, convert, copy, export-csv, rename, waveform, subsongs):\n%s\n%s", kBatchOptions, kExitStatus);
    // Help that was asked for is a success (0); any other stream means bad arguments (2).
    return out == stdout ? 0 : 2;
}

// Looks for a help option at any position up to the first "--". So "tagwell info song.mp3 -h"
// shows the help, while in "tagwell info -- -h" the last argument is a file name. Without a "--"
// the search covers all arguments.
bool AsksForHelp(const Args& args) {
    const auto end = std::find(args.begin(), args.end(), "--");
    return std::any_of(args.begin(), end, [](const std::string& a) { return a == "--help" || a == "-h"; });
}

}  // namespace

namespace tagwell::cli {

// Builds the help of one command, for main on --help and for commands that print it after a
// message about bad arguments, as Waveform does. The text is returned rather than printed, because
// the first goes to standard output and the second to standard error.
std::string CommandHelp(const std::string& name) {
    const auto it = CommandTable().find(name);
    // An unknown name gives an empty text; main has already found the name in the table when it
    // calls this.
    if (it == CommandTable().end()) return {};
    const Command& command = it->second;
    std::string summary = command.summary;
    // toupper is defined only for values of unsigned char and EOF, hence the cast before the call.
    // "show the tags of each file" becomes "Show the tags of each file", on a copy, so the table
    // keeps its lower case for Usage.
    summary[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(summary[0])));
    std::string text = std::string("usage: tagwell ") + command.usage + "\n" + summary + ".\n";
    text += name == "set" ? SetOptionsHelp() : command.details;
    // The heading follows the details with no line break added, which is why those end with a
    // newline of their own.
    if (command.batch) text += std::string("Files and folders:\n") + kBatchOptions;
    return text;
}

}  // namespace tagwell::cli

// Answers the general options itself, then looks up the command and hands it the remaining
// arguments. The checks run in a fixed order: general help and version, unknown command, help of
// the command, kind of files, and only then the command.
int main(int argc, char** argv) {
    // Without a command there is no argv[1] to read below.
    if (argc < 2) return Usage(stderr);
    const std::string name = argv[1];
    // These words are compared before the table is searched, so a command of the same name could
    // not be reached.
    if (name == "-h" || name == "--help" || name == "help") return Usage(stdout);
    if (name == "--version" || name == "-V") {
        std::printf("tagwell %s\n", TAGWELL_TOOL_VERSION);
        return 0;
    }
    const auto& table = CommandTable();
    const auto it = table.find(name);
    if (it == table.end()) {
        std::fprintf(stderr, "tagwell: unknown command '%s'\n", name.c_str());
        return Usage(stderr);
    }
    // argc is at least 2 here, so the range is valid; for a command given without arguments it is
    // empty.
    const Args args(argv + 2, argv + argc);
    // Comes before the check of the files and before the command runs, so asking for help touches
    // no file, even when other arguments name some.
    if (AsksForHelp(args)) {
        std::fputs(tagwell::cli::CommandHelp(name).c_str(), stdout);
        return 0;
    }
    // One unsuitable argument ends the run with status 1 before a command such as "dump" or
    // "compress" has started. For batch commands this test is skipped, so "--files-from" can name
    // a pipe.
    if (!it->second.batch && !OnlyRegularFilesOrFolders(args)) return 1;
    return it->second.run(args);
}
