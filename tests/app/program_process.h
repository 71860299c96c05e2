// Starts the built program in a working folder as a child process, and waits for its end.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

// `confine` runs in the child just before the program starts (limits, mounts); a non-zero
// result ends the child with that code instead.
inline pid_t start_program(const std::filesystem::path &folder,
                           const std::string &program = ORVEX_BIN_DIR "/orvex",
                           const std::vector<std::string> &args = {},
                           const std::function<int()> &confine = {})
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0)
            _exit(99);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        if (confine)
            if (const int code = confine(); code != 0)
                _exit(code);
        std::vector<char *> argv{const_cast<char *>(program.c_str())};
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(98);
    }
    return pid;
}

// The exit code (128 + the signal when one ended it), or -1 when the process is still running
// after the wait.
inline int wait_for_exit(pid_t pid, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}
