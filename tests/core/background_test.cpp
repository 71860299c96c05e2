// Background: adaptation steps against the double formula, replacement timing with and without
// masses, the rectangle copy's bounds, and modes no list offers.
#include "background.h"
#include "frame_buffer.h"
#include "mass_labelling.h"
#include "parameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// The planes are listed in red, green, blue order, so loops over k treat all three alike.
uint8_t *const background_planes[3] = {
    matrice_red_dello_sfondo_8bpp, matrice_green_dello_sfondo_8bpp, matrice_blue_dello_sfondo_8bpp};
uint8_t *const filtered_planes[3] = {matrice_red_filtrata_8bpp, matrice_green_filtrata_8bpp,
                                     matrice_blue_filtrata_8bpp};

class Background : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 5 x 13 gives 65 pixels.
        altezza = 5;
        larghezza = 13; // more pixels than one vector holds, fewer than two
        frames_per_secondo = 1;
        // Counters and planes are cleared so each test, and each case that calls SetUp again,
        // starts from zero.
        enumerazione_delle_masse_intruse_corrente = 0;
        numero_di_frames_attualmente_elaborati = 0;
        for (int k = 0; k < 3; ++k) {
            std::memset(background_planes[k], 0, plane_size);
            std::memset(filtered_planes[k], 0, plane_size);
        }
    }
    static uint32_t n() { return altezza * larghezza; }
    static void fill(uint8_t *const planes[3], uint8_t value)
    {
        for (int k = 0; k < 3; ++k)
            std::memset(planes[k], value, n());
    }
    // True when all three background planes hold `value` over the frame.
    static bool background_is(uint8_t value)
    {
        for (int k = 0; k < 3; ++k)
            for (uint32_t p = 0; p < n(); ++p)
                if (background_planes[k][p] != value)
                    return false;
        return true;
    }
};

// Each mode moves a uniform background from one byte toward the current byte, and every plane must
// land on the expected byte. For example, mode 11 moves 100 toward 200 only to 101, but toward 255
// to 102. The frame counter is set to 41 so a change to it would show.
TEST_F(Background, AdaptationSteps)
{
    struct Case {
        uint32_t mode;
        uint8_t background, current, expected;
    };
    const std::vector<Case> cases = {
        {11, 100, 200, 101}, {11, 100, 101, 101}, {11, 200, 100, 199}, {11, 100, 255, 102},
        {15, 100, 200, 112}, {15, 0, 255, 31},    {15, 255, 0, 224},   {16, 0, 10, 3},
        {17, 0, 255, 128},   {17, 255, 0, 127},   {18, 3, 250, 250},   {18, 250, 3, 3},
        {12, 77, 77, 77},    {14, 0, 0, 0},       {13, 255, 255, 255},
    };
    for (const Case &c : cases) {
        sostituzione_oppure_aggiornamento_dello_sfondo = c.mode;
        fill(background_planes, c.background);
        fill(filtered_planes, c.current);
        numero_di_frames_attualmente_elaborati = 41;
        Sostituzione_Oppure_Aggiornamento_Dello_Sfondo(enumerazione_delle_masse_intruse_corrente);
        EXPECT_TRUE(background_is(c.expected))
            << "mode " << c.mode << ": " << int(c.background) << " toward " << int(c.current)
            << " gives " << int(matrice_red_dello_sfondo_8bpp[0]) << ", want " << int(c.expected);
        EXPECT_EQ(numero_di_frames_attualmente_elaborati, 41u) << "adaptation leaves the counter";
    }
}

