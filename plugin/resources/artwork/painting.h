#pragma once

#include <cairo.h>

#include <cstdint>

// Drawing helpers and the palette shared by every editor bitmap. All
// coordinates are 1x pixels; the caller scales the context for 2x images.
namespace artwork
{

struct Colour
{
    double r, g, b, a = 1.0;
};

constexpr Colour hex(uint32_t rgb, double alpha = 1.0)
{
    return {((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, alpha};
}

namespace palette
{
constexpr Colour kWindowTop = hex(0x22272e);
constexpr Colour kWindowBottom = hex(0x16191d);
constexpr Colour kPanel = hex(0x262b32);
constexpr Colour kPanelEdge = hex(0x3a414a);
constexpr Colour kInset = hex(0x101316);
constexpr Colour kInsetEdge = hex(0x454d57);
constexpr Colour kGroove = hex(0x0c0e10);
constexpr Colour kText = hex(0xe2e7ec);
constexpr Colour kLabel = hex(0x97a1ad);
constexpr Colour kDim = hex(0x5c6570);
constexpr Colour kTap = hex(0x4fc6ea);
constexpr Colour kSkip = hex(0xf0aa44);
constexpr Colour kAlert = hex(0xe8574b);
constexpr Colour kFaceTop = hex(0x3a414a);
constexpr Colour kFaceBottom = hex(0x2b3138);
} // namespace palette

enum class Align
{
    kLeft,
    kCentre,
    kRight,
};

// A context on the surface in 1x coordinates for an image drawn at scale
// (1 or 2), with unhinted text.
cairo_t* createContext(cairo_surface_t* surface, int scale);

void setColour(cairo_t* cr, const Colour& c);
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double radius);
void verticalGradient(cairo_t* cr, double y0, const Colour& top, double y1, const Colour& bottom);

// Width of one line of text as text() draws it.
double textWidth(cairo_t* cr, const char* s, double size, bool bold, double tracking = 0.0);

// One line of text whose vertical centre is at cy; tracking adds space
// between letters. Returns the drawn width.
double text(cairo_t* cr, const char* s, double x, double cy, double size, bool bold,
            const Colour& colour, Align align = Align::kLeft, double tracking = 0.0);

// A sunken field: dark fill, a thin light edge.
void inset(cairo_t* cr, double x, double y, double w, double h, double radius = 3.0);

// A raised button face in the rectangle; lit faces glow in the accent.
void buttonFace(cairo_t* cr, double x, double y, double w, double h, bool lit,
                const Colour& accent);

// A round indicator light.
void lamp(cairo_t* cr, double cx, double cy, double radius, bool lit, const Colour& accent);

// A slider groove between two points along x (horizontal) or y (vertical).
void groove(cairo_t* cr, double x0, double y0, double x1, double y1, double width);

} // namespace artwork
