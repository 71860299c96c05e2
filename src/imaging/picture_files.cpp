// Picture input and output: TurboJPEG for JPEG, QImage for every other format, all into or out
// of the packed BGR frame buffer.
#include "picture_files.h"

#include "atomic_file.h"
#include "frame_buffer.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <turbojpeg.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

// The encoders this layer offers, in lookup order.
constexpr const char *encoders[] = {"image/jpeg"};

// Quality 100 (every quantisation step 1) for every armed frame, with colour at half resolution
// each way (4:2:0): cameras send their pictures so, so full colour resolution would keep nothing
// the camera sent, and it costs about 1.6 times the encoding time.
constexpr int jpeg_quality = 100;
constexpr int jpeg_subsampling = TJSAMP_420;

// Other formats are decoded whole before they are scaled down, so such a picture may hold at most
// four frame buffers' worth of pixels (a 3840 x 2160 picture fits): a broken or hostile camera
// cannot make one frame cost a few hundred megabytes and seconds of scaling.
constexpr uint64_t largest_other_picture = 4 * uint64_t(plane_size);

bool is_jpeg(const uint8_t *bytes, size_t size)
{
    return size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

tjhandle decompressor()
{
    static const tjhandle handle = tjInitDecompress(); // kept for the whole run
    return handle;
}

tjhandle compressor()
{
    static const tjhandle handle = tjInitCompress();
    return handle;
}

// Largest TurboJPEG scaling factor, never above 1, whose picture fits the frame buffer.
bool jpeg_scaled_size(int width, int height, int &scaled_width, int &scaled_height)
{
    int count = 0;
    const tjscalingfactor *factors = tjGetScalingFactors(&count);
    uint64_t best = 0;
    for (int i = 0; factors != nullptr && i < count; ++i) {
        const tjscalingfactor f = factors[i];
        if (f.num > f.denom)
            continue;
        const int w = TJSCALED(width, f);
        const int h = TJSCALED(height, f);
        const uint64_t pixels = uint64_t(w) * uint64_t(h);
        if (pixels <= plane_size && pixels > best) {
            best = pixels;
            scaled_width = w;
            scaled_height = h;
        }
    }
    return best > 0;
}

// Size that fits the frame buffer with the aspect of width x height, at least one pixel a side.
void fitted_size(uint64_t width, uint64_t height, uint32_t &fit_width, uint32_t &fit_height)
{
    const double scale = std::sqrt(double(plane_size) / (double(width) * double(height)));
    uint64_t h = std::max<uint64_t>(1, uint64_t(std::floor(double(height) * scale)));
    uint64_t w = std::max<uint64_t>(1, uint64_t(std::floor(double(width) * scale)));
    h = std::min<uint64_t>(h, plane_size);
    w = std::min<uint64_t>(w, plane_size / h); // rounding must never push it over
    fit_width = uint32_t(w);
    fit_height = uint32_t(h);
}

// The picture shrunk to fit_width x fit_height (no larger than it either way) into the frame
// buffer: each pixel the rounded mean of the picture's pixels from x * width / fit_width up to
// (x + 1) * width / fit_width, and the same down the rows. Our own, as the image library's smooth
// scaling reads past the picture for very wide ones (2,146,820 x 2 to 1,572,620 x 1).
//
// The fuzzing build traces every comparison of its loop tests, which over millions of pixels made
// this loop most of each fuzzed picture's time; it is left out of that tracing, not of the checks.
#if defined(__clang__)
__attribute__((no_sanitize("coverage")))
#endif
void shrink_into(const QImage &opaque, uint8_t *bgr, uint32_t fit_width, uint32_t fit_height)
{
    const uint64_t width = uint64_t(opaque.width()), height = uint64_t(opaque.height());
    std::vector<uint32_t> joining(width);    // per picture column, the pixel it joins
    std::vector<uint32_t> joined(fit_width); // per pixel, how many picture columns join it
    for (uint64_t x = 0; x < fit_width; ++x) {
        const uint64_t first = x * width / fit_width, end = (x + 1) * width / fit_width;
        std::fill(joining.begin() + ptrdiff_t(first), joining.begin() + ptrdiff_t(end),
                  uint32_t(x));
        joined[x] = uint32_t(end - first);
    }
    std::vector<uint32_t> sums(3 * size_t(fit_width)); // per pixel, the bytes of a few pixels
    for (uint64_t y = 0; y < fit_height; ++y) {
        const uint64_t top = y * height / fit_height, bottom = (y + 1) * height / fit_height;
        std::fill(sums.begin(), sums.end(), 0u);
        for (uint64_t r = top; r < bottom; ++r) {
            const QRgb *row = reinterpret_cast<const QRgb *>(opaque.constScanLine(int(r)));
            for (size_t c = 0; c < width; ++c) {
                uint32_t *sum = &sums[3 * size_t(joining[c])];
                sum[0] += uint32_t(qBlue(row[c]));
                sum[1] += uint32_t(qGreen(row[c]));
                sum[2] += uint32_t(qRed(row[c]));
            }
        }
        uint8_t *out = bgr + 3 * y * fit_width;
        for (size_t x = 0; x < fit_width; ++x) {
            const uint32_t count = uint32_t(bottom - top) * joined[x];
            for (size_t k = 0; k < 3; ++k)
                out[3 * x + k] = uint8_t((sums[3 * x + k] + count / 2) / count);
        }
    }
}

// False for a PNG with a chunk that claims more bytes than the picture holds: such a picture is
// cut or forged, and the decoder would first reserve room for the claim (up to 2 GB for a text
// chunk of a few hundred bytes). True for anything else.
bool png_chunks_fit(const uint8_t *bytes, size_t size)
{
    static constexpr uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size < sizeof signature || std::memcmp(bytes, signature, sizeof signature) != 0)
        return true;
    for (size_t at = sizeof signature; size - at >= 4;) { // length, type, data, check sum
        const size_t length = size_t(bytes[at]) << 24 | size_t(bytes[at + 1]) << 16 |
                              size_t(bytes[at + 2]) << 8 | size_t(bytes[at + 3]);
        if (length > size - at || size - at - length < 12)
            return false;
        if (std::memcmp(bytes + at + 4, "IEND", 4) == 0)
            break; // what follows the end is no concern of the decoder's
        at += length + 12;
    }
    return true;
}

