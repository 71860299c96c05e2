// The scene: sky, a facade with windows, pavement, a parked car and a hedge, each surface with
// noise-like texture at two scales, lit from one side, plus per-channel sensor noise (about 3
// levels) that changes every frame, as a real sensor's does.
#include "camera_frames.h"

#include "frame_buffer.h"
#include "parameters.h"
#include "picture_files.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace {

uint32_t hash(uint32_t a, uint32_t b, uint32_t c)
{
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ c * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

// Smooth texture in 0 ... 1: random values on a grid of `cell` pixels, blended between.
double texture(double x, double y, double cell, uint32_t seed)
{
    const double gx = x / cell, gy = y / cell;
    const uint32_t ix = uint32_t(gx), iy = uint32_t(gy);
    const double fx = gx - ix, fy = gy - iy;
    auto at = [&](uint32_t a, uint32_t b) { return (hash(a, b, seed) & 0xFFFF) / 65535.0; };
    const double top = at(ix, iy) * (1 - fx) + at(ix + 1, iy) * fx;
    const double bottom = at(ix, iy + 1) * (1 - fx) + at(ix + 1, iy + 1) * fx;
    return top * (1 - fy) + bottom * fy;
}

// Red, green, blue of the scene at (x, y), before noise.
void scene(double x, double y, double w, double h, uint32_t step, double rgb[3])
{
    const double u = x / w, v = y / h, s = h / 480.0; // s: texture scale with the frame
    const double fine = texture(x, y, 3 * s, 1), coarse = texture(x, y, 40 * s, 2);
    double r, g, b;
    if (v < 0.25) { // sky, brighter towards the horizon
        r = 120 + 60 * v / 0.25, g = 160 + 40 * v / 0.25, b = 215 + 15 * coarse;
    } else if (v < 0.70) { // plaster facade with two rows of windows
        const double wx = std::fmod(u * 8, 1.0), wy = std::fmod((v - 0.25) / 0.225, 1.0);
        const bool window = wx > 0.25 && wx < 0.75 && wy > 0.2 && wy < 0.75;
        const double tone = 150 + 40 * coarse + 25 * fine;
        if (window)
            r = 40 + 50 * coarse, g = 55 + 45 * coarse, b = 70 + 40 * coarse + 10 * fine;
        else
            r = tone + 20, g = tone + 5, b = tone - 15;
    } else { // pavement, a parked car, a hedge at the right
        const double grey = 95 + 45 * fine + 30 * coarse;
        r = grey, g = grey, b = grey + 4;
        if (u > 0.55 && u < 0.80 && v > 0.72 && v < 0.86) // car body with a highlight
            r = 150 + 80 * (1 - (v - 0.72) / 0.14), g = 25 + 20 * fine, b = 30 + 20 * fine;
        if (u > 0.85 && v > 0.66)
            r = 30 + 40 * fine, g = 80 + 70 * fine * coarse, b = 30 + 25 * fine;
    }
    if (step != 0) { // a person in a dark coat and blue jeans
        const double cx = w * (0.15 + 0.06 * step), top = h * 0.52, tall = h * 0.35;
        const double dx = (x - cx) / (tall * 0.16), dy = (y - top) / tall;
        if (dy > 0 && dy < 1 && std::abs(dx) < 1) {
            const double shade = 0.8 + 0.2 * fine;
            if (dy < 0.12)
                r = 170 * shade, g = 130 * shade, b = 110 * shade; // face
            else if (dy < 0.55)
                r = 45 * shade, g = 40 * shade, b = 38 * shade; // coat
            else
                r = 50 * shade, g = 70 * shade, b = 120 * shade; // jeans
        }
    }
    const double light = 0.75 + 0.35 * u; // sun from the right
    rgb[0] = r * light, rgb[1] = g * light, rgb[2] = b * light;
}

std::vector<uint8_t> make_jpeg(uint32_t width, uint32_t height, uint32_t step)
{
    std::vector<uint8_t> rgb(size_t(3) * width * height);
    for (uint32_t i = 0; i < height; ++i)
        for (uint32_t j = 0; j < width; ++j) {
            double c[3];
            scene(j, i, width, height, step, c);
            for (int k = 0; k < 3; ++k) {
                const uint32_t n = hash(i * 4096 + j, uint32_t(k), step + 100);
                // Three uniform draws summed: bell-shaped, about 3 levels of spread.
                const double noise = ((n & 0xFF) + (n >> 8 & 0xFF) + (n >> 16 & 0xFF)) / 85.0 - 4.5;
                rgb[(size_t(i) * width + j) * 3 + k] =
                    uint8_t(std::clamp(c[k] + noise, 0.0, 255.0));
            }
        }
    tjhandle handle = tjInitCompress();
    unsigned char *jpeg = nullptr;
    unsigned long size = 0;
    tjCompress2(handle, rgb.data(), int(width), 0, int(height), TJPF_RGB, &jpeg, &size, TJSAMP_420,
                88, 0);
    std::vector<uint8_t> bytes(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(handle);
    return bytes;
}

} // namespace

const std::vector<uint8_t> &camera_jpeg(uint32_t width, uint32_t height, uint32_t step)
{
    static std::map<std::tuple<uint32_t, uint32_t, uint32_t>, std::vector<uint8_t>> made;
    auto &bytes = made[{width, height, step}];
    if (bytes.empty())
        bytes = make_jpeg(width, height, step);
    return bytes;
}

void load_camera_frame(uint32_t width, uint32_t height, uint32_t step)
{
    const std::vector<uint8_t> &bytes = camera_jpeg(width, height, step);
    uint32_t rows = 0, columns = 0;
    decode_picture(bytes.data(), bytes.size(), matrice_rgb_24bpp_originale, rows, columns);
    altezza = rows;
    larghezza = columns;
}

void use_defaults()
{
    use_default_parameters();
    std::fill_n(matrice_grayscale_dei_pixel_sensibili_8bpp, plane_size, uint8_t(1));
}
