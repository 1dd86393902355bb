// SPDX-License-Identifier: LGPL-2.1-or-later
// tagwell export-csv: the common fields of each file's ID3v2 tag as a CSV table for spreadsheets
// (a header, then one row a file), which `tagwell set --from-csv` reads back.
#include <iostream>

#include "Batch.h"
#include "Commands.h"
#include "Import.h"

namespace tagwell::cli {

int ExportCsv(const Args& args) {
    CommandLine line;
    if (!ParseBatchArguments("export-csv", args, {}, {}, line)) return kExitUsage;
    std::string header = "file";
    for (const CsvColumn& column : CsvColumns()) header += std::string(",") + column.name;
    std::cout << header << "\r\n" << std::flush;
    return RunBatch("export-csv", line.batch, [](const std::string& file, FileOutput& output) {
        TID3v2Tag tag;
        const int32_t loaded = tag.LoadFromFile(FileNameToUnicode(file));
        if (loaded == TAGWELL_ERROR_OPENING_FILE || loaded == TAGWELL_ERROR_NOT_SUPPORTED_VERSION) {
            output.err << "tagwell: " << file << ": cannot read the ID3v2 tag\n";
            return FileReport{Outcome::Failed, "cannot read the ID3v2 tag"};
        }
        std::string row = CsvField(file);
        for (const CsvColumn& column : CsvColumns()) row += "," + (loaded == TAGWELL_SUCCESS ? CsvField(CsvCell(tag, column)) : "");
        output.out << row << "\r\n";
        return FileReport{};
    });
}

}  // namespace tagwell::cli
