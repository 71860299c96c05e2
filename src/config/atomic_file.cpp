// Whole-file replacement through a temporary file and rename, with a short bounded retry.
#include "atomic_file.h"

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int attempts = 4;
constexpr auto pause_between_attempts = std::chrono::milliseconds(5);

// The names are built in fixed buffers, not strings: the latest image is written up to ten times
// a second, and a steady frame allocates nothing. A name longer than PATH_MAX could not be
// opened anyway.
using PathBuffer = char[PATH_MAX];

// Copies `text` into `out`, or returns false when it does not fit.
bool copy_name(PathBuffer &out, const char *text, const char *suffix = "")
{
    const size_t length = std::strlen(text), extra = std::strlen(suffix);
    if (length + extra >= sizeof out)
        return false;
    std::memcpy(out, text, length);
    std::memcpy(out + length, suffix, extra + 1);
    return true;
}

// Turns `path` into the file its chain of symbolic links ends at; it need not exist yet (a link
// into a RAM disk that was emptied by a reboot). A loop of links gives up and stays at the last
// name. Returns false when a name in the chain is too long to be opened.
bool follow_links(PathBuffer &path)
{
    for (int hop = 0; hop < 40; ++hop) {
        struct stat status;
        if (::lstat(path, &status) != 0 || !S_ISLNK(status.st_mode))
            break;
        char next[PATH_MAX];
        const ssize_t n = ::readlink(path, next, sizeof next - 1);
        if (n <= 0)
            break;
        next[n] = '\0';
        const char *slash = std::strrchr(path, '/');
        // A relative link is relative to the folder the link lies in.
        const size_t folder = next[0] == '/' || slash == nullptr ? 0 : size_t(slash - path) + 1;
        if (folder + size_t(n) >= sizeof path)
            return false;
        std::memcpy(path + folder, next, size_t(n) + 1);
    }
    return true;
}

// Puts the finished temporary file where `path` names. A file rewritten many times a second trades
// places with the old one, which is then removed: renaming over an existing file makes ext4 push
// the new data to the disk inside the rename (1 to 40 ms here), the very wait an unsynced file is
// meant to skip. Either way a reader opens the whole old file or the whole new one.
bool put_in_place(const char *temporary, const char *path, FileSync sync)
{
    struct stat status;
    if (sync == FileSync::unsynced && ::lstat(path, &status) == 0 && S_ISREG(status.st_mode) &&
        ::renameat2(AT_FDCWD, temporary, AT_FDCWD, path, RENAME_EXCHANGE) == 0) {
        ::unlink(temporary); // the old file, now under the temporary name
        return true;
    }
    return std::rename(temporary, path) == 0;
}

bool write_once(const char *path, const char *temporary, const void *data, size_t size,
                FileSync sync)
{
    const int fd = ::open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const auto *bytes = static_cast<const unsigned char *>(data);
    size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, bytes + written, size - written);
        if (n <= 0) {
            ::close(fd);
            ::unlink(temporary);
            return false;
        }
        written += static_cast<size_t>(n);
    }
    // The data must be on disk before the name points at it, or a crash could leave an empty file.
    const bool synced = sync == FileSync::unsynced || ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!synced || !closed || !put_in_place(temporary, path, sync)) {
        ::unlink(temporary);
        return false;
    }
    return true;
}

} // namespace

bool write_file_atomically(const char *path, const void *data, size_t size, FileSync sync)
{
    PathBuffer target, temporary;
    if (!copy_name(target, path) || !follow_links(target) || !copy_name(temporary, target, ".tmp"))
        return false;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(pause_between_attempts);
        if (write_once(target, temporary, data, size, sync))
            return true;
    }
    return false;
}

long read_file_prefix(const char *path, void *data, size_t capacity)
{
    std::FILE *file = std::fopen(path, "rb");
    if (file == nullptr)
        return -1;
    const size_t n = std::fread(data, 1, capacity, file);
    std::fclose(file);
    return static_cast<long>(n);
}
