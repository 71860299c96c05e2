// A full disk for the tests of file writes, without filling one: while a FullDisk lives, the file
// size limit is lowered to `bytes`, so writes past it fail as they would with no space left, and
// SIGXFSZ, which would otherwise end the process, is ignored. Both are restored at its end.
#pragma once

#include <csignal>

#include <sys/resource.h>

class FullDisk {
public:
    explicit FullDisk(rlim_t bytes)
    {
        if (::getrlimit(RLIMIT_FSIZE, &previous_) != 0)
            return;
        saved_ = true;
        previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = previous_;
        lowered.rlim_cur = bytes;
        active_ = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FullDisk()
    {
        if (!saved_)
            return;
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previous_handler_);
    }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    // Whether the limit was lowered (the test cannot stand for a full disk otherwise).
    bool active() const { return active_; }

private:
    rlimit previous_{};
    void (*previous_handler_)(int) = SIG_DFL;
    bool saved_ = false, active_ = false;
};
