// The C library's allocator, counted on the way in. Linked into a program, these definitions
// take the place of the C library's for the program and every library it loads, so allocations
// made inside Qt, TurboJPEG or the C++ library count as well.
#include "allocation_count.h"

#include <atomic>
#include <cerrno>
#include <cstddef>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define ORVEX_OWN_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ORVEX_OWN_ALLOCATOR 1
#endif

#ifdef ORVEX_OWN_ALLOCATOR

bool allocations_counted() { return false; }
uint64_t allocation_count() { return 0; }

#else

namespace {
std::atomic<uint64_t> allocations{0};
void counted() { allocations.fetch_add(1, std::memory_order_relaxed); }
} // namespace

bool allocations_counted() { return true; }
uint64_t allocation_count() { return allocations.load(std::memory_order_relaxed); }

// glibc's own entry points, which its malloc and friends call.
extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *pointer, size_t size);
void *__libc_memalign(size_t alignment, size_t size);

void *malloc(size_t size)
{
    counted();
    return __libc_malloc(size);
}

void *calloc(size_t count, size_t size)
{
    counted();
    return __libc_calloc(count, size);
}

void *realloc(void *pointer, size_t size)
{
    counted();
    return __libc_realloc(pointer, size);
}

void *memalign(size_t alignment, size_t size)
{
    counted();
    return __libc_memalign(alignment, size);
}

void *aligned_alloc(size_t alignment, size_t size)
{
    counted();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void **pointer, size_t alignment, size_t size)
{
    if (alignment < sizeof(void *) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    counted();
    void *block = __libc_memalign(alignment, size);
    if (block == nullptr && size != 0)
        return ENOMEM;
    *pointer = block;
    return 0;
}
}

#endif
