// The commands of the tagwell tool. Each takes its arguments (after the command name) and
// returns the process exit status.
#pragma once

#include <string>
#include <vector>

namespace tagwell::cli {

using Args = std::vector<std::string>;

int Info(const Args& args);
int Waveform(const Args& args);

// Pulls a flag such as "--json" out of args; true when it was there.
bool TakeFlag(Args& args, const std::string& flag);

}  // namespace tagwell::cli
