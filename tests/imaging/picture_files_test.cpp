// Picture files: decoding every kind of picture into the packed frame buffer, the start-up
// exits, and the quality-100 JPEG writer.
#include "picture_files.h"

#include "frame_buffer.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// A picture with detail in every channel, so a wrong stride or byte order shows.
Bytes pattern(int width, int height)
{
    // Rows are packed at width * 3 bytes with no padding, the same layout the decoded frame buffer
    // is expected to have, so buffers can be compared byte for byte.
    Bytes bgr(size_t(width) * height * 3);
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            uint8_t *p = &bgr[(size_t(r) * width + c) * 3];
            // Blue varies with both column and row, green with the row only, and red alternates in
            // 8 x 8 checks; e.g. row 1, column 2 gets blue 15, green 5, red 30, since (0 + 0) % 2
            // is even.
            p[0] = uint8_t(c * 7 + r);
            p[1] = uint8_t(r * 5);
            p[2] = uint8_t((c / 8 + r / 8) % 2 ? 220 : 30);
        }
    return bgr;
}

// Compresses packed pixels at quality 90; a failing compression is recorded as a non-fatal test
// failure, so the caller still gets whatever bytes were produced.
Bytes encode_jpeg(const Bytes &pixels, int width, int height, int pixel_format, int subsampling,
                  int flags = 0)
{
    tjhandle handle = tjInitCompress();
    unsigned char *jpeg = nullptr;
    unsigned long size = 0;
    // The pitch is one packed row in bytes, width times the format's pixel size; e.g. 640 * 3 =
    // 1920 for BGR, or 40 * 4 = 160 for the CMYK picture.
    const int pitch = width * tjPixelSize[pixel_format];
    EXPECT_EQ(tjCompress2(handle, pixels.data(), width, pitch, height, pixel_format, &jpeg, &size,
                          subsampling, 90, flags),
              0);
    // TurboJPEG allocates the compressed buffer itself; it is copied into the vector and then
    // released, so the caller owns nothing but the vector.
    Bytes out(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(handle);
    return out;
}

// Colour JPEG of the pattern with 4:2:0 chroma subsampling, the kind most of the decode tests use.
Bytes colour_jpeg(int width, int height)
{
    return encode_jpeg(pattern(width, height), width, height, TJPF_BGR, TJSAMP_420);
}

// Independent decode of a JPEG at the given output size, as the reference.
Bytes reference_decode(const Bytes &jpeg, int width, int height, int pixel_format = TJPF_BGR)
{
    // The output is sized from the requested width and height, and TurboJPEG scales to fit them,
    // so asking for a reported smaller size gives a reference at the same scaling factor the
    // decoder chose. A pitch of 0 means packed rows; the return code is not checked, so a failed
    // reference decode shows only as a mismatch.
    tjhandle handle = tjInitDecompress();
    Bytes out(size_t(width) * height * tjPixelSize[pixel_format]);
    tjDecompress2(handle, jpeg.data(), jpeg.size(), out.data(), width, 0, height, pixel_format, 0);
    tjDestroy(handle);
    return out;
}

// Encodes through Qt's image writers into memory, so PNG, BMP and PPM inputs are made without
// touching the disk.
Bytes encode_qimage(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return Bytes(bytes.begin(), bytes.end());
}

// The first `bytes` bytes of the shared frame buffer, for comparing a decode with the reference.
Bytes frame_prefix(size_t bytes)
{
    return Bytes(matrice_rgb_24bpp_originale, matrice_rgb_24bpp_originale + bytes);
}

// Outcome of decode_picture with the size it reported; rows and columns start at zero, so after a
// refusal they hold only what decode_picture wrote, zero if nothing.
struct Decoded {
    bool ok;
    uint32_t rows, columns;
};

// Decodes straight into the global frame buffer, so the caller inspects that buffer afterwards;
// the fixture's 0xAB fill shows how far the decoder wrote.
Decoded decode(const Bytes &bytes)
{
    Decoded d{false, 0, 0};
    d.ok =
        decode_picture(bytes.data(), bytes.size(), matrice_rgb_24bpp_originale, d.rows, d.columns);
    return d;
}

// Each test gets its own temporary folder, named by process id and test name so concurrent runs do
// not collide, and starts with the frame buffer filled with 0xAB and the global size zeroed, so
// both stray writes and an unset size can be seen.
class PictureFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() /
              ("orvex_pictures_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Removing first clears what a run that stopped before TearDown left behind.
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::fill_n(matrice_rgb_24bpp_originale, frame_buffer_size, uint8_t(0xAB));
        altezza = larghezza = 0;
    }
    void TearDown() override { fs::remove_all(dir); }

    // The temporary stream closes at the end of the statement, so the file is complete before its
    // path is used.
    std::string file(const std::string &name, const Bytes &bytes)
    {
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }
    // An unreadable path gives an empty vector rather than an error.
    Bytes read(const std::string &path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path dir;
};

TEST_F(PictureFiles, JpegSetsTheSizeAndRewritesOnlyItsOwnBytes)
{
    const Bytes jpeg = colour_jpeg(640, 480);
    Lettura_Immagine_JPG(file("Connecting.jpg", jpeg).c_str(), matrice_rgb_24bpp_originale);
    EXPECT_EQ(altezza, 480u);
    EXPECT_EQ(larghezza, 640u);
    // 640 x 480 x 3 = 921,600 bytes of packed BGR; everything from there to frame_buffer_size must
    // keep the 0xAB fill.
    EXPECT_EQ(frame_prefix(921600), reference_decode(jpeg, 640, 480));
    EXPECT_TRUE(std::all_of(matrice_rgb_24bpp_originale + 921600,
                            matrice_rgb_24bpp_originale + frame_buffer_size,
                            [](uint8_t b) { return b == 0xAB; }));
}

// A lossless picture drawn as text: each letter one pixel, five columns (not a multiple of 4).
const char *const letters[] = {
    "RGBWK",
    "KRGBW",
    "yKRGB",
};

// Any other letter, 'K' included, gives black.
QRgb colour_of(char letter)
{
    switch (letter) {
    case 'R':
        return qRgb(255, 0, 0);
    case 'G':
        return qRgb(0, 255, 0);
    case 'B':
        return qRgb(0, 0, 255);
    case 'W':
        return qRgb(255, 255, 255);
    case 'y':
        return qRgb(200, 180, 10);
    default:
        return qRgb(0, 0, 0);
    }
}

// Pixel (c, r) takes the colour of letters[r][c]; callers convert it to other formats before
// encoding.
QImage letters_image(QImage::Format format)
{
    QImage image(5, 3, format);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 5; ++c)
            image.setPixel(c, r, colour_of(letters[r][c]));
    return image;
}

