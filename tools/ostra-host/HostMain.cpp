/*
 * Turns the command line into one run of the program: help, the command list, the demo, or scripts
 * in the order given. Parse fills a CommandLine and names the outcome; HostMain acts on it,
 * opening the scripts and settling the module before it makes a Session. That one Session serves
 * the whole run, so a later script meets the state an earlier one left. The exit code is 0 for
 * success, 1 when a script or the demo fails, and 2 when the arguments, a script file or the
 * module stop the run from starting.
 */
#include "tools/ostra-host/HostMain.h"

#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>

#include "platform/DynamicLibrary.h"
#include "tools/ostra-host/Commands.h"
#include "tools/ostra-host/Demo.h"
#include "tools/ostra-host/PanelIdNames.h"
#include "tools/ostra-host/Session.h"

namespace ostra::hostapp {

namespace {

// An empty module means that the default places are searched. After Parse returns Run, either demo
// is set or scripts has entries, not both.
struct CommandLine {
    std::string module;
    bool demo = false;
    DemoOptions demoOptions;
    std::vector<std::string> scripts;
};

enum class Parsed { Run, Help, Commands, Error };

// Reads from left to right and stops at the first help, list or error, so "--help" wins over a bad
// option after it but not over one before it.
Parsed Parse(const std::vector<std::string>& args, CommandLine* cl, std::string* error) {
    size_t i = 0;
    // Advances the shared index i, so the loop skips the word taken as a value. That word is not
    // examined: one that begins with "-" is accepted too.
    auto value = [&](const std::string& flag, std::string* v) {
        if (i + 1 >= args.size()) {
            *error = flag + " needs a value";
            return false;
        }
        *v = args[++i];
        return true;
    };
    // The flag doubles as the name in ParseInt's messages, and the range is checked before the
    // value is narrowed to int.
    auto number = [&](const std::string& flag, long long minimum, long long maximum, int* v) {
        std::string text;
        long long n = 0;
        if (!value(flag, &text) || !ParseInt(text, flag.c_str(), minimum, maximum, &n, error)) {
            return false;
        }
        *v = static_cast<int>(n);
        return true;
    };
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            return Parsed::Help;
        }
        if (a == "--commands") {
            return Parsed::Commands;
        }
        if (a == "--module") {
            if (!value(a, &cl->module)) {
                return Parsed::Error;
            }
        } else if (cl->demo && a == "--out") {
            // The demo's options count just after the word "demo"; before it, "--out" ends as an
            // unknown option.
            if (!value(a, &cl->demoOptions.outDir)) {
                return Parsed::Error;
            }
        } else if (cl->demo && a == "--preview-ms") {
            if (!number(a, 0, 600000, &cl->demoOptions.previewMs)) {
                return Parsed::Error;
            }
        } else if (cl->demo && a == "--record-frames") {
            // The upper limit also keeps the demo's wait within an int: 1000000 * 10 + 15000 is
            // 10015000 ms.
            if (!number(a, 1, 1000000, &cl->demoOptions.recordFrames)) {
                return Parsed::Error;
            }
        } else if (cl->demo && a == "--pictures") {
            if (!number(a, 0, 100, &cl->demoOptions.pictures)) {
                return Parsed::Error;
            }
        } else if (a == "demo" && cl->scripts.empty() && !cl->demo) {
            // Selects the demo as the first word that is not an option. After a script name,
            // "demo" is taken as another script; a second "demo" is refused as a script.
            cl->demo = true;
        } else if (a.size() > 1 && a[0] == '-' && a != "-") {
            *error = "unknown option " + a;
            return Parsed::Error;
        } else if (cl->demo) {
            *error = "the demo takes no scripts (\"" + a + "\")";
            return Parsed::Error;
        } else {
            // A lone "-" ends up here as well, because the option test asks for more than one
            // character.
            cl->scripts.push_back(a);
        }
    }
    if (!cl->demo && cl->scripts.empty()) {
        *error = "give a script to run, \"-\" for standard input, or \"demo\"";
        return Parsed::Error;
    }
    return Parsed::Run;
}