bool decode_other(const uint8_t *bytes, size_t size, uint8_t *bgr, uint32_t &rows,
                  uint32_t &columns)
{
    if (size > size_t(INT_MAX) || !png_chunks_fit(bytes, size))
        return false;
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char *>(bytes), int(size));
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly))
        return false;
    // Formats that tell no size before decoding are held to the same bound by the reader's
    // allocation limit (in MiB, four bytes a pixel at most).
    QImageReader::setAllocationLimit(int(largest_other_picture * 4 / (1024 * 1024)) + 1);
    QImageReader reader(&buffer);
    const QSize declared = reader.size(); // from the header, before any pixel is decoded
    if (declared.isValid() &&
        uint64_t(declared.width()) * uint64_t(declared.height()) > largest_other_picture)
        return false;
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return false;
    const uint64_t pixels = uint64_t(image.width()) * uint64_t(image.height());
    if (pixels > largest_other_picture)
        return false;
    // Grayscale, palette and alpha pictures all become three bytes, blue first: a picture too
    // large for the buffer as it is shrunk, read as 32-bit pixels (most pictures decode so, and
    // then it is no copy).
    if (pixels > plane_size) {
        const QImage opaque = image.convertToFormat(QImage::Format_RGB32);
        if (opaque.isNull())
            return false;
        fitted_size(uint64_t(image.width()), uint64_t(image.height()), columns, rows);
        shrink_into(opaque, bgr, columns, rows);
        return true;
    }
    const QImage packed = image.convertToFormat(QImage::Format_BGR888);
    if (packed.isNull())
        return false;
    const size_t row_bytes = 3 * size_t(packed.width());
    for (int r = 0; r < packed.height(); ++r) // QImage pads its rows; the frame buffer does not
        std::memcpy(bgr + size_t(r) * row_bytes, packed.constScanLine(r), row_bytes);
    rows = uint32_t(packed.height());
    columns = uint32_t(packed.width());
    return true;
}

