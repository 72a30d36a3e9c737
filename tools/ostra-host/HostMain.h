// The program's command line:
//
//   ostra-host [--module PATH] SCRIPT...   runs scripts in order ("-" reads standard input)
//   ostra-host [--module PATH] demo [--out DIR] [--preview-ms MS] [--record-frames N]
//   ostra-host --help | --commands
//
// The module is loaded before anything else runs; without --module it is looked for beside
// the program, then in ../lib from it. Exit status: 0 done, 1 a script line or the demo
// failed, 2 a bad command line, a script that cannot be read, or a module that cannot be
// loaded.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace ostra::hostapp {

int HostMain(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
             std::ostream& err);

std::string Usage();

}  // namespace ostra::hostapp
