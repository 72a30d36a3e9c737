// Network namespaces are a Linux facility that a Windows program cannot make: every test that
// needs one skips with this reason.
#include "net/NetNamespace.h"

namespace nettest {

std::string NamespacesUnavailable() {
    return "network namespaces are a Linux facility that a Windows program cannot make";
}

NetNamespace::NetNamespace() = default;
NetNamespace::~NetNamespace() = default;

bool NetNamespace::Ip(const std::string&) const {
    return false;
}

bool NetNamespace::Run(const std::function<void()>&) const {
    return false;
}

bool Link(const NetNamespace&, const std::string&, const NetNamespace&, const std::string&) {
    return false;
}

}  // namespace nettest
