/*
 * Turns the words after the program's name into an ExportOptions, or into a request for help or
 * one line of error. The parser walks the words once: flags fill the options as they come, and the
 * other words are gathered as places, which must turn out to be the take and the output file. The
 * output format has no flag of its own; the ending of the output file's name decides it. Nothing
 * here opens a file, so a take that does not exist passes.
 */
#include "tools/pallux-take/ExportOptions.h"

#include <cctype>
#include <cstdlib>

namespace ostra::take {
namespace {

// The cast to unsigned char is needed because tolower is undefined for negative values, which a
// plain char above 127 may be.
std::string Lower(std::string s) {
    for (char& c : s) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

// The size test comes first, since s.size() - tail.size() would wrap round for a text shorter than
// the tail.
bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::string ExportUsage() {
    return "usage: pallux-take export TAKE OUT.bvh [--skeleton NAME] [--every N]\n"
           "       pallux-take export TAKE OUT.csv [--skeleton NAME] [--every N]\n"
           "\n"
           "Writes a take (.plxtake) as a BVH file (one skeleton: the hierarchy and offsets of\n"
           "its model definitions, in centimetres with y up as the server has it, and a motion\n"
           "line per stored frame) or as CSV (frame number, time, and each segment's and rigid\n"
           "body's position and rotation as the server sent them). Time runs from the first\n"
           "row at the stream's pace, measured from the take; when the server counts again,\n"
           "it goes on one row after the latest.\n"
           "\n"
           "  --skeleton NAME   the skeleton to write (needed when the take holds several);\n"
           "                    for CSV, only that skeleton's segments\n"
           "  --every N         every N-th stored frame (1: all)\n"
           "  --app halden|ostra  the server application, when the take's name is neither\n"
           "                    (it fixes the units)\n"
           "  --rotation-sense right-hand|left-hand  how the quaternions turn, when the\n"
           "                    stream cannot show it (by default it is measured)\n"
           "  --salvage         export a take cut short up to its last whole record\n"
           "\n"
           "Damaged takes are refused as pallux-sim --replay refuses them (exit status 2);\n"
           "the output file is written whole or not at all.\n";
}

// On Error the options may already hold the flags read so far, so they are of use only after Run.
// A flag given twice keeps its last value.
ParseResult ParseExportOptions(const std::vector<std::string>& args, ExportOptions& o,
                               std::string& error) {
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        // With no words at all the comma expression sets the error and then yields Error; only an
        // explicit --help or -h yields Help.
        return args.empty() ? (error = "no command (try --help)", ParseResult::Error)
                            : ParseResult::Help;
    }
    if (args[0] != "export") {
        error = "unknown command \"" + args[0] + "\" (the command is export)";
        return ParseResult::Error;
    }
    std::vector<std::string> places;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            return ParseResult::Help;
        }
        if (a == "--salvage") {
            o.salvage = true;
            continue;
        }
        const bool takesValue =
            a == "--skeleton" || a == "--every" || a == "--app" || a == "--rotation-sense";
        if (!takesValue) {
            // Only a double dash marks an unknown flag; a word such as "-" or "-a" counts as a
            // place. The size test guards a[1].
            if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
                error = "unknown flag " + a;
                return ParseResult::Error;
            }
            places.push_back(a);
            continue;
        }
        if (i + 1 >= args.size()) {
            error = a + " needs a value";
            return ParseResult::Error;
        }
        // Takes the next word whatever it looks like and steps over it: "--skeleton --every" asks
        // for a skeleton named "--every".
        const std::string v = args[++i];
        if (a == "--skeleton") {
            o.choice.skeleton = v;
        } else if (a == "--every") {
            char* end = nullptr;
            const long n = std::strtol(v.c_str(), &end, 10);
            // strtol stops at the first character it cannot use, so "12x" leaves end at the x and
            // is refused. A number too large for long comes back as the largest long and fails the
            // upper limit, which also keeps the cast to int in range. The lower limit matters to
            // the export, which divides by this number.
            if (v.empty() || *end != '\0' || n < 1 || n > 1000000) {
                error = "--every takes a whole number from 1, not \"" + v + "\"";
                return ParseResult::Error;
            }
            o.choice.every = static_cast<int>(n);
        } else if (a == "--app") {
            o.choice.app = AppFromName(v);
            if (o.choice.app == ServerApp::Unknown) {
                error = "--app takes halden or ostra, not \"" + v + "\"";
                return ParseResult::Error;
            }
        } else {
            if (v == "right-hand") {
                o.choice.sense = Sense::RightHand;
            } else if (v == "left-hand") {
                o.choice.sense = Sense::LeftHand;
            } else {
                error = "--rotation-sense takes right-hand or left-hand, not \"" + v + "\"";
                return ParseResult::Error;
            }
        }
    }
    // Places may stand before, between or after the flags; only their order counts, the take
    // first.
    if (places.size() != 2) {
        error = "export takes a take file and an output file (try --help)";
        return ParseResult::Error;
    }
    o.take = places[0];
    o.out = places[1];
    // The lower-case copy serves the comparison alone: "Walk.BVH" is a BVH file and keeps its name
    // as typed.
    const std::string out = Lower(o.out);
    if (EndsWith(out, ".bvh")) {
        o.format = ExportFormat::Bvh;
    } else if (EndsWith(out, ".csv")) {
        o.format = ExportFormat::Csv;
    } else {
        error = "the output file's name ends in .bvh or .csv: " + o.out;
        return ParseResult::Error;
    }
    return ParseResult::Run;
}

}  // namespace ostra::take
