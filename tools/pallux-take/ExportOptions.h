// The command line of pallux-take.
#pragma once

#include <string>
#include <vector>

#include "tools/pallux-take/TakeExport.h"

namespace ostra::take {

enum class ExportFormat { Bvh, Csv };

struct ExportOptions {
    std::string take;
    std::string out;
    ExportFormat format = ExportFormat::Bvh;
    bool salvage = false;  // a take cut short: its whole records
    ExportChoice choice;
};

enum class ParseResult { Run, Help, Error };

// args are argv[1..]: "export TAKE OUT.bvh|OUT.csv [flags]".
ParseResult ParseExportOptions(const std::vector<std::string>& args, ExportOptions& options,
                               std::string& error);

std::string ExportUsage();

}  // namespace ostra::take
