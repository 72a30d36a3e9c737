/*
 * Builds the table of script commands from the groups' Add functions and finds commands in it by
 * linear search. The parsers turn argument words into numbers and control ids for the command
 * functions. ParseTicks and the numeric path of ParseControlId rest on ParseInt, so the rules for
 * syntax and range live there.
 */
#include "tools/ostra-host/Commands.h"

#include "tools/ostra-host/PanelIdNames.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace ostra::hostapp {

const std::vector<Command>& AllCommands() {
    // Filled on the first call and const afterwards, so the pointers FindCommand returns stay
    // valid.
    static const std::vector<Command> table = [] {
        std::vector<Command> t;
        AddSceneCommands(t);
        AddUtilityCommands(t);
        AddControlCommands(t);
        AddTimeCommands(t);
        AddResultCommands(t);
        AddSimCommands(t);
        return t;
    }();
    return table;
}

const Command* FindCommand(const std::string& name) {
    for (const Command& c : AllCommands()) {
        if (name == c.name) {
            return &c;
        }
    }
    return nullptr;
}

bool ParseInt(const std::string& word, const char* what, long long minimum, long long maximum,
              long long* value, std::string* error) {
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(word.c_str(), &end, 10);
    // An empty word needs its own test, since strtoll leaves end at the terminator there; *end
    // catches "12x".
    if (word.empty() || *end != '\0' || errno == ERANGE) {
        *error = std::string(what) + " must be a whole number, not \"" + word + "\"";
        return false;
    }
    if (v < minimum || v > maximum) {
        *error = std::string(what) + " " + word + " is out of range (" + std::to_string(minimum) +
                 " to " + std::to_string(maximum) + ")";
        return false;
    }
    *value = v;
    return true;
}

bool ParseControlId(const std::string& word, int* id, std::string* error) {
    if (!word.empty() && (std::isalpha(static_cast<unsigned char>(word[0])) || word[0] == '_')) {
        if (!PanelIdByName(word, id)) {
            *error = "no panel control is named \"" + word + "\"";
            return false;
        }
        return true;
    }
    long long value = 0;
    // The range takes 16-bit ids in signed or unsigned form: -1 and 65535 both pass, unchanged.
    if (!ParseInt(word, "a control id", -32768, 65535, &value, error)) {
        return false;
    }
    *id = static_cast<int>(value);
    return true;
}

bool ParseNumber(const std::string& word, const char* what, double* value, std::string* error) {
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(word.c_str(), &end);
    // strtod reads "inf" and "nan" as numbers, so isfinite has to refuse them.
    if (word.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(v)) {
        *error = std::string(what) + " must be a number, not \"" + word + "\"";
        return false;
    }
    *value = v;
    return true;
}

bool ParseTicks(const std::string& word, int* ticks, std::string* error) {
    long long v = 0;
    if (!ParseInt(word, "a time in ticks", INT32_MIN, INT32_MAX, &v, error)) {
        return false;
    }
    *ticks = static_cast<int>(v);
    return true;
}

}  // namespace ostra::hostapp
