// Camera-like JPEG frames for the benchmarks: a street scene with textured surfaces, soft
// lighting and sensor noise, encoded at quality 88 with 4:2:0 chroma, as network cameras send.
#pragma once

#include <cstdint>
#include <vector>

// The JPEG of the scene at this size; `step` moves a person across it (0 = nobody). Made once
// per size and step, then kept.
const std::vector<uint8_t> &camera_jpeg(uint32_t width, uint32_t height, uint32_t step);

// Decodes camera_jpeg(width, height, step) into the frame buffer and sets altezza, larghezza.
void load_camera_frame(uint32_t width, uint32_t height, uint32_t step);

// Every parameter at its default, every pixel sensitive.
void use_defaults();
