// A steady frame cycle makes no heap allocation of its own: once the first frames of a size have
// sized the buffers, decoding the camera's JPEG, the armed or disarmed analysis, the latest-image
// file and the stretch to the display area allocate nothing beyond the JPEG codec's own work.
#include "allocation_count.h"
#include "scratch_folder.h"

#include "display.h"
#include "frame_buffer.h"
#include "frame_sequence.h"
#include "intruder_alarm_action.h"
#include "mass_labelling.h"
#include "parameters.h"
#include "picture_files.h"

#include <QImage>
#include <QPainter>
#include <turbojpeg.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <vector>

namespace {

constexpr int warm_up_frames = 4;
constexpr int counted_frames = 8;

// Camera-like JPEGs: a textured wall with sensor noise and, from the second frame on, a dark
// person-sized block walking across it 8 pixels a frame (4:2:0, quality 90, as cameras send).
std::vector<std::vector<uint8_t>> walk(int width, int height, int frames)
{
    std::minstd_rand noise(7);
    std::vector<uint8_t> bgr(size_t(3) * width * height);
    std::vector<std::vector<uint8_t>> jpegs;
    const tjhandle encoder = tjInitCompress();
    for (int k = 0; k < frames; ++k) {
        const int left = width / 4 + 8 * k, top = height / 3;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const bool block =
                    k > 0 && x >= left && x < left + width / 16 && y >= top && y < top + height / 5;
                const int grain = int(noise() % 7) - 3;
                uint8_t *pixel = &bgr[(size_t(y) * width + x) * 3];
                pixel[0] = uint8_t(block ? 20 : 140 + grain);
                pixel[1] = uint8_t(block ? 25 : 160 + (x + y) % 30 + grain);
                pixel[2] = uint8_t(block ? 30 : 150 + (x * 7 + y * 3) % 40 + grain);
            }
        unsigned char *jpeg = nullptr;
        unsigned long size = 0;
        tjCompress2(encoder, bgr.data(), width, 0, height, TJPF_BGR, &jpeg, &size, TJSAMP_420, 90,
                    0);
        jpegs.emplace_back(jpeg, jpeg + size);
        tjFree(jpeg);
    }
    tjDestroy(encoder);
    return jpegs;
}

struct Counts {
    uint64_t frame_path = 0; // allocations of the whole frame path
    uint64_t codec = 0;      // allocations inside the bare decode and encode of the same frames
    bool decoded = true;
    uint32_t tracked = 0; // masses followed from an earlier frame at the end
};

// The window's cycle on one picture, after the acquisition: decode, analysis (armed: with the
// latest-image file), then the paint handler's stretch to the display area. One painter serves
// the whole run: the window's paint handler makes its own, which is Qt's to allocate.
bool run_frame(const std::vector<uint8_t> &jpeg, bool armed, QPainter &display)
{
    uint32_t rows = 0, columns = 0;
    const bool decoded =
        decode_picture(jpeg.data(), jpeg.size(), matrice_rgb_24bpp_originale, rows, columns);
    altezza = rows;
    larghezza = columns;
    if (armed) {
        analyse_armed_frame(write_latest_image);
        start_intruder_alarm();
    } else {
        analyse_disarmed_frame();
    }
    draw_frame(display, matrice_rgb_24bpp_originale, altezza, larghezza, 480, 640, armed);
    return decoded;
}

// What TurboJPEG allocates inside its own calls for this frame: a decode and, armed, the
// quality-100 encode of the latest image, each with a handle of its own.
uint64_t codec_allocations(const std::vector<uint8_t> &jpeg, bool armed, tjhandle decoder,
                           tjhandle encoder, std::vector<uint8_t> &bgr, std::vector<uint8_t> &out)
{
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    const uint64_t before = allocation_count();
    tjDecompressHeader3(decoder, jpeg.data(), jpeg.size(), &width, &height, &subsampling,
                        &colorspace);
    tjDecompress2(decoder, jpeg.data(), jpeg.size(), bgr.data(), width, 0, height, TJPF_BGR, 0);
    unsigned char *destination = out.data();
    unsigned long size = out.size();
    if (armed)
        tjCompress2(encoder, bgr.data(), width, 0, height, TJPF_BGR, &destination, &size,
                    TJSAMP_420, 100, TJFLAG_NOREALLOC);
    return allocation_count() - before;
}

Counts count_steady_frames(int width, int height, bool armed)
{
    const auto jpegs = walk(width, height, 1 + warm_up_frames + counted_frames);
    use_default_parameters();
    std::fill_n(matrice_grayscale_dei_pixel_sensibili_8bpp, plane_size, uint8_t(1));
    QImage image(640, 480, QImage::Format_RGB32);
    QPainter display(&image);
    tjhandle decoder = tjInitDecompress(), encoder = tjInitCompress();
    std::vector<uint8_t> bgr(size_t(3) * width * height), out(tjBufSize(width, height, TJSAMP_420));

    Counts counts;
    // The first picture, empty of intruders, is the background the walk is met against.
    counts.decoded &= run_frame(jpegs[0], false, display);
    for (int k = 1; k <= warm_up_frames; ++k) {
        counts.decoded &= run_frame(jpegs[size_t(k)], armed, display);
        codec_allocations(jpegs[size_t(k)], armed, decoder, encoder, bgr, out);
    }
    for (int k = 1 + warm_up_frames; k < 1 + warm_up_frames + counted_frames; ++k) {
        const uint64_t before = allocation_count();
        counts.decoded &= run_frame(jpegs[size_t(k)], armed, display);
        counts.frame_path += allocation_count() - before;
        counts.codec += codec_allocations(jpegs[size_t(k)], armed, decoder, encoder, bgr, out);
    }
    tjDestroy(decoder);
    tjDestroy(encoder);
    for (uint32_t m = 1; m <= enumerazione_delle_masse_intruse_corrente; ++m)
        counts.tracked += tracciamento_della_massa_intrusa_corrente[m] > 1 ? 1 : 0;
    return counts;
}

TEST(FrameAllocations, SteadyFramesAllocateNothingBeyondTheCodec)
{
    if (!allocations_counted())
        GTEST_SKIP() << "the sanitizer replaces the allocator, so allocations are not counted";
    scratch::application();
    scratch::Folder folder("frame_allocation");
    folder.enter();
    struct Case {
        int width, height;
        bool armed;
    };
    for (const Case c : {Case{640, 480, true}, Case{1920, 1080, true}, Case{640, 480, false},
                         Case{1920, 1080, false}}) {
        SCOPED_TRACE(testing::Message()
                     << c.width << " x " << c.height << (c.armed ? " armed" : " disarmed"));
        const Counts counts = count_steady_frames(c.width, c.height, c.armed);
        ASSERT_TRUE(counts.decoded);
        if (c.armed) {
            EXPECT_GT(counts.tracked, 0u) << "the walk must be followed from frame to frame";
            EXPECT_TRUE(std::filesystem::exists(folder.archive() / "Last_Image.jpg"));
        }
        EXPECT_EQ(counts.frame_path, counts.codec);
    }
}

} // namespace
