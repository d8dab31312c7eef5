/*
 * Draws the editor's bitmap pieces with cairo. It provides a context setup that scales 1x
 * coordinates and turns off font hinting, path and colour helpers, single-line text with tracking,
 * and widgets built from those helpers: sunken fields, button faces, lamps and slider grooves.
 * Text is measured and drawn through one letter walker, so text() returns the same width
 * textWidth() reports for the same font arguments. inset, buttonFace and lamp fill with
 * cairo_fill_preserve so the same path can then be stroked, and the widgets leave the context's
 * source and line width changed.
 */
#include "painting.h"

#include <cmath>
#include <cstring>

namespace artwork
{

cairo_t* createContext(cairo_surface_t* surface, int scale)
{
    cairo_t* cr = cairo_create(surface);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    // cairo_set_font_options copies the options into the context, so the local object can be
    // destroyed here.
    cairo_font_options_destroy(options);
    // From here on every coordinate is in 1x pixels; at scale 2 a 10-pixel rectangle covers 20
    // device pixels.
    cairo_scale(cr, scale, scale);
    return cr;
}

void setColour(cairo_t* cr, const Colour& c)
{
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double radius)
{
    // The radius is clamped to half the shorter side so opposite corner arcs never overlap: w=10,
    // h=6, radius 4 gives r=3, a fully rounded end.
    const double r = std::fmin(radius, std::fmin(w, h) / 2.0);
    // A new sub-path keeps cairo from drawing a line from any current point to the first arc.
    cairo_new_sub_path(cr);
    // The corners run clockwise in y-down space from the top right, and each arc starts where the
    // last ended, so the joining lines cairo adds fall along the straight edges.
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2.0, 0.0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0.0, M_PI / 2.0);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2.0, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 1.5 * M_PI);
    cairo_close_path(cr);
}

void verticalGradient(cairo_t* cr, double y0, const Colour& top, double y1, const Colour& bottom)
{
    // The pattern varies along y only, so the colour depends on height and not on x.
    // cairo_set_source keeps its own reference, so the local one is released at once.
    cairo_pattern_t* p = cairo_pattern_create_linear(0.0, y0, 0.0, y1);
    cairo_pattern_add_color_stop_rgba(p, 0.0, top.r, top.g, top.b, top.a);
    cairo_pattern_add_color_stop_rgba(p, 1.0, bottom.r, bottom.g, bottom.b, bottom.a);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
}

namespace
{

void selectFont(cairo_t* cr, double size, bool bold)
{
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
}

// Calls visit(letter, advance) for each letter; UTF-8 sequences stay whole.
template <typename Visit> void forEachLetter(cairo_t* cr, const char* s, Visit&& visit)
{
    const size_t length = std::strlen(s);
    char letter[8] = {};
    for (size_t i = 0; i < length;)
    {
        size_t n = 1;
        // A byte whose top two bits are 10 continues a UTF-8 sequence. At most four bytes are
        // gathered, so the letter and its terminator always fit the buffer.
        while (i + n < length && n < 4 && (static_cast<unsigned char>(s[i + n]) & 0xc0) == 0x80)
            ++n;
        std::memcpy(letter, s + i, n);
        letter[n] = 0;
        cairo_text_extents_t e;
        // Each letter is measured on its own in the current font, so measure() and text() sum the
        // same advances.
        cairo_text_extents(cr, letter, &e);
        visit(letter, e.x_advance);
        i += n;
    }
}

double measure(cairo_t* cr, const char* s, double tracking)
{
    double width = 0.0;
    int letters = 0;
    forEachLetter(cr, s,
                  [&](const char*, double advance)
                  {
                      width += advance;
                      ++letters;
                  });
    // Tracking falls only between letters: three letters 10 wide with tracking 2 give 30 + 2*2 =
    // 34. An empty string gives 0.
    return letters > 0 ? width + tracking * (letters - 1) : 0.0;
}

} // namespace

double textWidth(cairo_t* cr, const char* s, double size, bool bold, double tracking)
{
    selectFont(cr, size, bold);
    return measure(cr, s, tracking);
}

