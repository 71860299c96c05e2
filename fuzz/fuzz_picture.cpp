// A camera body of any bytes through the decoder the acquisition uses, into a buffer of exactly
// the frame buffer's size, so a write past it is caught.
#include "frame_buffer.h"
#include "fuzz_input.h"
#include "picture_files.h"

#include <QGuiApplication>

#include <cstdlib>
#include <memory>

// Formats other than JPEG go through Qt's image plugins, found as in the program: through an
// application object, on the offscreen platform.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QT_LOGGING_RULES", "qt.gui.imageio=false", 0);
    static QGuiApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::unique_ptr<uint8_t[]> frame(new uint8_t[frame_buffer_size]);
    uint32_t rows = 0, columns = 0;
    if (decode_picture(data, size, frame.get(), rows, columns)) {
        FUZZ_CHECK(rows >= 1 && columns >= 1);
        FUZZ_CHECK(uint64_t(rows) * columns <= plane_size);
    }
    return 0;
}