// Every pair of bytes, for whole and fractional percentages, against the double formula. The
// pairs come in two orders: by background byte, and by their difference, where long runs share a
// small difference and each percentage's one-level steps meet their largest difference and the
// next one. A second frame of 255 x 257 pixels takes all pairs but the last, so that the planes
// end part-way through the bytes taken at once; the byte past the frame must stay as it was.
TEST_F(Background, AdaptationEqualsCeilingFormulaForEveryPair)
{
    struct Pair {
        uint8_t background, current;
        int difference() const { return std::abs(background - current); }
    };
    // Index p puts the background byte in its high 8 bits and the current byte in its low 8 bits,
    // covering all 65,536 pairs.
    std::vector<Pair> by_background(256 * 256);
    for (uint32_t p = 0; p < by_background.size(); ++p)
        by_background[p] = {uint8_t(p >> 8), uint8_t(p)};
    // stable_sort keeps pairs with equal difference in background order.
    std::vector<Pair> by_difference = by_background;
    std::stable_sort(by_difference.begin(), by_difference.end(),
                     [](Pair a, Pair b) { return a.difference() < b.difference(); });
    std::vector<double> percents;
    for (int p = 0; p <= 100; ++p)
        percents.push_back(p);
    for (double p : {0.5, 12.5, 33.3, 99.99})
        percents.push_back(p);
    // 256 x 256 holds all 65,536 pairs; 255 x 257 holds 65,535, all but the last.
    const std::pair<uint32_t, uint32_t> shapes[] = {{256, 256}, {255, 257}};
    for (const auto &[rows, columns] : shapes)
        for (const std::vector<Pair> *order : {&by_background, &by_difference})
            for (double percent : percents) {
                altezza = rows;
                larghezza = columns;
                std::vector<uint8_t> bg(n()), cur(n());
                for (uint32_t p = 0; p < n(); ++p) {
                    bg[p] = (*order)[p].background;
                    cur[p] = (*order)[p].current;
                }
                for (int k = 0; k < 3; ++k) {
                    std::memcpy(background_planes[k], bg.data(), n());
                    // The green input equals the background, so green checks that equal bytes
                    // never move.
                    std::memcpy(filtered_planes[k], k == 1 ? bg.data() : cur.data(), n());
                    // A sentinel byte just past the frame in each plane must come out still 0x5A.
                    background_planes[k][n()] = 0x5A;
                    filtered_planes[k][n()] = 0xA5;
                }
                Adeguamento_Dello_Sfondo(background_planes[0], background_planes[1],
                                         background_planes[2], filtered_planes[0],
                                         filtered_planes[1], filtered_planes[2], altezza, larghezza,
                                         percent);
                int wrong = 0;
                for (uint32_t p = 0; p < n(); ++p) {
                    const uint8_t b = bg[p], c = cur[p];
                    const uint32_t d = b >= c ? b - c : c - b;
                    // step is the ceiling of difference x P / 100. For background 0, current 255
                    // and P 12.5, that is 31.875, rounded up to 32, so the expected byte is 32.
                    const auto step = uint32_t(std::ceil(double(d) * percent / 100.0));
                    const uint8_t want = uint8_t(b >= c ? b - step : b + step);
                    wrong += matrice_red_dello_sfondo_8bpp[p] != want;
                    wrong += matrice_blue_dello_sfondo_8bpp[p] != want;
                    wrong += matrice_green_dello_sfondo_8bpp[p] != b; // current equal to background
                }
                for (int k = 0; k < 3; ++k)
                    wrong += background_planes[k][n()] != 0x5A;
                EXPECT_EQ(wrong, 0) << rows << " x " << columns << ", P = " << percent
                                    << (order == &by_difference ? ", by difference" : "");
            }
}

