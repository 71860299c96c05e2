// Shared by the fuzz targets: taking values off the fuzzer's input, and an in-memory file for the
// readers that take a path.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// Hands out the input's bytes front to back; past the end every value is 0.
class FuzzInput {
public:
    FuzzInput(const uint8_t *data, size_t size) : data_(data), size_(size) {}

    uint8_t byte() { return offset_ < size_ ? data_[offset_++] : 0; }
    uint32_t u32()
    {
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k)
            v |= uint32_t(byte()) << (8 * k);
        return v;
    }
    // Up to `count` bytes copied to `out`; returns how many there were.
    size_t take(uint8_t *out, size_t count)
    {
        size_t n = 0;
        while (n < count && offset_ < size_)
            out[n++] = data_[offset_++];
        return n;
    }
    bool empty() const { return offset_ >= size_; }

private:
    const uint8_t *data_;
    size_t size_;
    size_t offset_ = 0;
};

// A file that lives only in memory, reachable by a path, rewritten for each input.
class MemoryFile {
public:
    MemoryFile()
    {
        fd_ = memfd_create("fuzz", 0);
        if (fd_ < 0) {
            std::perror("memfd_create");
            std::abort();
        }
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    const char *write(const uint8_t *data, size_t size)
    {
        if (ftruncate(fd_, 0) != 0 || (size > 0 && pwrite(fd_, data, size, 0) != ssize_t(size)))
            std::abort();
        return path_.c_str();
    }

private:
    int fd_ = -1;
    std::string path_;
};

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)
