#pragma once

// Pictures for tests that compare what the host draws: a PNG decoded to pixels, and how many pixels of
// two pictures of the same size differ by more than a tolerance.

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

// A decoded PNG, ARGB32 premultiplied; empty when it cannot be read.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t at(int x, int y) const { return pixels.at(static_cast<std::size_t>(y * width + x)); }
    static int alpha(std::uint32_t p) { return static_cast<int>(p >> 24); }
};

inline Picture decodePNG(const std::string& png) {
    struct Source {
        const std::string& bytes;
        std::size_t at = 0;
    } source{png};
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(
        [](void* closure, unsigned char* out, unsigned int length) {
            auto* s = static_cast<Source*>(closure);
            if (s->bytes.size() - s->at < length) return CAIRO_STATUS_READ_ERROR;
            std::memcpy(out, s->bytes.data() + s->at, length);
            s->at += length;
            return CAIRO_STATUS_SUCCESS;
        },
        &source);
    Picture picture;
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(surface);
        picture.width = cairo_image_surface_get_width(surface);
        picture.height = cairo_image_surface_get_height(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        for (int y = 0; y < picture.height; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
            picture.pixels.insert(picture.pixels.end(), row, row + picture.width);
        }
    }
    cairo_surface_destroy(surface);
    return picture;
}

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline std::string sizeText(const Picture& picture) {
    return std::to_string(picture.width) + " x " + std::to_string(picture.height);
}

// Pixels whose channels differ by more than `tolerance` of 255 in some channel. Only pictures of one size
// compare: a picture that could not be decoded, or two of different sizes, throw with both sizes named,
// which fails the test that asked.
inline std::size_t differingPixels(const Picture& a, const Picture& b, int tolerance) {
    if (a.pixels.empty() || b.pixels.empty())
        throw std::invalid_argument("cannot compare pictures: " + std::string(a.pixels.empty() ? "the first" : "the second") +
                                    " is empty or could not be decoded (" + sizeText(a) + " and " + sizeText(b) + ")");
    if (a.width != b.width || a.height != b.height)
        throw std::invalid_argument("cannot compare pictures of different sizes: " + sizeText(a) + " and " + sizeText(b));
    std::size_t count = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        for (int shift = 0; shift < 32; shift += 8) {
            const int d = std::abs(static_cast<int>((a.pixels[i] >> shift) & 0xff) - static_cast<int>((b.pixels[i] >> shift) & 0xff));
            if (d > tolerance) {
                ++count;
                break;
            }
        }
    }
    return count;
}

// The mean of each channel (alpha, red, green, blue, premultiplied) over the pixels inside the
// rectangle [x0, x1) x [y0, y1), clipped to the picture; zeros when nothing of it lies inside.
struct MeanColor {
    double channels[4] = {0, 0, 0, 0};  // alpha, red, green, blue
};
inline MeanColor meanColor(const Picture& picture, int x0, int y0, int x1, int y1) {
    MeanColor mean;
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, picture.width);
    y1 = std::min(y1, picture.height);
    if (x1 <= x0 || y1 <= y0) return mean;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const std::uint32_t p = picture.at(x, y);
            for (int c = 0; c < 4; ++c) mean.channels[c] += static_cast<double>((p >> (24 - 8 * c)) & 0xff);
        }
    }
    for (double& c : mean.channels) c /= static_cast<double>((x1 - x0) * (y1 - y0));
    return mean;
}

}  // namespace testsupport
