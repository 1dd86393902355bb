// tagwell: inspect and edit the ID3 tags of audio files from the command line.
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>

#include "Commands.h"

namespace {

struct Command {
    std::function<int(const tagwell::cli::Args&)> run;
    const char* usage;
};

const std::map<std::string, Command>& CommandTable() {
    using namespace tagwell::cli;
    static const std::map<std::string, Command> table{
        {"info", {Info, "info [--json] FILE...      show the tags of each file"}},
        {"extract-pictures", {ExtractPictures, "extract-pictures FILE DIR  write every attached picture into DIR"}},
        {"set", {Set, "set FILE [--v24] --text ID=VALUE...  set text frames (a new tag is ID3v2.3 unless --v24)"}},
        {"remove", {Remove, "remove [--v1|--all] FILE   remove the ID3v2 tag, the ID3v1 tag, or both"}},
        {"dump", {Dump, "dump [--json] FILE FRAME   hex listing of a frame (identifier or index)"}},
        {"compress", {CompressFrame, "compress FILE FRAME        compress a frame with zlib and save"}},
        {"decompress", {DecompressFrame, "decompress FILE FRAME      decompress a frame and save"}},
        {"unsync", {UnsyncFrame, "unsync FILE FRAME          apply unsynchronisation (ID3v2.3: whole tag) and save"}},
        {"deunsync", {DeunsyncFrame, "deunsync FILE FRAME        remove unsynchronisation (ID3v2.3: whole tag) and save"}},
        {"crc", {Crc, "crc [--json] FILE...       CRC-32 of the ID3v2 frames"}},
        {"subsongs", {Subsongs, "subsongs [--json] [--cue] [--store] FILE\n"
                                "                             show the subsong list (frames, mix-tag or cue sheet);\n"
                                "                             --cue writes it as the cue sheet beside FILE,\n"
                                "                             --store writes it into the subsong frames of the tag"}},
        {"waveform", {Waveform, "waveform [--store] [--png OUT.png] FILE\n"
                                "                            compute the waveform cache; store it in the tag, draw it"}},
    };
    return table;
}

// A FIFO, a device or a socket named on the command line would make a read wait forever or a
// write land on a disk's first bytes: every such argument is refused before any work starts
// (the tag library refuses them again when it opens a file).
bool OnlyRegularFilesOrFolders(const tagwell::cli::Args& args) {
    for (const std::string& arg : args) {
        struct stat st {};
        if (::stat(arg.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
            std::fprintf(stderr, "tagwell: %s: not a regular file\n", arg.c_str());
            return false;
        }
    }
    return true;
}

int Usage(FILE* out) {
    std::fputs("usage: tagwell COMMAND [ARGS]\n       tagwell --version\n\ncommands:\n", out);
    for (const auto& [name, command] : CommandTable()) std::fprintf(out, "  %s\n", command.usage);
    return out == stdout ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage(stderr);
    const std::string name = argv[1];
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
    const tagwell::cli::Args args(argv + 2, argv + argc);
    if (!OnlyRegularFilesOrFolders(args)) return 1;
    return it->second.run(args);
}
