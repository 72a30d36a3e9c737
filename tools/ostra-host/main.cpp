// ostra-host: the stand-in 3D host. See HostMain.h.
#include <iostream>
#include <string>
#include <vector>

#include "tools/ostra-host/HostMain.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return ostra::hostapp::HostMain(args, std::cin, std::cout, std::cerr);
}