// A percentage above 100, or infinite, must stop at the current byte 255. A negative or NaN
// percentage must leave the background at 0.
TEST_F(Background, PercentagesOutsideTheRangeNeverOvershoot)
{
    struct Case {
        double percent;
        uint8_t expected; // for background 0 against current 255
    };
    const std::vector<Case> cases = {{150.0, 255},
                                     {1e300, 255},
                                     {std::numeric_limits<double>::infinity(), 255},
                                     {-5.0, 0},
                                     {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const Case &c : cases) {
        fill(background_planes, 0);
        fill(filtered_planes, 255);
        Adeguamento_Dello_Sfondo(background_planes[0], background_planes[1], background_planes[2],
                                 filtered_planes[0], filtered_planes[1], filtered_planes[2],
                                 altezza, larghezza, c.percent);
        EXPECT_TRUE(background_is(c.expected)) << "P = " << c.percent;
    }
}

TEST_F(Background, ModeEighteenCopiesTheFrame)
{
    sostituzione_oppure_aggiornamento_dello_sfondo = 18;
    for (int k = 0; k < 3; ++k)
        for (uint32_t p = 0; p < n(); ++p) {
            // Different patterns per plane and per pixel show that each plane is copied from its
            // own filtered plane.
            background_planes[k][p] = uint8_t(p * 37 + k);
            filtered_planes[k][p] = uint8_t(p * 101 + 7 * k);
        }
    Sostituzione_Oppure_Aggiornamento_Dello_Sfondo(enumerazione_delle_masse_intruse_corrente);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(std::memcmp(background_planes[k], filtered_planes[k], n()), 0) << "plane " << k;
}

// Armed frames 1, 2, ... with the filtered frame holding its own number: the frames on which
// the background takes that number are the replacements.
std::set<uint32_t> replacement_frames(uint32_t frames, const std::set<uint32_t> &with_masses)
{
    // The filtered frame is filled with the frame number, at most 30 here so it fits a byte. The
    // background's last blue byte then equals that number only on a replacement. Frames listed in
    // with_masses report 3 masses.
    std::set<uint32_t> replaced;
    for (uint32_t frame = 1; frame <= frames; ++frame) {
        ++numero_di_frames_attualmente_elaborati; // as the armed sequence does first
        enumerazione_delle_masse_intruse_corrente = with_masses.count(frame) ? 3 : 0;
        for (int k = 0; k < 3; ++k)
            std::memset(filtered_planes[k], int(frame), altezza * larghezza);
        Sostituzione_Oppure_Aggiornamento_Dello_Sfondo(enumerazione_delle_masse_intruse_corrente);
        if (matrice_blue_dello_sfondo_8bpp[altezza * larghezza - 1] == frame)
            replaced.insert(frame);
    }
    return replaced;
}

// Mode 10 at one frame a second replaces every 7th frame with no masses. A mass on a due frame
// delays the replacement to the next frame, and when masses persist the wait stops at twice the
// period, as on frames 14 and 28.
TEST_F(Background, ReplacementTiming)
{
    struct Case {
        std::string name;
        uint32_t mode, fps;
        std::set<uint32_t> masses, expected;
    };
    std::set<uint32_t> every_frame;
    for (uint32_t frame = 1; frame <= 30; ++frame)
        every_frame.insert(frame);
    const std::vector<Case> cases = {
        {"mode 10, no masses", 10, 1, {}, {7, 14, 21, 28}},
        {"masses on 7 to 13: the wait ends at twice the period",
         10,
         1,
         {7, 8, 9, 10, 11, 12, 13},
         {14, 21, 28}},
        {"masses on 7 only", 10, 1, {7}, {8, 15, 22, 29}},
        {"masses on every frame", 10, 1, every_frame, {14, 28}},
        {"mode 9 at 2 frames a second", 9, 2, {}, {30}},
    };
    for (const Case &c : cases) {
        // SetUp is called again so each case starts with a zero counter and cleared planes.
        SetUp();
        sostituzione_oppure_aggiornamento_dello_sfondo = c.mode;
        frames_per_secondo = c.fps;
        EXPECT_EQ(replacement_frames(30, c.masses), c.expected) << c.name;
    }
}

// At 10 frames a second mode 1 replaces at 38,400 counted frames, or 76,800 while masses exist. A
// replacement resets the counter to 0; otherwise the counter is left as it was.
TEST_F(Background, LongestPeriod)
{
    sostituzione_oppure_aggiornamento_dello_sfondo = 1;
    frames_per_secondo = 10; // 38,400 frames, 76,800 while masses persist
    struct Case {
        uint32_t counted;
        // Mass counts of 1 and 255 both count as masses present.
        uint8_t masses;
        bool replaced;
    };
    const std::vector<Case> cases = {{38399, 0, false},
                                     {38400, 0, true},
                                     {38400, 1, false},
                                     {76799, 255, false},
                                     {76800, 255, true}};
    for (const Case &c : cases) {
        fill(background_planes, 1);
        fill(filtered_planes, 2);
        numero_di_frames_attualmente_elaborati = c.counted;
        enumerazione_delle_masse_intruse_corrente = c.masses;
        Sostituzione_Oppure_Aggiornamento_Dello_Sfondo(enumerazione_delle_masse_intruse_corrente);
        EXPECT_EQ(background_is(2), c.replaced) << c.counted << " frames, " << int(c.masses);
        EXPECT_EQ(numero_di_frames_attualmente_elaborati, c.replaced ? 0u : c.counted);
    }
}

// Modes outside the known ones must leave both the background and the frame counter untouched.
TEST_F(Background, UnknownModesChangeNothing)
{
    for (uint32_t mode : {0u, 19u, 100u, 0xFFFFFFFFu}) {
        sostituzione_oppure_aggiornamento_dello_sfondo = mode;
        fill(background_planes, 9);
        fill(filtered_planes, 200);
        numero_di_frames_attualmente_elaborati = 1000000;
        Sostituzione_Oppure_Aggiornamento_Dello_Sfondo(enumerazione_delle_masse_intruse_corrente);
        EXPECT_TRUE(background_is(9)) << "mode " << mode;
        EXPECT_EQ(numero_di_frames_attualmente_elaborati, 1000000u);
    }
}

// Rows top..bottom and columns left..right are both inclusive. Bounds past the plane are cut back
// to it, a first bound after the last copies nothing, and a plane with zero rows copies nothing
// even when the last row is 2^32 - 1.
TEST_F(Background, RectangleCopy)
{
    // 4 x 6 planes; '#' marks the bytes the rectangle must copy.
    struct Case {
        std::string name;
        uint32_t rows, columns, top, bottom, left, right;
        std::vector<std::string> copied;
    };
    const std::vector<Case> cases = {
        {"inner rectangle", 4, 6, 1, 2, 2, 4, {"......", "..###.", "..###.", "......"}},
        {"whole rows", 4, 6, 1, 3, 0, 5, {"......", "######", "######", "######"}},
        {"bounds past the plane are cut back",
         4,
         6,
         2,
         99,
         4,
         0xFFFFFFFF,
         {"......", "......", "....##", "....##"}},
        {"first row after the last", 4, 6, 3, 2, 0, 5, {"......", "......", "......", "......"}},
        {"first column after the last", 4, 6, 0, 3, 5, 4, {"......", "......", "......", "......"}},
        {"empty frame, last row 2^32 - 1", 0, 6, 0, 0xFFFFFFFF, 0, 5, {}},
    };
    for (const Case &c : cases) {
        // 64 bytes exceed every plane tested here, so bytes past the plane are checked too: they
        // must stay 0.
        std::vector<uint8_t> out[3], in[3];
        for (int k = 0; k < 3; ++k) {
            out[k].assign(64, 0);
            in[k].assign(64, uint8_t(10 + k));
        }
        Sostituzione_Del_Rettangolo_Di_Sfondo(out[0].data(), out[1].data(), out[2].data(),
                                              in[0].data(), in[1].data(), in[2].data(), c.rows,
                                              c.columns, c.top, c.bottom, c.left, c.right);
        for (int k = 0; k < 3; ++k)
            for (uint32_t p = 0; p < out[k].size(); ++p) {
                // The flat index becomes row i and column j. Rows beyond the pattern, including
                // every byte past a 4 x 6 plane, expect 0.
                const uint32_t i = p / c.columns, j = p % c.columns;
                const bool want = i < c.copied.size() && c.copied[i][j] == '#';
                EXPECT_EQ(out[k][p], want ? 10 + k : 0) << c.name << " plane " << k << " at " << p;
            }
    }
}

} // namespace
