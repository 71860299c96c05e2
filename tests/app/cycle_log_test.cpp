// The opt-in cycle log: with ORVEX_CYCLE_LOG set, the program appends one line per frame cycle,
// in order, and keeps every line when it is stopped.
#include "local_server.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sstream>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TEST(CycleLog, EveryCycleAppendsOneLineWhenAsked)
{
    DemoCamera camera;
    scratch::Folder folder("cycle_log");
    scratch::write_text(folder.archive() / "Http_Web_Request.txt", camera.url() + "\n");
    const fs::path log = folder.path / "cycles.log"; // outside Resources_Archive
    scratch::write_text(log, "earlier run\n");       // appended to, never replaced

    const std::string program = ORVEX_BIN_DIR "/orvex";
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.path.c_str()) != 0)
            _exit(99);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("ORVEX_CYCLE_LOG", log.c_str(), 1);
        execl(program.c_str(), program.c_str(), static_cast<char *>(nullptr));
        _exit(98);
    }
    // One frame a second by default: a few disarmed cycles.
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    std::istringstream lines(scratch::read_bytes(log));
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "earlier run");
    int cycles = 0;
    long previous_start = -1;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        long start_ms = -1, duration_us = -1;
        int armed = -1;
        std::string size, rest;
        fields >> start_ms >> duration_us >> armed >> size;
        EXPECT_TRUE(fields && !(fields >> rest)) << line;
        EXPECT_GT(start_ms, previous_start) << line;
        EXPECT_GE(duration_us, 0) << line;
        EXPECT_EQ(armed, 0) << line;
        EXPECT_EQ(size, "640x480") << line;
        previous_start = start_ms;
        ++cycles;
    }
    EXPECT_GE(cycles, 1);
}

} // namespace