bool decode_jpeg(const uint8_t *bytes, size_t size, uint8_t *bgr, uint32_t &rows, uint32_t &columns)
{
    const tjhandle handle = decompressor();
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (handle == nullptr ||
        tjDecompressHeader3(handle, bytes, size, &width, &height, &subsampling, &colorspace) != 0 ||
        width <= 0 || height <= 0)
        return false;
    if (colorspace == TJCS_CMYK || colorspace == TJCS_YCCK)
        return decode_other(bytes, size, bgr, rows, columns); // TurboJPEG gives those only as CMYK
    int w = 0, h = 0;
    if (!jpeg_scaled_size(width, height, w, h))
        return false; // even the smallest scaling leaves it too large
    // Some cameras leave out the end marker after the last scan. Decoding with the marker put
    // back shows whether that was all: a stream cut inside a scan still draws a complaint.
    static std::vector<uint8_t> completed; // grows once to the largest such picture
    if (size < 2 || bytes[size - 2] != 0xFF || bytes[size - 1] != 0xD9) {
        completed.assign(bytes, bytes + size);
        completed.insert(completed.end(), {0xFF, 0xD9});
        bytes = completed.data();
        size = completed.size();
    }
    // The decoder reports a cut or damaged stream as a mere warning and fills it with grey, so
    // every complaint refuses the picture, except stray bytes between segments: some cameras
    // send them, and no pixel is lost.
    if (tjDecompress2(handle, bytes, size, bgr, w, 3 * w, h, TJPF_BGR, 0) != 0 &&
        (tjGetErrorCode(handle) == TJERR_FATAL ||
         std::strstr(tjGetErrorStr2(handle), "extraneous bytes before marker") == nullptr))
        return false;
    rows = uint32_t(h);
    columns = uint32_t(w);
    return true;
}

bool read_whole_file(const char *path, std::vector<uint8_t> &bytes)
{
    std::FILE *file = std::fopen(path, "rb");
    if (file == nullptr)
        return false;
    uint8_t chunk[65536];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

} // namespace

bool decode_picture(const uint8_t *bytes, size_t size, uint8_t *matrice_rgb_24bpp, uint32_t &rows,
                    uint32_t &columns)
{
    if (bytes == nullptr || size == 0)
        return false;
    if (is_jpeg(bytes, size))
        return decode_jpeg(bytes, size, matrice_rgb_24bpp, rows, columns);
    return decode_other(bytes, size, matrice_rgb_24bpp, rows, columns);
}

void Lettura_Immagine_JPG(const char *file_jpg_da_leggere, uint8_t *matrice_rgb_24bpp)
{
    std::vector<uint8_t> bytes; // read once at start-up, so a plain vector will do
    uint32_t rows = 0, columns = 0;
    if (!read_whole_file(file_jpg_da_leggere, bytes) ||
        !decode_picture(bytes.data(), bytes.size(), matrice_rgb_24bpp, rows, columns))
        std::_Exit(1);
    altezza = rows;
    larghezza = columns;
}

namespace {

bool write_jpeg(const char *file_jpg_da_scrivere, const uint8_t *matrice_rgb_24bpp, int subsampling)
{
    if (altezza == 0 || larghezza == 0 || uint64_t(altezza) * larghezza > plane_size ||
        GetEncoderClsid("image/jpeg") < 0 || compressor() == nullptr)
        return false;
    // One output buffer for the run; it grows only when a frame needs more than any before.
    static std::vector<unsigned char> output;
    const unsigned long bound = tjBufSize(int(larghezza), int(altezza), subsampling);
    if (bound == static_cast<unsigned long>(-1))
        return false;
    if (output.size() < bound)
        output.resize(bound);
    unsigned char *destination = output.data();
    unsigned long jpeg_size = bound;
    if (tjCompress2(compressor(), matrice_rgb_24bpp, int(larghezza), int(3 * larghezza),
                    int(altezza), TJPF_BGR, &destination, &jpeg_size, subsampling, jpeg_quality,
                    TJFLAG_NOREALLOC) != 0)
        return false;
    // Up to ten a second and replaced at once: not worth an fsync each.
    return write_file_atomically(file_jpg_da_scrivere, destination, jpeg_size, FileSync::unsynced);
}

} // namespace

bool Scrittura_Immagine_JPG(const char *file_jpg_da_scrivere, const uint8_t *matrice_rgb_24bpp)
{
    return write_jpeg(file_jpg_da_scrivere, matrice_rgb_24bpp, jpeg_subsampling);
}

bool write_drawn_frame_jpeg(const char *path, const uint8_t *matrice_rgb_24bpp)
{
    return write_jpeg(path, matrice_rgb_24bpp, TJSAMP_444);
}

int GetEncoderClsid(const char *format)
{
    if (format == nullptr)
        return -1;
    for (int i = 0; i < int(std::size(encoders)); ++i)
        if (std::strcmp(encoders[i], format) == 0)
            return i;
    return -1;
}
