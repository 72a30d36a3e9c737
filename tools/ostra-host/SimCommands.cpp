// The capture-server simulator inside the host program, for scripts that need a server:
//   sim [pallux-sim FLAGS...]   starts it, on free ports unless the flags give ports;
//                               "sim --replay FILE" serves a recorded take instead
//   sim stop                    stops it
// Once started, $SIM_ADDRESS, $SIM_COMMAND_PORT, $SIM_DATA_PORT and $SIM_MULTICAST name where it
// serves, for typing into the panel; after "sim stop" they name where it served.
#include <memory>

#include "tools/ostra-host/Commands.h"
#include "tools/ostra-host/Session.h"
#include "tools/pallux-sim/SimServer.h"

namespace ostra::hostapp {

namespace {

bool StopSim(Session& session, std::string* error) {
    if (session.Sim() == nullptr) {
        *error = "no simulator is running";
        return false;
    }
    // The variables still name where it served, where nothing answers now.
    session.SetSim(nullptr);
    return true;
}

bool Sim(Session& session, const Args& args, std::string* error) {
    if (args.size() == 1 && args[0] == "stop") {
        return StopSim(session, error);
    }
    if (session.Sim() != nullptr) {
        *error = "a simulator is already running (\"sim stop\" ends it)";
        return false;
    }
    ostra::sim::SimOptions options;
    options.commandPort = 0;
    options.dataPort = 0;
    options.quiet = true;
    switch (ostra::sim::ParseSimOptions(args, options, *error)) {
        case ostra::sim::ParseResult::Run:
            break;
        case ostra::sim::ParseResult::Help:
            *error = "the simulator's flags:\n" + ostra::sim::SimUsage();
            return false;
        case ostra::sim::ParseResult::Error:
            return false;
    }
    if (!ostra::sim::ValidateSimOptions(options, *error)) {
        return false;
    }
    auto sim = std::make_unique<ostra::sim::SimServer>(options);
    if (!sim->Start()) {
        *error = "the simulator did not start: " + sim->Error();
        return false;
    }
    Variables& vars = session.Vars();
    vars["SIM_ADDRESS"] = options.localAddress;
    vars["SIM_COMMAND_PORT"] = std::to_string(sim->CommandPort());
    vars["SIM_DATA_PORT"] = std::to_string(sim->DataPort());
    vars["SIM_MULTICAST"] = options.multicastAddress;
    JsonObject line;
    line.String("sim", sim->AppName());
    if (!options.replay.empty()) {
        line.String("replay", options.replay);
    }
    session.Print(line.String("address", options.localAddress)
                      .Int("command_port", sim->CommandPort())
                      .Int("data_port", sim->DataPort())
                      .String("multicast", options.multicastAddress)
                      .Bool("unicast", options.unicast));
    session.SetSim(std::move(sim));
    return true;
}

}  // namespace

void AddSimCommands(std::vector<Command>& table) {
    table.push_back({"sim", "[stop | pallux-sim flags...]", 0, -1, Sim});
}

}  // namespace ostra::hostapp
