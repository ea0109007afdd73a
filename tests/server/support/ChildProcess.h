#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

namespace trailmark::test {

// A loopback port nobody listens on right now (for HAProxy, which cannot say
// which port it got; a service is started on port 0 with --port-file).
int freePort();

// The port a service started with --port-file FILE wrote once it listened;
// 0 when none came within ten seconds.
int portWrittenTo(const std::string& file);

// A child process, killed (SIGKILL) and reaped at the latest when this goes.
class Child {
public:
    explicit Child(std::vector<std::string> arguments);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    void kill(int signal);
    bool started() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

} // namespace trailmark::test
