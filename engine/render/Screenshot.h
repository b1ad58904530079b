#pragma once
// Reading back the frame and writing it as a PNG file.

#include <cstdint>
#include <string>
#include <vector>

namespace qs {

/// An RGBA picture, rows from the top.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    /// The pixel at (x, y) from the top left; {0, 0, 0, 0} outside the picture.
    std::uint32_t pixel(int x, int y) const;
    /// Mean of (r + g + b) / 3 over a rectangle, 0 to 255 (clipped to the picture).
    double meanBrightness(int x0, int y0, int x1, int y1) const;
    /// Number of distinct colours in a rectangle (a blank area has one).
    std::size_t distinctColors(int x0, int y0, int x1, int y1) const;
};

/// Reads the current framebuffer (OpenGL's bottom-up rows turned top-down).
Picture readFramebuffer(int width, int height);
/// Writes `picture` as a PNG; false with `outError` set if the file cannot be written.
bool writePng(const std::string& path, const Picture& picture, std::string& outError);

} // namespace qs