// Five columns make 15-byte rows, so a decoder padding rows to 4-byte multiples would shift every
// later row by a byte and fail here.
void expect_letters_in_frame()
{
    ASSERT_EQ(altezza, 3u);
    ASSERT_EQ(larghezza, 5u);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 5; ++c) {
            const uint8_t *p = &matrice_rgb_24bpp_originale[(r * 5 + c) * 3];
            const QRgb want = colour_of(letters[r][c]);
            EXPECT_EQ((std::vector<int>{p[0], p[1], p[2]}),
                      (std::vector<int>{qBlue(want), qGreen(want), qRed(want)}))
                << "row " << r << " column " << c;
        }
    EXPECT_EQ(matrice_rgb_24bpp_originale[45], 0xAB); // packed: nothing past 5 x 3 x 3 bytes
}

// The reader goes by the bytes, not the file name: a PNG saved under a .jpg name must still load.
TEST_F(PictureFiles, PngStoredAsConnectingJpgIsReadLikeAJpeg)
{
    const Bytes png = encode_qimage(letters_image(QImage::Format_RGB32), "PNG");
    const std::string path = file("Connecting.jpg", png);
    Lettura_Immagine_JPG(path.c_str(), matrice_rgb_24bpp_originale);
    expect_letters_in_frame();
}

// decode_picture reports the size instead of setting the globals, so each case copies it into
// altezza and larghezza before the shared check.
TEST_F(PictureFiles, OtherFormatsAndAlphaBecomeThreeBytesPerPixel)
{
    for (const auto &[format, codec] :
         {std::pair{QImage::Format_ARGB32, "PNG"}, std::pair{QImage::Format_Indexed8, "PNG"},
          std::pair{QImage::Format_RGB32, "BMP"}, std::pair{QImage::Format_RGB32, "PPM"}}) {
        SCOPED_TRACE(std::string(codec) + " format " + std::to_string(int(format)));
        QImage image = letters_image(QImage::Format_RGB32).convertToFormat(format);
        const Decoded d = decode(encode_qimage(image, codec));
        ASSERT_TRUE(d.ok);
        altezza = d.rows;
        larghezza = d.columns;
        expect_letters_in_frame();
    }
}

