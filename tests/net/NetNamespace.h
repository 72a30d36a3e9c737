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
    // Gives the namespace a resolv.conf of its own, /etc/netns/<name>/resolv.conf, which
    // `ip netns exec` puts in place for the programs it runs; removed with the namespace.
    // (Run does not use it: its thread shares the test's files.)
    bool SetResolvConf(const std::string& text);
    // Runs this test program again inside the namespace through `ip netns exec`, with only
    // the tests that `filter` selects and `variable`=1 in its environment. True when they pass.
    bool RunTestsInside(const std::string& filter, const std::string& variable) const;

private:
    std::string name_;
    bool ok_ = false;
    bool ownFiles_ = false;
};

// Joins two namespaces with a veth pair: one end in `a` with addressA/prefix, the other in
// `b` with addressB/prefix, both up.
bool Link(const NetNamespace& a, const std::string& addressA, const NetNamespace& b,
          const std::string& addressB);

}  // namespace nettest
