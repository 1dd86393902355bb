// tagwell: inspect and edit the ID3 tags of audio files from the command line.
#include <cstdio>
#include <functional>
#include <map>
#include <string>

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
        {"waveform", {Waveform, "waveform [--store] [--png OUT.png] FILE\n"
                                "                            compute the waveform cache; store it in the tag, draw it"}},
    };
    return table;
}

int Usage(FILE* out) {
    std::fputs("usage: tagwell COMMAND [ARGS]\n\ncommands:\n", out);
    for (const auto& [name, command] : CommandTable()) std::fprintf(out, "  %s\n", command.usage);
    return out == stdout ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage(stderr);
    const std::string name = argv[1];
    if (name == "-h" || name == "--help" || name == "help") return Usage(stdout);
    const auto& table = CommandTable();
    const auto it = table.find(name);
    if (it == table.end()) {
        std::fprintf(stderr, "tagwell: unknown command '%s'\n", name.c_str());
        return Usage(stderr);
    }
    return it->second.run(tagwell::cli::Args(argv + 2, argv + argc));
}