TEST_F(PictureFiles, CmykJpegIsDecodedToo)
{
    // Only the size and the untouched byte just past 40 x 30 x 3 are checked, not the decoded
    // colours.
    const Bytes cmyk(40 * 30 * 4, 0); // print pictures: TurboJPEG alone cannot give them as BGR
    const Decoded d = decode(encode_jpeg(cmyk, 40, 30, TJPF_CMYK, TJSAMP_444));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.rows, 30u);
    EXPECT_EQ(d.columns, 40u);
    EXPECT_EQ(matrice_rgb_24bpp_originale[40 * 30 * 3], 0xAB);
}

TEST_F(PictureFiles, GrayscalePicturesGiveThreeEqualBytes)
{
    // Values i * 13 wrap modulo 256, so the grey levels vary from pixel to pixel.
    Bytes gray(33 * 9);
    for (size_t i = 0; i < gray.size(); ++i)
        gray[i] = uint8_t(i * 13);
    const Bytes jpeg = encode_jpeg(gray, 33, 9, TJPF_GRAY, TJSAMP_GRAY);
    QImage png(33, 9, QImage::Format_Grayscale8);
    for (int r = 0; r < 9; ++r)
        std::copy_n(&gray[size_t(r) * 33], 33, png.scanLine(r));

    // The JPEG is compared with a one-channel reference decode; the PNG, being lossless, must give
    // back its source bytes exactly, each in all three channels.
    for (const auto &[bytes, expected] : {std::pair{jpeg, reference_decode(jpeg, 33, 9, TJPF_GRAY)},
                                          std::pair{encode_qimage(png, "PNG"), gray}}) {
        const Decoded d = decode(bytes);
        ASSERT_TRUE(d.ok);
        ASSERT_EQ(d.rows, 9u);
        ASSERT_EQ(d.columns, 33u);
        for (size_t p = 0; p < expected.size(); ++p) {
            const uint8_t *px = &matrice_rgb_24bpp_originale[3 * p];
            ASSERT_EQ((std::vector<int>{px[0], px[1], px[2]}), (std::vector<int>(3, expected[p])))
                << "pixel " << p;
        }
    }
}

TEST_F(PictureFiles, AnyJpegWidthDecodesPacked)
{
    // Rows of 3, 9, 1923 and 3003 bytes are not multiples of 4, so any row padding would show in
    // the comparison.
    for (const auto &[width, height] : {std::pair{1, 5}, std::pair{3, 7}, std::pair{641, 3},
                                        std::pair{1001, 2}, std::pair{1920, 1200}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        const Bytes jpeg = colour_jpeg(width, height);
        const Decoded d = decode(jpeg);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.rows, uint32_t(height));
        EXPECT_EQ(d.columns, uint32_t(width));
        EXPECT_EQ(frame_prefix(size_t(width) * height * 3), reference_decode(jpeg, width, height));
    }
}

TEST_F(PictureFiles, JpegLargerThanTheBufferIsScaledAtDecodeTime)
{
    // Expected sizes: the largest TurboJPEG factor (n/8, rounded up) that fits 2,304,000 pixels.
    struct Case {
        int width, height;
        uint32_t rows, columns;
    };
    // E.g. 2048 x 1536 at 7/8 is 1792 x 1344 = 2,408,448 pixels, too many, so 6/8 gives 1536 x
    // 1152; 1921 x 1200 misses by 1,200 pixels and drops to 7/8, 1681 x 1050.
    for (const Case &c : {Case{2048, 1536, 1152, 1536}, Case{1921, 1200, 1050, 1681},
                          Case{4000, 600, 525, 3500}, Case{5000, 4000, 1000, 1250}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const Bytes jpeg = colour_jpeg(c.width, c.height);
        const Decoded d = decode(jpeg);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.rows, c.rows);
        EXPECT_EQ(d.columns, c.columns);
        // The reference then decodes at the reported size, which makes TurboJPEG choose the same
        // factor.
        ASSERT_LE(uint64_t(d.rows) * d.columns, plane_size);
        EXPECT_EQ(frame_prefix(size_t(d.rows) * d.columns * 3),
                  reference_decode(jpeg, int(d.columns), int(d.rows)));
    }
}

