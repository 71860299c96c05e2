// Local servers for the program's tests, every one on a port the kernel picks (port 0), read back
// from the listening socket or from the server's own words, so no other process can take the port
// in between: plain sockets, lighttpd handed its listening socket, and programs that print their
// port (the demo camera, openssl's test server).
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace local_server {

// A socket of 127.0.0.1 on a free port, which `port` receives. Listening, the kernel completes
// connections to it even when nobody accepts them; bound only, it refuses them.
inline int bound_socket(int &port, bool listening = true)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    if (listening)
        ::listen(fd, 8);
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

// Starts lighttpd in the foreground with `listening` as its socket (systemd socket activation,
// which the configuration must enable), its output sent to /dev/null; it ends with the test.
inline pid_t start_lighttpd(const std::string &configuration, int listening)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int null = ::open("/dev/null", O_RDWR);
        for (int fd = 0; fd < 3; ++fd)
            ::dup2(null, fd);
        if (listening == 3) // the first inherited socket, kept open across exec
            ::fcntl(3, F_SETFD, 0);
        else
            ::dup2(listening, 3);
        ::setenv("LISTEN_FDS", "1", 1);
        ::setenv("LISTEN_PID", std::to_string(::getpid()).c_str(), 1);
        ::execl("/usr/sbin/lighttpd", "lighttpd", "-D", "-f", configuration.c_str(), nullptr);
        ::_exit(127);
    }
    return pid;
}

} // namespace local_server

// A server program run as a child process of the test, on a port it chose itself (port 0) and
// printed on its standard output: the port is read from the first line holding `marker`, right
// after it. Its standard output stays open to the end, so a later line cannot stop it; it ends
// with the test even when a failing case takes the test down.
class ServerProcess {
public:
    ServerProcess(std::vector<std::string> arguments, const std::string &marker,
                  const std::string &folder = {})
    {
        std::vector<char *> argv;
        for (std::string &a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            return;
        pid = ::fork();
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(out[1], 1);
            ::dup2(null, 2);
            if (!folder.empty() && ::chdir(folder.c_str()) != 0)
                ::_exit(126);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        output = out[0];
        // The process has a few seconds to start and say its port.
        pollfd ready{output, POLLIN, 0};
        while (port == 0 && pid > 0 && ::poll(&ready, 1, 5000) > 0) {
            std::string text;
            char c = 0;
            while (::read(output, &c, 1) == 1 && c != '\n')
                text += c;
            const size_t at = text.find(marker);
            if (at != std::string::npos) {
                line = text;
                port = std::atoi(text.c_str() + at + marker.size());
            } else if (text.empty() && c != '\n') {
                break; // the output ended
            }
        }
    }
    ~ServerProcess() { stop(); }
    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;

    // Sends SIGTERM and returns the exit code (-1 when it did not exit by itself).
    int stop()
    {
        if (output >= 0)
            ::close(output);
        output = -1;
        if (pid <= 0)
            return -1;
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string line; // the line that said the port
    int port = 0;
    pid_t pid = -1;

private:
    int output = -1;
};

// One orvex-camera process; its first line is its URL.
class DemoCamera {
public:
    explicit DemoCamera(std::vector<std::string> options = {})
        : process(with_program(std::move(options)), "http://127.0.0.1:")
    {
    }

    const std::string &url() const { return process.line; }
    std::string base() const { return url().substr(0, url().rfind('/')); }
    int stop() { return process.stop(); }

private:
    static std::vector<std::string> with_program(std::vector<std::string> options)
    {
        options.insert(options.begin(), {ORVEX_BIN_DIR "/orvex-camera", "--port", "0"});
        return options;
    }
    ServerProcess process;
};
