// pallux-take: takes (.plxtake) written out for other programs. See --help.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/pallux-take/ExportOptions.h"
#include "tools/pallux-take/TakeFile.h"

int main(int argc, char** argv) {
    using namespace ostra::take;
    const std::vector<std::string> args(argv + 1, argv + argc);
    ExportOptions options;
    std::string error;
    switch (ParseExportOptions(args, options, error)) {
        case ParseResult::Help:
            std::fputs(ExportUsage().c_str(), stdout);
            return 0;
        case ParseResult::Error:
            std::fprintf(stderr, "pallux-take: %s\n", error.c_str());
            return 2;
        case ParseResult::Run:
            break;
    }
    TakeMotion motion;
    if (!LoadTakeMotion(options.take, options.salvage, motion, error)) {
        std::fprintf(stderr, "pallux-take: %s\n", error.c_str());
        return 2;
    }
    std::string text;
    const bool made = options.format == ExportFormat::Bvh
                          ? ExportBvh(motion, options.choice, text, error)
                          : ExportCsv(motion, options.choice, text, error);
    if (!made) {
        std::fprintf(stderr, "pallux-take: %s: %s\n", options.take.c_str(), error.c_str());
        return 2;
    }
    if (!WriteWhole(options.out, text, error)) {
        std::fprintf(stderr, "pallux-take: %s\n", error.c_str());
        return 1;
    }
    if (motion.undecodable > 0) {
        std::fprintf(stderr, "pallux-take: %lld frame datagrams of the take could not be read\n",
                     static_cast<long long>(motion.undecodable));
    }
    return 0;
}