TEST_F(PictureFiles, OtherPictureLargerThanTheBufferIsScaledKeepingItsAspect)
{
    // Both sides scaled by sqrt(2,304,000 / pixels), rounded down; a single row stays one row,
    // and two rows of a very wide picture become one.
    struct Case {
        int width, height;
        const char *codec;
        uint32_t rows, columns;
    };
    // E.g. 4000 x 1000: sqrt(2,304,000 / 4,000,000) is about 0.759, giving 3035 columns and 758
    // rows. A 2,400,000-pixel single row keeps its one row and is cut to 2,304,000 columns.
    for (const Case &c : {Case{4000, 1000, "PNG", 758, 3035}, Case{1921, 1201, "PNG", 1200, 1919},
                          Case{2400000, 1, "BMP", 1, 2304000},
                          Case{2146820, 2, "BMP", 1, 1572620}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        QImage image(c.width, c.height, QImage::Format_RGB32);
        image.fill(qRgb(10, 20, 30));
        // The buffer is refilled per case, since an earlier case's picture would otherwise cover
        // the byte checked below.
        std::fill_n(matrice_rgb_24bpp_originale, frame_buffer_size, uint8_t(0xAB));
        const Decoded d = decode(encode_qimage(image, c.codec));
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.rows, c.rows);
        EXPECT_EQ(d.columns, c.columns);
        const size_t pixels = size_t(d.rows) * d.columns;
        const uint8_t *last = &matrice_rgb_24bpp_originale[(pixels - 1) * 3];
        // Every source pixel is the same, so the last decoded pixel must be that colour as B, G,
        // R.
        EXPECT_EQ((std::vector<int>{last[0], last[1], last[2]}), (std::vector<int>{30, 20, 10}));
        // When the picture fills the whole plane there is no byte after it to check.
        if (pixels < plane_size) {
            EXPECT_EQ(matrice_rgb_24bpp_originale[pixels * 3], 0xAB);
        }
    }
}

TEST_F(PictureFiles, ShrunkPixelIsTheRoundedMeanOfThePixelsItJoins)
{
    // 1,200,000 x 2 fits as 1,175,755 x 1: every pixel joins both rows (one or two columns of
    // each), so it is the mean of the two colours, 45.5 rounding to 46.
    QImage image(1200000, 2, QImage::Format_RGB32);
    std::fill_n(reinterpret_cast<QRgb *>(image.scanLine(0)), image.width(), qRgb(10, 20, 30));
    std::fill_n(reinterpret_cast<QRgb *>(image.scanLine(1)), image.width(), qRgb(20, 40, 61));
    const Decoded d = decode(encode_qimage(image, "BMP"));
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.rows, 1u);
    ASSERT_EQ(d.columns, 1175755u);
    for (uint32_t x = 0; x < d.columns; ++x) {
        const uint8_t *pixel = &matrice_rgb_24bpp_originale[3 * size_t(x)];
        // Blue (30 + 61) / 2 = 45.5 rounds to 46, green (20 + 40) / 2 = 30, red (10 + 20) / 2 =
        // 15.
        ASSERT_EQ((std::vector<int>{pixel[0], pixel[1], pixel[2]}), (std::vector<int>{46, 30, 15}))
            << "column " << x;
    }
}

TEST_F(PictureFiles, OtherPictureOfMoreThanFourFramesIsRefusedBeforeDecoding)
{
    // A whole 4000 x 2400 picture (9,600,000 pixels), and a BMP whose header claims 2,425,036 x 4
    // pixels over the data of a 4 x 4 one: both refused, the second without reading the rest.
    QImage whole(4000, 2400, QImage::Format_RGB32);
    whole.fill(qRgb(10, 20, 30));
    // Both exceed four times 2,304,000 = 9,216,000 pixels: 9,600,000 and 2,425,036 x 4 =
    // 9,700,144.
    Bytes claiming = encode_qimage(QImage(4, 4, QImage::Format_RGB32), "BMP");
    ASSERT_GT(claiming.size(), 22u);
    const uint32_t width = 2425036; // little-endian at byte 18 of a BMP
    // The width field is overwritten byte by byte, lowest first.
    for (int i = 0; i < 4; ++i)
        claiming[18 + i] = uint8_t(width >> (8 * i));
    for (const Bytes &picture : {encode_qimage(whole, "PNG"), claiming})
        EXPECT_FALSE(decode(picture).ok);
}

