/*
 * Runs the service binary as a child process for a test, and its admin commands as further
 * short-lived children. start() makes a fresh folder, forks the service and polls a file for the
 * port it bound. admin() uses the binary and database path that start() set, so it needs start()
 * first. stop() ends the service and deletes the folder, database and log included.
 */
#include "ServiceProcess.h"

#include "ScriptedService.h"

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The port the service wrote once it listened, or 0 while the file is missing.
int portFrom(const fs::path& file) {
    std::ifstream in(file);
    int port = 0;
    return in >> port ? port : 0;
}

// The pointers reach into the strings of `args`, so `args` must outlive the result and stay
// unchanged. execv needs the null at the end.
std::vector<char*> argvOf(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

} // namespace

void ServiceProcess::start(const std::string& serviceBinary, const std::string& name, std::vector<std::string> extra) {
    binary = serviceBinary;
    // The process id keeps test processes running side by side apart; the same name within one
    // process gives the same folder, emptied first.
    folder = fs::temp_directory_path() / ("marbleglen_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    // The system picks the port as the service binds it, so no other process
    // can take it in between; the service writes it to a file once listening.
    port = 0;
    const fs::path portFile = folder / "service.port";
    std::vector<std::string> args = {binary,        "serve",
                                     "--listen",    "127.0.0.1:0",
                                     "--port-file", portFile.string(),
                                     "--db",        "sqlite:" + database().string(),
                                     "--hash-cost", "min"};
    args.insert(args.end(), extra.begin(), extra.end());
    auto argv = argvOf(args);
    const std::string logFile = log().string();
    pid = ::fork();
    if (pid == 0) {
        int out = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // Up to 1000 polls of 10 ms, about ten seconds. If the port never appears, port is 0 but pid
    // stays set, so stop() still ends the child.
    for (int i = 0; i < 1000 && (port = portFrom(portFile)) == 0; ++i) {
        // WNOHANG returns 0 while the child runs. Once it has exited (127 if execv failed) this
        // call reaps it, so pid must not be signalled again.
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            break;
        }
        std::this_thread::sleep_for(10ms);
    }
}

void ServiceProcess::stop() {
    if (pid > 0) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
    pid = -1;
    fs::remove_all(folder);
}

std::string ServiceProcess::admin(const std::vector<std::string>& extra, int* status) const {
    std::vector<std::string> args = {binary, "admin", "--db", "sqlite:" + database().string()};
    args.insert(args.end(), extra.begin(), extra.end());
    auto argv = argvOf(args);
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        if (status) *status = -1;
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeFds[1], 1);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    std::string out;
    char buffer[4096];
    // Reads to the end before waiting: a child that filled the pipe would block and never exit.
    // The end comes only because the parent closed its own write end.
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    int raw = 0;
    ::waitpid(child, &raw, 0);
    // -1 stands for a child ended by a signal; 127 means execv failed.
    if (status) *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}
