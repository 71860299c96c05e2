// Sizes every layer agrees on: the largest frame the planes hold, and the window's display area
// that every frame is stretched over.
#pragma once

#include <cstdint>

constexpr uint32_t max_columns = 1920;
constexpr uint32_t max_rows = 1200;
constexpr uint32_t plane_size = max_columns * max_rows; // 2,304,000
constexpr uint32_t frame_buffer_size = 3 * plane_size;  // 6,912,000

// The display area, in client pixels from the dialog's top-left corner.
constexpr int display_width = 640;
constexpr int display_height = 480;