TEST_F(PictureFiles, JpegWithStrayBytesBeforeItsEndMarkerStillDecodes)
{
    const Bytes jpeg = colour_jpeg(64, 48);
    // The last two bytes, the end marker FF D9, are dropped and put back after two bytes that
    // belong to no segment; the output must equal a decode of the unaltered file.
    Bytes stray(jpeg.begin(), jpeg.end() - 2);
    stray.insert(stray.end(), {0x00, 0x17, 0xFF, 0xD9}); // two bytes no segment claims
    const Decoded d = decode(stray);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(frame_prefix(64 * 48 * 3), reference_decode(jpeg, 64, 48));
}

TEST_F(PictureFiles, JpegLackingOnlyItsEndMarkerDecodesWholeOneCutInsideAScanIsRefused)
{
    const Bytes pixels = pattern(320, 240);
    struct Case {
        const char *what;
        Bytes jpeg;
    };
    for (const Case &c :
         {Case{"baseline 4:2:0", encode_jpeg(pixels, 320, 240, TJPF_BGR, TJSAMP_420)},
          Case{"baseline 4:4:4", encode_jpeg(pixels, 320, 240, TJPF_BGR, TJSAMP_444)},
          Case{"progressive",
               encode_jpeg(pixels, 320, 240, TJPF_BGR, TJSAMP_420, TJFLAG_PROGRESSIVE)}}) {
        SCOPED_TRACE(c.what);
        const Bytes whole = reference_decode(c.jpeg, 320, 240);
        for (size_t dropped : {1, 2}) { // the end marker, or its second byte only
            const Decoded d = decode(Bytes(c.jpeg.begin(), c.jpeg.end() - long(dropped)));
            ASSERT_TRUE(d.ok) << dropped;
            // The comparison covers exactly the picture's bytes, so data left by an earlier case
            // cannot hide a short decode.
            EXPECT_EQ(frame_prefix(whole.size()), whole);
        }
        // Ten bytes short of the end marker: the last scan lacks its data.
        EXPECT_FALSE(decode(Bytes(c.jpeg.begin(), c.jpeg.end() - 12)).ok);
    }
}

// Copies a JPEG with the frame size in its SOF header replaced, and no picture data behind it
// that could matter: the size alone must decide.
Bytes with_header_size(Bytes jpeg, int width, int height)
{
    // Starting at 2 skips the start-of-image marker. After an SOF0 or SOF2 marker come a two-byte
    // length and a precision byte, then height and width as big-endian 16-bit values, at i + 5 and
    // i + 7. With no such marker the copy is returned unchanged.
    for (size_t i = 2; i + 8 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            jpeg[i + 5] = uint8_t(height >> 8);
            jpeg[i + 6] = uint8_t(height);
            jpeg[i + 7] = uint8_t(width >> 8);
            jpeg[i + 8] = uint8_t(width);
            break;
        }
    return jpeg;
}

TEST_F(PictureFiles, BytesThatAreNotAPictureAreRefused)
{
    const Bytes jpeg = colour_jpeg(64, 48);
    const Bytes big_jpeg = colour_jpeg(640, 480);
    const Bytes png = encode_qimage(letters_image(QImage::Format_RGB32), "PNG");
    const Bytes text = {'<', 'h', 't', 'm', 'l', '>', 'n', 'o', '<', '/', 'h', 't', 'm', 'l', '>'};
    struct Case {
        const char *what;
        Bytes bytes;
    };
    const auto first = [](const Bytes &b, size_t n) {
        return Bytes(b.begin(), b.begin() + long(n));
    };
    // The 60000 x 60000 header claims 3.6 billion pixels, so the size alone must refuse it,
    // whatever data follows.
    for (const Case &c : {Case{"empty", {}}, Case{"text", text},
                          Case{"jpeg cut before its scan", first(jpeg, jpeg.size() / 2)},
                          Case{"jpeg cut in its scan", first(big_jpeg, big_jpeg.size() * 3 / 5)},
                          Case{"jpeg start marker only", first(jpeg, 3)},
                          Case{"png cut in half", first(png, png.size() / 2)},
                          Case{"jpeg of 60000 x 60000", with_header_size(jpeg, 60000, 60000)}}) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(decode(c.bytes).ok);
    }
}

