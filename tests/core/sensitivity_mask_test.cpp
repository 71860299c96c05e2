// Sensitivity mask: brush cells under a click, whole-image edits, clipping at the image edge,
// and the mask file read at start-up and rewritten after every edit.
#include "sensitivity_mask.h"

#include "frame_buffer.h"
#include "parameters.h"

#include "scratch_directory.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Tests fill and inspect the global mask plane through this alias; edits and reads act on it
// directly.
uint8_t *const mask = matrice_grayscale_dei_pixel_sensibili_8bpp;

// Runs every test in its own scratch folder holding a Resources_Archive, as the program does.
class SensitivityMask : public ScratchDirectory {
protected:
    // The mask file lives under Resources_Archive, since removing that folder makes writing fail
    // in FailedWriteKeepsTheEditInMemory.
    SensitivityMask() : ScratchDirectory("mask", {"Resources_Archive"}) {}

    // Sets the global frame size and brush that the click handling reads.
    static void frame(uint32_t width, uint32_t height, uint32_t brush)
    {
        larghezza = width;
        altezza = height;
        area_elementare_di_desensibilizzazione = brush;
    }
    static std::vector<uint8_t> file_bytes()
    {
        std::ifstream in(sensitive_pixels_path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static bool file_equals_plane()
    {
        const std::vector<uint8_t> bytes = file_bytes();
        // Returns true only when the saved file is exactly plane_size bytes long and matches the
        // plane byte for byte.
        return bytes.size() == plane_size && std::memcmp(bytes.data(), mask, plane_size) == 0;
    }
};

// First index where the plane is not `inside` within the rectangle (of a width-wide image)
// and `outside` everywhere else; -1 when it all matches.
long first_mismatch(uint32_t width, uint32_t first_row, uint32_t last_row, uint32_t first_column,
                    uint32_t last_column, uint8_t inside, uint8_t outside)
{
    // The scan covers the whole plane, not just width × height, so bytes beyond the frame must
    // also equal `outside`. For example, with width 640, p = 700 is row 1, column 60.
    for (uint32_t p = 0; p < plane_size; ++p) {
        const uint32_t row = p / width, column = p % width;
        const bool in =
            row >= first_row && row <= last_row && column >= first_column && column <= last_column;
        if (mask[p] != (in ? inside : outside))
            return long(p);
    }
    return -1;
}

// One click case: the frame, the click and its position, and the expected inclusive cell.
struct CellCase {
    const char *name;
    uint32_t width, height, brush;
    MaskClick click;
    int x, y;
    uint8_t before;                        // the whole plane before the click
    uint32_t row0, row1, column0, column1; // the cell that must change, inclusive
};

TEST_F(SensitivityMask, ClickEditsTheBrushCellUnderTheCursorAndRewritesTheFile)
{
    // The expected cells match a position in a 640 × 480 display scaled to the image and rounded
    // down to a multiple of the brush. For example, x 639 on width 1920 gives 1917, so the brush 8
    // cell is 1912 to 1919; y 479 on height 1200 gives 1197, so the brush 128 cell is rows 1152 to
    // 1199, cut at the last row.
    const CellCase cases[] = {
        {"640x480 brush 64 press at 10,10", 640, 480, 64, MaskClick::LeftDown, 10, 10, 1, 0, 63, 0,
         63},
        {"640x480 brush 64 double-click at 63,63", 640, 480, 64, MaskClick::LeftDoubleClick, 63, 63,
         0, 0, 63, 0, 63},
        {"1920x1080 brush 8 press at 639,479", 1920, 1080, 8, MaskClick::LeftDown, 639, 479, 1,
         1072, 1079, 1912, 1919},
        {"1920x1200 brush 128 cut at the last row", 1920, 1200, 128, MaskClick::LeftDown, 639, 479,
         1, 1152, 1199, 1792, 1919},
        {"1000x700 brush 128 cut at the last column", 1000, 700, 128, MaskClick::LeftDown, 639, 479,
         1, 640, 699, 896, 999},
        {"640x480 brush 128 double-click cut at the corner", 640, 480, 128,
         MaskClick::LeftDoubleClick, 639, 479, 0, 384, 479, 512, 639},
    };
    for (const CellCase &c : cases) {
        SCOPED_TRACE(c.name);
        frame(c.width, c.height, c.brush);
        std::memset(mask, c.before, plane_size);
        // The file is deleted first so file_equals_plane proves that this edit rewrote it.
        fs::remove(sensitive_pixels_path);

        EXPECT_TRUE(edit_sensitivity_mask(mask, altezza, larghezza, c.click, c.x, c.y));
        // Inside the cell the value must be 1 - before: a left press writes 0 and a left
        // double-click writes 1.
        EXPECT_EQ(first_mismatch(c.width, c.row0, c.row1, c.column0, c.column1,
                                 uint8_t(1 - c.before), c.before),
                  -1);
        EXPECT_TRUE(file_equals_plane());
    }
}

TEST_F(SensitivityMask, ClicksOutsideTheDisplayAreaChangeAndWriteNothing)
{
    struct Point {
        uint32_t width, height;
        int x, y;
    };
    // Any point outside 640 × 480 must be rejected whatever the image size. This includes negative
    // coordinates and INT_MAX.
    const Point points[] = {
        {640, 480, 640, 10},       {640, 480, 10, 480},
        {640, 480, 700, 900},      {640, 480, -1, 10},
        {640, 480, 10, -1},        {1920, 1080, 640, 479},
        {1920, 1080, 639, 480},    {1920, 1200, INT_MAX, INT_MAX},
        {1920, 1200, 10, 3579140}, // 1200 * y wraps to 704 in 32 bits: must not land on row 1
    };
    const MaskClick clicks[] = {MaskClick::LeftDown, MaskClick::LeftDoubleClick,
                                MaskClick::RightDown, MaskClick::RightDoubleClick};
    for (const Point &p : points) {
        for (MaskClick click : clicks) {
            SCOPED_TRACE(testing::Message() << p.width << "x" << p.height << " at " << p.x << ","
                                            << p.y << " click " << int(click));
            frame(p.width, p.height, 64);
            std::memset(mask, 2, plane_size); // neither value an edit writes
            EXPECT_FALSE(edit_sensitivity_mask(mask, altezza, larghezza, click, p.x, p.y));
            // first_row 1 after last_row 0 makes the rectangle empty, so every byte must still be
            // 2.
            EXPECT_EQ(first_mismatch(p.width, 1, 0, 1, 0, 0, 2), -1);
            // A rejected click must not create the mask file.
            EXPECT_FALSE(fs::exists(sensitive_pixels_path));
        }
    }
}

TEST_F(SensitivityMask, RightButtonEditsOnlyTheCurrentImageButSavesTheWholePlane)
{
    frame(640, 480, 64);
    std::memset(mask, 0, plane_size);
    std::memset(mask + 307200, 7, plane_size - 307200); // beyond the frame: must stay as it is

    EXPECT_TRUE(edit_sensitivity_mask(mask, altezza, larghezza, MaskClick::RightDown, 300, 200));
    // A right press sets all 640 × 480 = 307200 bytes of the frame to 1, while the tail keeps its
    // 7s.
    EXPECT_EQ(first_mismatch(640, 0, 479, 0, 639, 1, 7), -1);
    // The saved file holds the whole plane, including the untouched tail.
    EXPECT_TRUE(file_equals_plane());

    // A double-click arrives as press then double-click: sensitive first, insensitive at the end.
    EXPECT_TRUE(edit_sensitivity_mask(mask, altezza, larghezza, MaskClick::RightDown, 300, 200));
    EXPECT_TRUE(
        edit_sensitivity_mask(mask, altezza, larghezza, MaskClick::RightDoubleClick, 300, 200));
    // After press then double-click, the frame area ends at 0 and the tail is still 7.
    EXPECT_EQ(first_mismatch(640, 0, 479, 0, 639, 0, 7), -1);
    EXPECT_TRUE(file_equals_plane());
}

TEST_F(SensitivityMask, LeftDoubleClickInItsDeliveryOrderLeavesTheCellSensitive)
{
    frame(640, 480, 64);
    std::memset(mask, 1, plane_size);
    EXPECT_TRUE(edit_sensitivity_mask(mask, altezza, larghezza, MaskClick::LeftDown, 10,
                                      10)); // another cell, stays 0
    // The press at 100,100 clears cell 64 to 127, and the double-click that follows sets it back
    // to 1.
    EXPECT_TRUE(edit_sensitivity_mask(mask, altezza, larghezza, MaskClick::LeftDown, 100, 100));
    EXPECT_TRUE(
        edit_sensitivity_mask(mask, altezza, larghezza, MaskClick::LeftDoubleClick, 100, 100));
    // Only the cell cleared by the press at 10,10 is still 0.
    EXPECT_EQ(first_mismatch(640, 0, 63, 0, 63, 0, 1), -1);
    EXPECT_TRUE(file_equals_plane());

    // A later brush size only changes later clicks.
    area_elementare_di_desensibilizzazione = 8;
    EXPECT_TRUE(edit_sensitivity_mask(mask, altezza, larghezza, MaskClick::LeftDoubleClick, 10,
                                      10)); // cell 8..15
    // Inside the 64-pixel cell, only the 8 × 8 cell from rows 8 to 15 and columns 8 to 15 is back
    // to 1.
    for (uint32_t row = 0; row < 64; ++row)
        for (uint32_t column = 0; column < 64; ++column) {
            const bool small_cell = row >= 8 && row < 16 && column >= 8 && column < 16;
            ASSERT_EQ(mask[row * 640 + column], small_cell ? 1 : 0) << row << "," << column;
        }
}

TEST_F(SensitivityMask, FailedWriteKeepsTheEditInMemory)
{
    // Removing the folder makes every save of the mask file fail.
    fs::remove_all("Resources_Archive");
    frame(640, 480, 64);
    std::memset(mask, 1, plane_size);
    // The edit still reports true and changes memory, so its result reflects the change and not
    // the save.
    EXPECT_TRUE(edit_sensitivity_mask(mask, altezza, larghezza, MaskClick::LeftDown, 10, 10));
    EXPECT_EQ(first_mismatch(640, 0, 63, 0, 63, 0, 1), -1);
    EXPECT_FALSE(write_sensitivity_mask(sensitive_pixels_path, mask));
}

// The fills on a small picture: 6 columns, 5 rows, in a buffer with a guard after the plane.
std::string draw(const std::vector<uint8_t> &buffer, uint32_t columns, uint32_t rows)
{
    std::string picture;
    // Row r starts at r × columns, the same row-major layout the fills use.
    for (uint32_t r = 0; r < rows; ++r) {
        for (uint32_t c = 0; c < columns; ++c)
            picture += char('0' + buffer[r * columns + c]);
        picture += '\n';
    }
    return picture;
}

TEST(RectangleFill, SquarePastTheImageIsCutThereNotWrapped)
{
    // The buffer extends 64 bytes past the plane, all set to 1, so a write past the image would
    // show up.
    std::vector<uint8_t> buffer(plane_size + 64, 1);
    // Arguments are rows 5, columns 6, then rows 3 to 7 and columns 4 to 7. The rows are cut at 4
    // and the columns at 5.
    Desensibilizzazione_Del_Rettangolo(buffer.data(), 5, 6, 3, 7, 4, 7);
    EXPECT_EQ(draw(buffer, 6, 6), "111111\n"
                                  "111111\n"
                                  "111111\n"
                                  "111100\n"
                                  "111100\n"
                                  "111111\n"); // row 5 lies below the image: untouched

    // Rows 4 to 5 and columns 5 to 9 are cut to row 4, column 5 only, which sets that one byte
    // back to 1.
    Sensibilizzazione_Del_Rettangolo(buffer.data(), 5, 6, 4, 4, 5, 9);
    Desensibilizzazione_Del_Rettangolo(buffer.data(), 5, 6, 2, 1, 0, 5); // empty: no rows
    Desensibilizzazione_Del_Rettangolo(buffer.data(), 5, 6, 0, 4, 6, 9); // empty: past the edge
    EXPECT_EQ(draw(buffer, 6, 5), "111111\n"
                                  "111111\n"
                                  "111111\n"
                                  "111100\n"
                                  "111101\n");
}

TEST(RectangleFill, LastCellOfTheLargestFrameStaysInsideThePlane)
{
    std::vector<uint8_t> buffer(plane_size + 4096, 1);
    // Brush 128 on 1920 x 1200: the aligned cell spans rows 1152 to 1279.
    Desensibilizzazione_Del_Rettangolo(buffer.data(), 1200, 1920, 1152, 1279, 1792, 1919);
    // The check covers every byte including the 4096 guard bytes, so rows 1200 to 1279 of the
    // aligned cell must not be written.
    for (size_t p = 0; p < buffer.size(); ++p) {
        const size_t row = p / 1920, column = p % 1920;
        const bool cleared = row >= 1152 && row <= 1199 && column >= 1792;
        ASSERT_EQ(buffer[p], cleared ? 0 : 1) << "byte " << p;
    }
}

TEST_F(SensitivityMask, StartUpReadTakesTheFilesBytesUpToOnePlane)
{
    struct ReadCase {
        const char *name;
        long file_size; // -1: no file
    };
    const ReadCase cases[] = {
        {"no file: all sensitive", -1},
        {"1,000 bytes", 1000},
        {"exactly one plane", long(plane_size)},
        {"longer than a plane", long(plane_size) + 10},
        {"empty file", 0},
    };
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A missing file is modelled with zero bytes and no file written.
        std::vector<uint8_t> bytes(c.file_size < 0 ? 0 : size_t(c.file_size));
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(i % 3); // 0, 1 and 2: any non-zero byte counts as sensitive
        fs::remove(sensitive_pixels_path);
        if (c.file_size >= 0)
            std::ofstream(sensitive_pixels_path, std::ios::binary)
                .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
        std::memset(mask, 0, plane_size); // as at start-up

        read_sensitivity_mask(sensitive_pixels_path, mask);
        long wrong = -1;
        for (size_t p = 0; p < plane_size && wrong < 0; ++p) {
            // With no file every byte must be 1. Otherwise the plane holds the file's bytes as
            // stored up to its length and 0 after it, and bytes past one plane are ignored.
            const uint8_t expected = c.file_size < 0 ? 1 : p < bytes.size() ? bytes[p] : 0;
            if (mask[p] != expected)
                wrong = long(p);
        }
        EXPECT_EQ(wrong, -1);
    }
}

} // namespace
