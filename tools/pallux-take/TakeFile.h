// Writing an output file whole or not at all: a half-written file never stands under the
// name asked for.
#pragma once

#include <functional>
#include <string>

namespace ostra::take {

// Writes what `produce` hands its sink to a file beside `path`, then renames it to `path`.
// `produce` returns false (with `error` set) to give up. False with one line in `error`; the
// old file, if any, is then unchanged and nothing of the new one is left.
bool WriteWhole(const std::string& path,
                const std::function<bool(const std::function<void(const std::string&)>&)>& produce,
                std::string& error);

}  // namespace ostra::take