TEST_F(PictureFiles, MissingOrUndecodableStartUpPictureEndsWithExitCode1)
{
    const Bytes jpeg = colour_jpeg(64, 48);
    const std::string paths[] = {
        (dir / "missing.jpg").string(),
        file("empty.jpg", {}),
        file("text.jpg", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'}),
        file("cut.jpg", Bytes(jpeg.begin(), jpeg.begin() + 200)),
        dir.string(), // a folder under the picture's name
    };
    // EXPECT_EXIT runs the reader in a child process, so each path can end a process with exit
    // code 1 while the test goes on; the empty pattern accepts any error output.
    for (const std::string &path : paths) {
        SCOPED_TRACE(path);
        EXPECT_EXIT(Lettura_Immagine_JPG(path.c_str(), matrice_rgb_24bpp_originale),
                    ::testing::ExitedWithCode(1), "");
    }
}

// All quantisation values of every DQT segment before the scan, or empty if there is none.
std::vector<int> quantisation_values(const Bytes &jpeg)
{
    std::vector<int> values;
    size_t i = 2;
    // Each segment is FF, a marker byte and a big-endian length that counts itself, so the next
    // marker lies at i + 2 + length; the walk stops at start of scan (FF DA) or at any byte that
    // is not a marker.
    while (i + 4 <= jpeg.size() && jpeg[i] == 0xFF && jpeg[i + 1] != 0xDA) {
        const size_t length = size_t(jpeg[i + 2]) << 8 | jpeg[i + 3];
        if (jpeg[i + 1] == 0xDB)
            for (size_t t = i + 4; t < i + 2 + length;) {
                // The high nibble of the table's first byte is its precision: nonzero means 16-bit
                // values.
                const bool sixteen_bit = jpeg[t] >> 4;
                ++t;
                for (int k = 0; k < 64; ++k, t += sixteen_bit ? 2 : 1)
                    values.push_back(sixteen_bit ? jpeg[t] << 8 | jpeg[t + 1] : jpeg[t]);
            }
        i += 2 + length;
    }
    return values;
}

// The largest difference between the file's own planes, as stored, and the frame's: brightness
// of every pixel, colour of every 2 x 2 block (averaged over the pixels it has at an edge).
int worst_yuv_difference(const Bytes &jpeg, const Bytes &bgr, int width, int height)
{
    // The stored luma plane is padded to whole 2 x 2 blocks; the first width x height count.
    const int yw = tjPlaneWidth(0, width, TJSAMP_420), yh = tjPlaneHeight(0, height, TJSAMP_420);
    const int cw = tjPlaneWidth(1, width, TJSAMP_420), ch = tjPlaneHeight(1, height, TJSAMP_420);
    Bytes y(size_t(yw) * yh), cb(size_t(cw) * ch), cr(size_t(cw) * ch);
    unsigned char *planes[3] = {y.data(), cb.data(), cr.data()};
    int strides[3] = {yw, cw, cw};
    tjhandle handle = tjInitDecompress();
    // Decoding to planes skips colour conversion, so the stored samples themselves are compared
    // with full-range BT.601 values computed from the source; a failed decode returns 1000, above
    // any tolerance.
    const int status = tjDecompressToYUVPlanes(handle, jpeg.data(), jpeg.size(), planes, width,
                                               strides, height, 0);
    tjDestroy(handle);
    if (status != 0)
        return 1000;
    auto channel = [&](int r, int c, int k) {
        return double(bgr[(size_t(r) * width + c) * 3 + k]);
    };
    int worst = 0;
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            const double luma =
                0.299 * channel(r, c, 2) + 0.587 * channel(r, c, 1) + 0.114 * channel(r, c, 0);
            worst = std::max(worst, int(std::abs(std::lround(luma) - y[size_t(r) * yw + c])));
        }
    for (int r = 0; r < ch; ++r)
        for (int c = 0; c < cw; ++c) {
            double blue = 0, red = 0;
            int count = 0;
            // Edge blocks average only the pixels they have; at 641 x 479 the chroma planes are
            // 321 x 240 and the last block holds one pixel.
            for (int i = 2 * r; i < std::min(2 * r + 2, height); ++i)
                for (int j = 2 * c; j < std::min(2 * c + 2, width); ++j, ++count) {
                    const double R = channel(i, j, 2), G = channel(i, j, 1), B = channel(i, j, 0);
                    blue += 128 - 0.168736 * R - 0.331264 * G + 0.5 * B;
                    red += 128 + 0.5 * R - 0.418688 * G - 0.081312 * B;
                }
            const size_t at = size_t(r) * cw + c;
            worst = std::max(worst, int(std::abs(std::lround(blue / count) - cb[at])));
            worst = std::max(worst, int(std::abs(std::lround(red / count) - cr[at])));
        }
    return worst;
}

