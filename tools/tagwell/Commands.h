// SPDX-License-Identifier: LGPL-2.1-or-later
// The commands of the tagwell tool. Each takes its arguments (after the command name) and
// returns the process exit status.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tagwell::cli {

using Args = std::vector<std::string>;

int Info(const Args& args);
int ExtractPictures(const Args& args);
int Set(const Args& args);
int Remove(const Args& args);
int Convert(const Args& args);
int Copy(const Args& args);
int ExportCsv(const Args& args);
int Rename(const Args& args);
int Dump(const Args& args);
int CompressFrame(const Args& args);
int DecompressFrame(const Args& args);
int UnsyncFrame(const Args& args);
int DeunsyncFrame(const Args& args);
int Crc(const Args& args);

// A payload as hex lines: seven-digit decimal offset, sixteen bytes, their characters.
std::vector<std::string> HexDumpLines(const std::vector<uint8_t>& bytes);
int Subsongs(const Args& args);
int Waveform(const Args& args);

// The usage of a command, as `tagwell COMMAND --help` prints it.
std::string CommandHelp(const std::string& command);
// The text of the set command's options, one a line in two columns.
std::string SetOptionsHelp();

// Pulls a flag such as "--json" out of args; true when it was there.
bool TakeFlag(Args& args, const std::string& flag);

}  // namespace tagwell::cli
