#pragma once

#include <cairo.h>

#include <string>

namespace artwork
{

enum class PngFormat
{
    kRgba16,     // 16-bit RGBA
    kGreyAlpha8, // 8-bit grey with alpha, from the red channel
};

// Writes an ARGB32 image surface as a PNG file with straight alpha, without
// time stamp or text chunks, so the same drawing gives the same bytes.
// Returns false when the file cannot be written.
bool writePng(cairo_surface_t* surface, PngFormat format, const std::string& path);

} // namespace artwork
