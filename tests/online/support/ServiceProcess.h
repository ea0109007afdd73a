// One trailmark-service process on a loopback port picked for it, with a
// fresh database and its output in service.log, both in a folder of its own;
// and the service's admin commands run against that database.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

struct ServiceProcess {
    std::string binary;
    std::filesystem::path folder;
    int port = 0;
    pid_t pid = -1;

    // Starts `binary serve` and waits until it accepts connections; pid stays
    // -1 when it could not start.
    void start(const std::string& serviceBinary, const std::string& name, std::vector<std::string> extra);
    void stop();
    std::filesystem::path log() const { return folder / "service.log"; }
    std::filesystem::path database() const { return folder / "trailmark.db"; }

    // `binary admin --db … args…`; its standard output, and its exit status in `status`.
    std::string admin(const std::vector<std::string>& args, int* status = nullptr) const;
};
