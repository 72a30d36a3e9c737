// Writing an output file whole or not at all: a half-written file never stands under the
// name asked for.
#pragma once

#include <string>

namespace ostra::take {

// Writes `text` to a file beside `path`, then renames it to `path`. False with one line in
// `error` (the old file, if any, is then unchanged).
bool WriteWhole(const std::string& path, const std::string& text, std::string& error);

}  // namespace ostra::take
