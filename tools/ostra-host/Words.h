// Splitting a script line into words the way a shell does, without ever running one:
//
//   - blanks (spaces and tabs) separate words; a word that starts with # begins a comment;
//   - '...' keeps everything inside as it is;
//   - "..." keeps everything inside except that $NAME and ${NAME} are replaced, and a
//     backslash takes the next $, ", \ or ` as it is;
//   - outside quotes a backslash takes the next character as it is, and $NAME and ${NAME}
//     are replaced;
//   - quotes join with what touches them: a"b c"d is the one word "ab cd"; "" is an empty word.
//
// Only the names in `variables` can be replaced (the session's own, such as the simulator's
// ports); naming any other is an error, and a replaced value is never split further.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace ostra::hostapp {

using Variables = std::map<std::string, std::string>;

// False with `error` set for an unterminated quote, a trailing backslash or an unknown name.
bool SplitWords(const std::string& line, const Variables& variables,
                std::vector<std::string>* words, std::string* error);

}  // namespace ostra::hostapp
