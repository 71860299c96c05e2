// Operator scripts through posix_spawn: no shell quoting, no fork of the whole program.
#include "operator_script.h"

#include <algorithm>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

namespace {

// Started and not yet collected; only these are waited for, never another child of the program.
std::vector<pid_t> running;

} // namespace

bool start_operator_script(const char *script, char *const environment[])
{
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3); // only the standard streams go on
    // posix_spawn takes non-const arguments but never writes them.
    char *const arguments[] = {const_cast<char *>("/bin/sh"), const_cast<char *>(script), nullptr};
    pid_t child = 0;
    const bool started =
        posix_spawn(&child, "/bin/sh", &actions, &attributes, arguments, environment) == 0;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (started)
        running.push_back(child);
    return started;
}

void reap_finished_scripts()
{
    std::erase_if(running, [](pid_t child) { return ::waitpid(child, nullptr, WNOHANG) != 0; });
}