double text(cairo_t* cr, const char* s, double x, double cy, double size, bool bold,
            const Colour& colour, Align align, double tracking)
{
    selectFont(cr, size, bold);
    const double width = measure(cr, s, tracking);
    double pen = x;
    // x is the text's left edge, centre or right edge; width 40 centred on x=100 starts the pen at
    // 80.
    if (align == Align::kCentre)
        pen = x - width / 2.0;
    else if (align == Align::kRight)
        pen = x - width;

    // Centre on the height of capitals, which the labels mostly are.
    cairo_text_extents_t capital;
    cairo_text_extents(cr, "H", &capital);
    // y_bearing is negative for a glyph above the baseline, so the baseline sits half a capital
    // height below cy: a capital 8 high at cy=20 gives baseline 24.
    const double baseline = cy - capital.y_bearing / 2.0;

    // Outlines, not shown glyphs: cairo places shown glyphs on whole pixels,
    // which spreads tracked letters unevenly at 1x.
    forEachLetter(cr, s,
                  [&](const char* letter, double advance)
                  {
                      // Every letter adds its outline to one path, so a single fill paints the
                      // whole line.
                      cairo_move_to(cr, pen, baseline);
                      cairo_text_path(cr, letter);
                      pen += advance + tracking;
                  });
    setColour(cr, colour);
    cairo_fill(cr);
    // Returns the measured width, which leaves out the tracking the pen moved past after the last
    // letter.
    return width;
}

void inset(cairo_t* cr, double x, double y, double w, double h, double radius)
{
    // The half-pixel offset and the 1-pixel shrink put the 1-pixel stroke on pixel centres inside
    // the rectangle, so the edge stays sharp at 1x.
    roundedRect(cr, x + 0.5, y + 0.5, w - 1.0, h - 1.0, radius);
    setColour(cr, palette::kInset);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1.0);
    // The edge runs from 60% black at the top to the lighter inset edge colour at the bottom.
    verticalGradient(cr, y, hex(0x000000, 0.6), y + h, palette::kInsetEdge);
    cairo_stroke(cr);
}

void buttonFace(cairo_t* cr, double x, double y, double w, double h, bool lit, const Colour& accent)
{
    roundedRect(cr, x + 0.5, y + 0.5, w - 1.0, h - 1.0, 3.0);
    // Lit faces use the accent darkened to 55% at the top and 32% at the bottom. These colours are
    // opaque because Colour's alpha defaults to 1.
    if (lit)
        verticalGradient(cr, y, {accent.r * 0.55, accent.g * 0.55, accent.b * 0.55}, y + h,
                         {accent.r * 0.32, accent.g * 0.32, accent.b * 0.32});
    else
        verticalGradient(cr, y, palette::kFaceTop, y + h, palette::kFaceBottom);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1.0);
    setColour(cr, lit ? Colour{accent.r, accent.g, accent.b, 0.9} : hex(0x111417));
    cairo_stroke(cr);
    if (!lit)
    {
        // Light catches the upper edge of a raised face.
        cairo_move_to(cr, x + 3.0, y + 1.5);
        cairo_line_to(cr, x + w - 3.0, y + 1.5);
        setColour(cr, hex(0xffffff, 0.08));
        cairo_stroke(cr);
    }
}

void lamp(cairo_t* cr, double cx, double cy, double radius, bool lit, const Colour& accent)
{
    if (lit)
    {
        // The glow reaches 2.2 times the radius and fades from 55% accent to transparent. It is
        // painted before the body, so the body covers its centre.
        cairo_pattern_t* glow = cairo_pattern_create_radial(cx, cy, 0.0, cx, cy, radius * 2.2);
        cairo_pattern_add_color_stop_rgba(glow, 0.0, accent.r, accent.g, accent.b, 0.55);
        cairo_pattern_add_color_stop_rgba(glow, 1.0, accent.r, accent.g, accent.b, 0.0);
        cairo_set_source(cr, glow);
        cairo_arc(cr, cx, cy, radius * 2.2, 0.0, 2.0 * M_PI);
        cairo_fill(cr);
        cairo_pattern_destroy(glow);
    }
    cairo_arc(cr, cx, cy, radius, 0.0, 2.0 * M_PI);
    setColour(cr, lit ? accent : hex(0x15181b));
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 0.8);
    setColour(cr, lit ? hex(0xffffff, 0.5) : hex(0x5a626c));
    cairo_stroke(cr);
}

void groove(cairo_t* cr, double x0, double y0, double x1, double y1, double width)
{
    // Round caps extend both strokes past the end points by half their width. The wider, lighter
    // stroke half a pixel lower shows below the dark groove as an edge.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, width + 1.0);
    setColour(cr, hex(0x4a525c, 0.7));
    cairo_move_to(cr, x0, y0 + 0.5);
    cairo_line_to(cr, x1, y1 + 0.5);
    cairo_stroke(cr);
    cairo_set_line_width(cr, width);
    setColour(cr, palette::kGroove);
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    cairo_stroke(cr);
    // Restores cairo's default butt cap so later strokes are not rounded.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
}

} // namespace artwork