std::string CommandList() {
    std::string out = "Script commands:\n";
    for (const Command& c : AllCommands()) {
        // The test on usage leaves out the separating blank for a command without arguments, such
        // as "messages".
        out += std::string("  ") + c.name + (c.usage[0] ? " " : "") + c.usage + "\n";
    }
    // The key to the ID of type, click, choose, spin, show and wait.
    out += "\nPanel controls (plugin/PanelResource.h), by name or by number as ID:\n";
    for (const PanelIdName& p : PanelIdNames()) {
        // Panel names with another prefix are left out of the list.
        if (std::strncmp(p.name, "IDC_", 4) == 0)
            out += std::string("  ") + p.name + " " + std::to_string(p.id) + "\n";
    }
    return out;
}

}  // namespace

std::string Usage() {
    return "usage: ostra-host [--module PATH] SCRIPT...\n"
           "       ostra-host [--module PATH] demo [--out DIR] [--preview-ms MS]"
           " [--record-frames N] [--pictures N]\n"
           "\n"
           "Loads the motion-capture plug-in module as the 3D host does and runs scripts\n"
           "against it: one command a line, # for comments, words split as a shell splits\n"
           "them. Results go to standard output, one JSON object a line; message boxes and\n"
           "the key pass's progress go to standard error. A SCRIPT of \"-\" is standard input.\n"
           "\n"
           "The demo starts a simulated capture server, connects, attaches a Biped and a\n"
           "node, previews, records, sets the keys and writes pictures to DIR (demo-out).\n"
           "\n"
           "--module PATH   the module to load (default: beside the program, then ../lib)\n"
           "--commands      lists the script commands and the panel's control ids\n";
}

// The streams come in as parameters, so a caller can supply the script text and collect the output
// without the real console.
int HostMain(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
             std::ostream& err) {
    CommandLine cl;
    std::string error;
    switch (Parse(args, &cl, &error)) {
        case Parsed::Help:
            out << Usage();
            return 0;
        case Parsed::Commands:
            out << CommandList();
            return 0;
        case Parsed::Error:
            err << "ostra-host: " << error << "\n" << Usage();
            return 2;
        case Parsed::Run:
            break;
    }

    // Every script must be there before anything runs.
    std::vector<std::unique_ptr<std::ifstream>> files;
    for (const std::string& s : cl.scripts) {
        if (s == "-") {
            // Adds a null pointer as a placeholder, so that files[i] still belongs to
            // cl.scripts[i].
            files.emplace_back();
            continue;
        }
        files.emplace_back(new std::ifstream(s));
        if (!*files.back()) {
            err << "ostra-host: cannot read the script " << s << "\n";
            return 2;
        }
    }

    std::string module = cl.module;
    if (module.empty()) {
        std::string looked;
        // `looked` receives the places searched, for the message below.
        module = DefaultModulePath(ostra::ProgramPath(), &looked);
        if (module.empty()) {
            err << "ostra-host: no module found (looked for " << looked
                << "); name one with --module\n";
            return 2;
        }
    }
    Session session(out, err);
    if (!session.LoadModule(module, &error)) {
        err << "ostra-host: " << error << "\n";
        return 2;
    }

    if (cl.demo) {
        return RunDemo(session, cl.demoOptions) ? 0 : 1;
    }
    // The first script that fails ends the run, and the ones after it are not started.
    for (size_t i = 0; i < cl.scripts.size(); ++i) {
        const bool fromStdin = cl.scripts[i] == "-";
        // files[i] is null for "-", so the choice must be made before the pointer is dereferenced.
        // A second "-" goes on reading the same stream where the first stopped.
        std::istream& script = fromStdin ? in : *files[i];
        if (!session.RunScript(script, fromStdin ? "<stdin>" : cl.scripts[i])) {
            return 1;
        }
    }
    return 0;
}

}  // namespace ostra::hostapp
