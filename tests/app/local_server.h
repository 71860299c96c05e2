// Local servers for the program's tests, every one on a port the kernel picks (port 0) and reads
// back from the listening socket itself, so no other process can take the port in between:
// plain sockets, lighttpd handed its listening socket, and the demo camera, which prints its URL.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

extern char **environ;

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

// One orvex-camera process on a port of its own choosing (--port 0); the URL it prints first says
// which. It is listening by then.
class DemoCamera {
public:
    explicit DemoCamera(std::vector<std::string> options = {})
    {
        const std::string program = ORVEX_BIN_DIR "/orvex-camera";
        options.insert(options.begin(), {program, "--port", "0"});
        std::vector<char *> argv;
        for (std::string &o : options)
            argv.push_back(o.data());
        argv.push_back(nullptr);

        int out[2];
        if (::pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (rc != 0) {
            pid = -1;
            ::close(out[0]);
            return;
        }
        // The first line is the URL; the process has a few seconds to start.
        pollfd fd{out[0], POLLIN, 0};
        char c = 0;
        while (::poll(&fd, 1, 5000) > 0 && ::read(out[0], &c, 1) == 1 && c != '\n')
            url_ += c;
        ::close(out[0]);
        const size_t colon = url_.rfind(':');
        if (colon != std::string::npos)
            port = std::atoi(url_.c_str() + colon + 1);
    }
    ~DemoCamera() { stop(); }

    const std::string &url() const { return url_; }
    std::string base() const { return url_.substr(0, url_.rfind('/')); }

    // Sends SIGTERM and returns the exit code (-1 when it did not exit by itself).
    int stop()
    {
        if (pid <= 0)
            return -1;
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    int port = 0;
    pid_t pid = -1;

private:
    std::string url_;
};
