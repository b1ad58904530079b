/*
 * Takes the current framebuffer into a top-down RGBA picture, answers questions about its pixels
 * and saves it as a PNG. The two rectangle measures read through the bounds-checked pixel lookup
 * after clipping their rectangle, so a caller may pass coordinates beyond the edges. All of it
 * relies on the pixel bytes being tightly packed, four per pixel, with the top row first.
 */
#include "render/Screenshot.h"

#include <epoxy/gl.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace qs {

// Packs red into the highest byte and alpha into the lowest, so bytes 1, 2, 3, 4 give 0x01020304.
// The 0 for a point outside equals a transparent black pixel, so callers cannot tell the two
// apart.
std::uint32_t Picture::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    const std::uint8_t* p =
        &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) *
              4];
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

double Picture::meanBrightness(int x0, int y0, int x1, int y1) const {
    // The right and bottom edges are exclusive: x from 2 to 5 covers columns 2, 3 and 4.
    x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, width), y1 = std::min(y1, height);
    double sum = 0;
    std::size_t n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            std::uint32_t p = pixel(x, y);
            // Alpha is shifted out and does not count; pure red gives 255 / 3 = 85.
            sum += ((p >> 24) + ((p >> 16) & 0xff) + ((p >> 8) & 0xff)) / 3.0;
            ++n;
        }
    // A rectangle that is empty after clipping gives 0 instead of dividing by zero.
    return n ? sum / static_cast<double>(n) : 0;
}

std::size_t Picture::distinctColors(int x0, int y0, int x1, int y1) const {
    std::unordered_set<std::uint32_t> seen;
    x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, width), y1 = std::min(y1, height);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            seen.insert(pixel(x, y));
    return seen.size();
}

Picture readFramebuffer(int width, int height) {
    Picture pic;
    pic.width = std::max(width, 0);
    pic.height = std::max(height, 0);
    std::size_t row = static_cast<std::size_t>(pic.width) * 4;
    std::vector<std::uint8_t> bottomUp(row * static_cast<std::size_t>(pic.height));
    // Makes OpenGL write rows without padding, matching the width * 4 stride used for the buffer
    // and the copy. The setting stays in the context afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, pic.width, pic.height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    pic.rgba.resize(bottomUp.size());
    // With a height of 3, output row 0 comes from buffer row 2 and row 2 from row 0.
    for (int y = 0; y < pic.height; ++y)
        std::memcpy(&pic.rgba[static_cast<std::size_t>(y) * row],
                    &bottomUp[static_cast<std::size_t>(pic.height - 1 - y) * row], row);
    return pic;
}

bool writePng(const std::string& path, const Picture& picture, std::string& outError) {
    if (picture.width <= 0 || picture.height <= 0) {
        outError = "empty picture";
        return false;
    }
    if (!stbi_write_png(path.c_str(), picture.width, picture.height, 4, picture.rgba.data(),
                        picture.width * 4)) {
        outError = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace qs
