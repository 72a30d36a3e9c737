// Finding the scene's nodes by the names a script gives.
#pragma once

#include <string>

namespace ostra::standin {
class Node;
}

namespace ostra::hostapp {

// The node in the scene with exactly that name; null with `error` set when there is none.
ostra::standin::Node* NodeNamed(const std::string& name, std::string* error);

}  // namespace ostra::hostapp
