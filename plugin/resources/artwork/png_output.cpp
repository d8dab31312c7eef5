/*
 * Writes a cairo image surface as a PNG through libpng, turning each pixel from cairo's
 * premultiplied native-endian ARGB into straight alpha first. The format chooses the layout:
 * 16-bit RGBA made by doubling each byte, or 8-bit grey with alpha taken from the red and alpha
 * channels. Rows are converted one at a time into one reused buffer and passed to libpng in order.
 */
#include "png_output.h"

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace artwork
{

namespace
{

struct Straight
{
    uint8_t r, g, b, a;
};

// Cairo keeps native-endian ARGB with premultiplied colour.
Straight unpremultiply(uint32_t argb)
{
    const uint32_t a = argb >> 24;
    // A fully transparent pixel has no colour to recover, so it becomes all zero.
    if (a == 0)
        return {0, 0, 0, 0};
    auto channel = [a](uint32_t c)
    { return static_cast<uint8_t>(std::min<uint32_t>(255, (c * 255 + a / 2) / a)); };
    return {channel((argb >> 16) & 0xff), channel((argb >> 8) & 0xff), channel(argb & 0xff),
            static_cast<uint8_t>(a)};
}

} // namespace

bool writePng(cairo_surface_t* surface, PngFormat format, const std::string& path)
{
    // Flushing makes pending drawing reach the pixel data before it is read.
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* pixels = cairo_image_surface_get_data(surface);

    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // setjmp returns nonzero when libpng reports an error later in this function, which lands here
    // to free the structures and close the file.
    if (!info || setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_compression_level(png, 9);
    const bool rgba = format == PngFormat::kRgba16;
    png_set_IHDR(png, info, width, height, rgba ? 16 : 8,
                 rgba ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_GRAY_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);

    // Each pixel takes 8 bytes for four 16-bit channels, or 2 bytes for grey and alpha.
    std::vector<uint8_t> row(static_cast<size_t>(width) * (rgba ? 8 : 2));
    for (int y = 0; y < height; ++y)
    {
        // The stride can exceed width*4, so each row starts at y*stride.
        const auto* source = reinterpret_cast<const uint32_t*>(pixels + y * stride);
        uint8_t* out = row.data();
        for (int x = 0; x < width; ++x)
        {
            const Straight p = unpremultiply(source[x]);
            if (rgba)
            {
                // 8-bit to 16-bit by repeating the byte: 0xff becomes 0xffff.
                for (uint8_t c : {p.r, p.g, p.b, p.a})
                {
                    *out++ = c;
                    *out++ = c;
                }
            }
            else
            {
                *out++ = p.r;
                *out++ = p.a;
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // The result of fclose is returned, so a failure when the final data is flushed to the file
    // also counts as failure.
    return std::fclose(file) == 0;
}

} // namespace artwork
