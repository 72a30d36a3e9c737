// Network namespaces for tests that loopback cannot show: several interfaces, a server on
// another host, multicast across a link. Each NetNamespace is a fresh namespace with its
// loopback up, named uniquely for this process, and removed when the object goes (also when
// the test fails). Code runs inside one on a thread of its own (Run), so the rest of the test
// process stays where it is; threads that code starts stay in the namespace too.
//
// Namespaces need root and the `ip` tool: tests call NamespacesUnavailable() first and skip
// with its reason.
#pragma once

#include <functional>
#include <string>

namespace nettest {

// Empty when namespaces can be made here; otherwise why not.
std::string NamespacesUnavailable();

class NetNamespace {
public:
    NetNamespace();
    ~NetNamespace();
    NetNamespace(const NetNamespace&) = delete;
    NetNamespace& operator=(const NetNamespace&) = delete;

    bool Ok() const { return ok_; }
    const std::string& Name() const { return name_; }

    // Runs `ip -n <name> <arguments>`: true on success.
    bool Ip(const std::string& arguments) const;
    // Runs fn on a thread inside this namespace and waits for it. False when the thread could
    // not enter the namespace (fn is not run then).
    bool Run(const std::function<void()>& fn) const;

private:
    std::string name_;
    bool ok_ = false;
};

// Joins two namespaces with a veth pair: one end in `a` with addressA/prefix, the other in
// `b` with addressB/prefix, both up.
bool Link(const NetNamespace& a, const std::string& addressA, const NetNamespace& b,
          const std::string& addressB);

}  // namespace nettest
