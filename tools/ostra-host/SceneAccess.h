// Finding the scene's nodes by the names a script gives.
#pragma once

#include <string>

namespace standin {
class Node;
}

namespace ostrahost {

// The node in the scene with exactly that name; null with `error` set when there is none.
standin::Node* NodeNamed(const std::string& name, std::string* error);

}  // namespace ostrahost
