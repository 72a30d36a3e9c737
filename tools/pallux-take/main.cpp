// pallux-take: takes (.plxtake) written out for other programs. See --help.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/pallux-take/ExportOptions.h"
#include "tools/pallux-take/TakeFile.h"

// Exit status is 0 when the export was written or help was asked for, 2 for bad options or a take
// that is refused, and 1 when the export was acceptable but the output could not be written.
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
    bool refused = false;  // the take, not the file: exit status 2
    const bool written = WriteWhole(
        options.out,
        [&](const TextSink& out) {
            const bool made = options.format == ExportFormat::Bvh
                                  ? ExportBvh(motion, options.choice, out, error)
                                  : ExportCsv(motion, options.choice, out, error);
            // The exporter refused the take, so the message gets the take's path, and the flag
            // lets the code after WriteWhole tell this from a failed write.
            if (!made) {
                refused = true;
                error = options.take + ": " + error;
            }
            return made;
        },
        error);
    if (!written) {
        std::fprintf(stderr, "pallux-take: %s\n", error.c_str());
        return refused ? 2 : 1;
    }
    // Frames that did not decode are left out of the export; that earns a warning but still counts
    // as success.
    if (motion.undecodable > 0) {
        std::fprintf(stderr, "pallux-take: %lld frame datagrams of the take could not be read\n",
                     static_cast<long long>(motion.undecodable));
    }
    return 0;
}
