// A real pseudo-terminal for tests of serial lines and consoles: the test keeps the master and
// hands the slave's path to the code under test as a port name, or makes it a child's terminal.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace afx::test {

class PseudoTerminal {
public:
    PseudoTerminal(); // the slave starts raw, so bytes pass unchanged both ways
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    const std::string& slavePath() const { return slavePath_; }
    int master() const { return master_; }
    int slave() const { return slave_; } // held open by the test, so the line outlives users

    // Reads from the master until `count` bytes arrived or the timeout passed.
    std::string read(std::size_t count,
                     std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Everything that arrives within `quiet` of the last byte.
    std::string drain(std::chrono::milliseconds quiet = std::chrono::milliseconds(200));

    // Runs an entry point of this test binary in a child that has this terminal as its
    // controlling terminal and standard streams; answers its exit status (-1 on timeout).
    int runChild(const std::string& entry, const std::vector<std::string>& args = {},
                 std::chrono::milliseconds timeout = std::chrono::seconds(30));

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};

} // namespace afx::test
