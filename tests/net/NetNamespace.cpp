/*
 * Builds and tears down a network namespace by running `ip` through the shell, with the name as
 * the only handle on it. The constructor creates the namespace, Ip and Link configure it, and the
 * destructor deletes it. Code gets inside in two ways: Run moves one new thread there, while
 * RunTestsInside starts the whole program again under `ip netns exec`.
 */
#include "net/NetNamespace.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace nettest {

namespace {

std::atomic<int> serial{0};

// Names are ours alone: the pid and a counter, so commands get no outside text.
std::string UniqueName(const char* prefix) {
    // Pid 1234567 with the counter at 4 gives "ostra-t34567x4"; the modulo keeps names short,
    // since Linux allows an interface name only 15 characters.
    return std::string(prefix) + std::to_string(getpid() % 100000) + "x" + std::to_string(serial++);
}

bool Command(const std::string& line) {
    return std::system((line + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

std::string NamespacesUnavailable() {
    if (geteuid() != 0)
        return "network namespaces need root";
    // The probe is made once per process and its namespace is deleted as the lambda returns; later
    // calls reuse the answer.
    static const bool works = [] {
        NetNamespace probe;
        return probe.Ok();
    }();
    return works ? "" : "cannot create network namespaces (ip netns add failed)";
}

NetNamespace::NetNamespace() : name_(UniqueName("ostra-t")) {
    ok_ = Command("ip netns add " + name_) && Ip("link set lo up");
}

NetNamespace::~NetNamespace() {
    Command("ip netns del " + name_);
    if (ownFiles_) {
        std::error_code error;
        std::filesystem::remove_all("/etc/netns/" + name_, error);
    }
}

bool NetNamespace::SetResolvConf(const std::string& text) {
    const std::string folder = "/etc/netns/" + name_;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // Set even when the folder or the file fails, so that the destructor clears up whatever was
    // made.
    ownFiles_ = true;
    std::ofstream file(folder + "/resolv.conf", std::ios::trunc);
    file << text;
    return !error && static_cast<bool>(file.flush());
}

bool NetNamespace::RunTestsInside(const std::string& filter, const std::string& variable) const {
    // Resolved here because in the child /proc/self/exe would name another program.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // Our own names only: the program's path, a test filter and a variable of the test's.
    return std::system((variable + "=1 ip netns exec " + name_ + " '" + self +
                        "' --gtest_filter='" + filter + "'")
                           .c_str()) == 0;
}

bool NetNamespace::Ip(const std::string& arguments) const {
    return Command("ip -n " + name_ + " " + arguments);
}

bool NetNamespace::Run(const std::function<void()>& fn) const {
    bool entered = false;
    // setns moves only the calling thread, so a thread that ends afterwards leaves the caller's
    // namespace alone.
    std::thread runner([&] {
        const int fd = open(("/var/run/netns/" + name_).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        entered = setns(fd, CLONE_NEWNET) == 0;
        close(fd);
        if (entered)
            fn();
    });
    runner.join();
    return entered;
}

bool Link(const NetNamespace& a, const std::string& addressA, const NetNamespace& b,
          const std::string& addressB) {
    const std::string endA = UniqueName("ova");
    const std::string endB = UniqueName("ovb");
    // Each step needs the ones before it; a failure stops the chain and leaves the earlier steps
    // in place.
    return a.Ip("link add " + endA + " type veth peer name " + endB + " netns " + b.Name()) &&
           a.Ip("addr add " + addressA + " dev " + endA) && a.Ip("link set " + endA + " up") &&
           b.Ip("addr add " + addressB + " dev " + endB) && b.Ip("link set " + endB + " up");
}

}  // namespace nettest
