// The script commands: a table of names, each with its usage and the function that carries
// it out. Each group of commands lives in its own file and adds itself to the table.
#pragma once

#include <string>
#include <vector>

namespace ostra::hostapp {

class Session;

using Args = std::vector<std::string>;  // the words after the command's name

struct Command {
    const char* name;
    const char* usage;  // the arguments, as a line of help shows them
    int minArgs;
    int maxArgs;  // -1: no limit
    bool (*run)(Session& session, const Args& args, std::string* error);
};

// The command by that name, or null.
const Command* FindCommand(const std::string& name);
const std::vector<Command>& AllCommands();

void AddSceneCommands(std::vector<Command>& table);
void AddUtilityCommands(std::vector<Command>& table);
void AddControlCommands(std::vector<Command>& table);
void AddTimeCommands(std::vector<Command>& table);
void AddResultCommands(std::vector<Command>& table);
void AddSimCommands(std::vector<Command>& table);

// ---- Reading arguments ----
// A whole word as a number; false with `error` naming what was expected.
bool ParseInt(const std::string& word, const char* what, long long minimum, long long maximum,
              long long* value, std::string* error);
bool ParseNumber(const std::string& word, const char* what, double* value, std::string* error);
// A host time in ticks.
bool ParseTicks(const std::string& word, int* ticks, std::string* error);
// A panel control by its number or by its name in plugin/PanelResource.h ("IDC_CONNECT").
bool ParseControlId(const std::string& word, int* id, std::string* error);

}  // namespace ostra::hostapp
