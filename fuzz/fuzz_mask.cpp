// Any sensitivity mask file: its first bytes, up to the whole plane, become the mask and the
// rest of the plane is left as it was.
#include "frame_buffer.h"
#include "fuzz_input.h"
#include "sensitivity_mask.h"

#include <algorithm>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static MemoryFile file;
    // Exactly one plane, so a write past it is caught.
    static const std::unique_ptr<uint8_t[]> plane(new uint8_t[plane_size]);
    constexpr uint8_t guard = 0x5A;
    // The plane is large; only the part the input could reach and a margin after it are checked.
    const size_t used = std::min<size_t>(size, plane_size);
    const size_t margin = std::min<size_t>(plane_size - used, 4096);
    std::memset(plane.get(), guard, used + margin);
    read_sensitivity_mask(file.write(data, size), plane.get());
    FUZZ_CHECK(used == 0 || std::memcmp(plane.get(), data, used) == 0);
    for (size_t p = used; p < used + margin; ++p)
        FUZZ_CHECK(plane.get()[p] == guard);
    return 0;
}