TEST_F(PictureFiles, WrittenJpegHasTheFrameSizeAndQuality100Tables)
{
    for (const auto &[width, height] :
         {std::pair{641, 479}, std::pair{640, 480}, std::pair{1, 1}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        const Bytes frame = pattern(width, height);
        // The writer takes its size from the globals, so they are set alongside the buffer.
        std::copy(frame.begin(), frame.end(), matrice_rgb_24bpp_originale);
        larghezza = uint32_t(width);
        altezza = uint32_t(height);
        const std::string path = (dir / "Last_Image.jpg").string();
        ASSERT_TRUE(Scrittura_Immagine_JPG(path.c_str(), matrice_rgb_24bpp_originale));

        const Bytes jpeg = read(path);
        tjhandle handle = tjInitDecompress();
        int w = 0, h = 0, subsampling = -1, colorspace = -1;
        ASSERT_EQ(tjDecompressHeader3(handle, jpeg.data(), jpeg.size(), &w, &h, &subsampling,
                                      &colorspace),
                  0);
        tjDestroy(handle);
        EXPECT_EQ(w, width);
        EXPECT_EQ(h, height);
        EXPECT_EQ(subsampling, TJSAMP_420);
        const std::vector<int> q = quantisation_values(jpeg);
        EXPECT_EQ(q.size(), 128u); // luminance and chrominance
        // Two tables of 64 values all equal to 1 is the quality-100 result; the small tolerance
        // below then covers rounding in colour conversion and subsampling.
        EXPECT_TRUE(std::all_of(q.begin(), q.end(), [](int v) { return v == 1; }));
        EXPECT_LE(worst_yuv_difference(jpeg, frame, width, height), 3);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1)
            << "no temporary file left beside it";
    }
}

// A missing folder, zero rows, zero columns and 1201 x 1920 = 2,305,920 pixels, more than the
// 2,304,000 the tests name, must each be reported, and no file may remain at the path.
TEST_F(PictureFiles, WriterReportsWhatItCannotWrite)
{
    larghezza = 64;
    altezza = 48;
    EXPECT_FALSE(Scrittura_Immagine_JPG((dir / "no_folder" / "Last_Image.jpg").c_str(),
                                        matrice_rgb_24bpp_originale));
    const std::string path = (dir / "Last_Image.jpg").string();
    for (const auto &[rows, columns] :
         {std::pair{0u, 64u}, std::pair{48u, 0u}, std::pair{1201u, 1920u}}) {
        altezza = rows;
        larghezza = columns;
        EXPECT_FALSE(Scrittura_Immagine_JPG(path.c_str(), matrice_rgb_24bpp_originale));
    }
    EXPECT_FALSE(fs::exists(path));
}

TEST(EncoderLookup, ExactCaseSensitiveMimeType)
{
    struct Case {
        const char *format;
        int index;
    };
    // Only the exact string "image/jpeg" gives index 0; a change of case, a trailing space,
    // another type, an empty string or null all give -1.
    for (const Case &c : {Case{"image/jpeg", 0}, Case{"image/JPEG", -1}, Case{"Image/jpeg", -1},
                          Case{"image/jpeg ", -1}, Case{"image/jpg", -1}, Case{"image/png", -1},
                          Case{"", -1}, Case{nullptr, -1}}) {
        SCOPED_TRACE(c.format ? c.format : "null");
        EXPECT_EQ(GetEncoderClsid(c.format), c.index);
    }
}

} // namespace
