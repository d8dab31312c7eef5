// Draws every bitmap of the editor description at 1x and 2x:
//
//   morlune_draw_bitmaps OUTPUT_FOLDER
//
// writes NAME.png and NAME_2x.png for each image. Button images hold their
// two states stacked: the upper half off or released, the lower half on or
// pressed. The images are those editor.uidesc names; the build passes their
// names (MORLUNE_BITMAP_NAMES) and refuses a table that differs from them.

#include "painting.h"
#include "png_output.h"
#include "version.h"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>

namespace artwork
{
namespace
{

using namespace palette;

constexpr double kPi = M_PI;

double radians(double degrees)
{
    return degrees * kPi / 180.0;
}

// ---------------------------------------------------------------- window

void drawMeterTicks(cairo_t* cr, double x0, double x1)
{
    cairo_set_line_width(cr, 1.0);
    // There are eleven ticks, at steps of 6 from 0 to 60, mapped onto rows 30 to 360. For example,
    // 30 gives round(30 + 165) + 0.5 = 195.5. The half pixel centres each 1-px line on a row.
    for (int db = 0; db <= 60; db += 6)
    {
        const double y = std::round(30.0 + 330.0 * db / 60.0) + 0.5;
        const bool major = db % 12 == 0;
        // Minor ticks lose 1.5 px at x1 when x0 < x1, and at x0 otherwise. The major ticks, at
        // every 12, keep their full length.
        const double inset = major ? 0.0 : 1.5;
        cairo_move_to(cr, x0 + (x0 < x1 ? 0.0 : -inset), y);
        cairo_line_to(cr, x1 + (x0 < x1 ? -inset : 0.0), y);
        setColour(cr, major ? kDim : hex(0x414851));
        cairo_stroke(cr);
    }
}

void drawPanel(cairo_t* cr, double x, double y, double w, double h)
{
    // The half-pixel offset and the 1 px taken from the size keep the 1-px edge stroke inside the
    // given rectangle.
    roundedRect(cr, x + 0.5, y + 0.5, w - 1.0, h - 1.0, 6.0);
    setColour(cr, kPanel);
    // fill_preserve keeps the rounded path, so the edge stroke follows the same outline.
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1.0);
    setColour(cr, kPanelEdge);
    cairo_stroke(cr);
}

void drawBackground(cairo_t* cr)
{
    cairo_rectangle(cr, 0, 0, 680, 360);
    verticalGradient(cr, 0, kWindowTop, 360, kWindowBottom);
    cairo_fill(cr);

    // Title bar.
    cairo_rectangle(cr, 0, 0, 680, 30);
    setColour(cr, hex(0x181b20));
    cairo_fill(cr);
    cairo_rectangle(cr, 0, 30, 680, 1);
    setColour(cr, hex(0x000000, 0.6));
    cairo_fill(cr);
    cairo_rectangle(cr, 0, 31, 680, 1);
    setColour(cr, hex(0xffffff, 0.04));
    cairo_fill(cr);
    // text returns the width it drew, so x runs along the line: the word, a 7-px gap, the digit,
    // then 16 px before the subtitle.
    double x = 24.0;
    x += text(cr, "MORLUNE", x, 15, 13, true, kText, Align::kLeft, 2.6);
    x += 7.0;
    x += text(cr, "2", x, 15, 13, true, kTap);
    text(cr, "SIXTEEN-TAP DELAY", x + 16.0, 15.5, 8, false, kLabel, Align::kLeft, 1.6);

    // Meter wells and their scale.
    for (double mx : {0.0, 664.0})
    {
        // Two 16-px wells, at x 0 and 664, run from y 32 to the bottom, below the title bar's two
        // 1-px lines.
        cairo_rectangle(cr, mx, 32, 16, 328);
        setColour(cr, hex(0x07080a));
        cairo_fill(cr);
    }
    // Each scale sits just outside its well: 17 to 21 beside the left well, which ends at 16, and
    // 663 down to 659 beside the right well, which starts at 664.
    drawMeterTicks(cr, 17.0, 21.0);
    drawMeterTicks(cr, 663.0, 659.0);

    // Timing: predelay on the left, delay on the right.
    drawPanel(cr, 26, 44, 628, 66);
    text(cr, "PREDELAY", 62, 65, 8.5, true, kLabel, Align::kLeft, 1.4);
    text(cr, "DELAY", 372, 65, 8.5, true, kLabel, Align::kLeft, 1.4);
    // This divider stands at the panel's middle: 26 + 628 / 2 = 340.
    cairo_rectangle(cr, 339.5, 54, 1, 46);
    setColour(cr, kPanelEdge);
    cairo_fill(cr);

    // Tap editing area; the tap views draw their own background inside.
    drawPanel(cr, 26, 120, 628, 200);

    // Read-outs of the longest delay. Their texts fill their fields, so the
    // backdrop makes the room: its divider and right edge stand 6 px clear of
    // each field's end, as the centred fields' texts stand from their edges.
    text(cr, "MAX DELAY", 121, 335.5, 8, true, kLabel, Align::kRight, 1.2);
    // The read-out field spans x 127 to 262, and its divider at 191 parts the two values.
    inset(cr, 127, 324, 135, 22, 3);
    cairo_rectangle(cr, 191, 328, 1, 14);
    setColour(cr, kPanelEdge);
    cairo_fill(cr);
}

void drawSplash(cairo_t* cr)
{
    cairo_rectangle(cr, 0, 0, 680, 360);
    verticalGradient(cr, 0, hex(0x1d2228), 360, hex(0x0e1013));
    cairo_fill(cr);
    // The glow is centred at (340, 150). Its alpha fades from 0.16 at radius 10 to 0 at radius
    // 330, painted over the gradient.
    cairo_pattern_t* glow = cairo_pattern_create_radial(340, 150, 10, 340, 150, 330);
    cairo_pattern_add_color_stop_rgba(glow, 0.0, kTap.r, kTap.g, kTap.b, 0.16);
    cairo_pattern_add_color_stop_rgba(glow, 1.0, kTap.r, kTap.g, kTap.b, 0.0);
    cairo_set_source(cr, glow);
    cairo_paint(cr);
    cairo_pattern_destroy(glow);
    // The border is inset half a pixel, so the 1-px stroke lands on the outermost pixels.
    cairo_rectangle(cr, 0.5, 0.5, 679, 359);
    setColour(cr, kPanelEdge);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);

    const double word = textWidth(cr, "MORLUNE", 38, true, 7);
    const double two = textWidth(cr, "2", 38, true);
    const double gap = 20.0;
    // The word, gap and digit are centred as one group around x 340. For example, widths of 200
    // and 25 give a total of 245 and a left edge of 217.5.
    const double left = 340.0 - (word + gap + two) / 2.0;
    text(cr, "MORLUNE", left, 96, 38, true, kText, Align::kLeft, 7);
    text(cr, "2", left + word + gap, 96, 38, true, kTap);
    text(cr, "TEMPO-SYNCABLE SIXTEEN-TAP DELAY", 340, 138, 10.5, false, kLabel, Align::kCentre,
         3.0);

    // An impulse and its echoes: the dry signal up, the taps inverted below,
    // two positions of the pattern left silent as skips.
    const double axis = 222.0;
    cairo_set_line_width(cr, 1.0);
    cairo_move_to(cr, 120, axis + 0.5);
    cairo_line_to(cr, 560, axis + 0.5);
    setColour(cr, kPanelEdge);
    cairo_stroke(cr);
    // Round caps give the strokes soft ends. The cap is set back to butt at the end, so later
    // drawing on this context is unaffected.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 3.0);
    cairo_move_to(cr, 140, axis);
    cairo_line_to(cr, 140, axis - 46);
    setColour(cr, kText);
    cairo_stroke(cr);
    for (int k = 0; k < 16; ++k)
    {
        // The sixteen taps stand 23 px apart, from x 184 to 184 + 23 × 15 = 529.
        const double tx = 184.0 + 23.0 * k;
        const bool skip = k == 4 || k == 10;
        if (skip)
        {
            // A skip is a hollow circle 9 px below the axis instead of a bar.
            cairo_arc(cr, tx, axis + 9, 3.0, 0, 2 * kPi);
            setColour(cr, kSkip);
            cairo_set_line_width(cr, 1.5);
            cairo_stroke(cr);
            continue;
        }
        // Each tap's length shrinks by 0.86 per step, and every third tap starting at k = 1 is
        // scaled by 0.7. So k = 0 is 40 px and k = 1 is 40 × 0.86 × 0.7 ≈ 24.1 px.
        const double level = 40.0 * std::pow(0.86, k) * (k % 3 == 1 ? 0.7 : 1.0);
        cairo_set_line_width(cr, 3.0);
        cairo_move_to(cr, tx, axis);
        cairo_line_to(cr, tx, axis + level);
        setColour(cr, kTap);
        cairo_stroke(cr);
    }
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);

    // Only major, minor and release go into the shown version; the build number is left out.
    const std::string version = "Version " + std::to_string(MORLUNE_VERSION_MAJOR) + "." +
                                std::to_string(MORLUNE_VERSION_MINOR) + "." +
                                std::to_string(MORLUNE_VERSION_RELEASE);
    text(cr, version.c_str(), 340, 294, 10, false, kLabel, Align::kCentre);
    text(cr, "QUILLMERE", 340, 313, 9.5, true, kText, Align::kCentre, 2.5);
    text(cr, "Click to close", 340, 342, 8, false, kDim, Align::kCentre);
}

// ---------------------------------------------------------------- buttons

// Two stacked states of a labelled switch with an indicator light.
void drawLampSwitch(cairo_t* cr, double w, const char* label, const Colour& accent)
{
    // State 0 is drawn at y 0 (upper half) and state 1 at y 20 (lower half), filling the
    // 40-px-high images in the table.
    for (int state = 0; state < 2; ++state)
    {
        const bool on = state == 1;
        const double y = 20.0 * state;
        buttonFace(cr, 0, y, w, 20, on, accent);
        lamp(cr, 9.5, y + 10, 2.6, on, accent);
        // The label is centred in the space right of the lamp. For the 80-px bypass button that is
        // 9.5 + 70.5 / 2 = 44.75.
        text(cr, label, 9.5 + (w - 9.5) / 2.0, y + 10, 8, true, on ? kText : kLabel, Align::kCentre,
             1.2);
    }
}

void drawBypass(cairo_t* cr)
{
    drawLampSwitch(cr, 80, "BYPASS", kAlert);
}

void drawSync(cairo_t* cr)
{
    drawLampSwitch(cr, 50, "SYNC", kTap);
}

void drawCustomizeTaps(cairo_t* cr)
{
    drawLampSwitch(cr, 120, "EDIT TAPS", kTap);
}

void drawAbout(cairo_t* cr)
{
    // About has a single 20-px state, matching its 80 × 20 entry in the table.
    buttonFace(cr, 0, 0, 80, 20, false, kTap);
    text(cr, "ABOUT", 40, 10, 8, true, kLabel, Align::kCentre, 1.2);
}

// Kick buttons: released above, pressed below; icon drawn by the caller.
template <typename Icon> void drawKick(cairo_t* cr, double w, Icon&& icon)
{
    for (int state = 0; state < 2; ++state)
    {
        const bool pressed = state == 1;
        const double y = 20.0 * state;
        buttonFace(cr, 0, y, w, 20, pressed, kTap);
        // save and restore undo both the translate and any transform the icon applies, such as the
        // mirror used for redo.
        cairo_save(cr);
        cairo_translate(cr, 0, y);
        icon(pressed ? kText : kLabel);
        cairo_restore(cr);
    }
}

void undoArrow(cairo_t* cr, const Colour& c)
{
    const double cx = 10.5, cy = 11.5, r = 4.2;
    cairo_set_line_width(cr, 1.6);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // Cairo's angles run clockwise on screen. The arc goes from the left point (π) over the top to
    // past the right (2.25π), and the arrowhead is drawn at the left end.
    cairo_arc(cr, cx, cy, r, kPi, 2.25 * kPi);
    setColour(cr, c);
    cairo_stroke(cr);
    cairo_move_to(cr, cx - r - 3.0, cy - 1.2);
    cairo_line_to(cr, cx - r + 3.0, cy - 1.2);
    cairo_line_to(cr, cx - r, cy + 2.8);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
}

void drawUndo(cairo_t* cr)
{
    drawKick(cr, 20, [cr](const Colour& c) { undoArrow(cr, c); });
}

void drawRedo(cairo_t* cr)
{
    drawKick(cr, 20,
             [cr](const Colour& c)
             {
                 // Translating by 20 and then scaling x by -1 maps x to 20 - x. This mirrors the
                 // undo arrow inside the 20-px cell.
                 cairo_translate(cr, 20, 0);
                 cairo_scale(cr, -1, 1);
                 undoArrow(cr, c);
             });
}

// "A" lights while set A is active (switch off), "B" while B is (switch on).
void drawSetButton(cairo_t* cr, const char* letter, bool litWhenOn)
{
    for (int state = 0; state < 2; ++state)
    {
        // A is lit in state 0 and B in state 1, because lit compares the state with litWhenOn.
        const bool lit = (state == 1) == litWhenOn;
        const double y = 20.0 * state;
        buttonFace(cr, 0, y, 20, 20, lit, kTap);
        text(cr, letter, 10, y + 10, 10, true, lit ? kText : kDim, Align::kCentre);
    }
}

void drawA(cairo_t* cr)
{
    drawSetButton(cr, "A", false);
}

void drawB(cairo_t* cr)
{
    drawSetButton(cr, "B", true);
}

// Paste from the active set to the other: an arrow towards the target.
void copyArrow(cairo_t* cr, const Colour& c, bool toRight)
{
    cairo_save(cr);
    if (!toRight)
    {
        // The same 20 - x mirror turns the right-pointing arrow to face left.
        cairo_translate(cr, 20, 0);
        cairo_scale(cr, -1, 1);
    }
    setColour(cr, c);
    cairo_rectangle(cr, 4, 9, 7, 2);
    cairo_fill(cr);
    cairo_move_to(cr, 10, 5.5);
    cairo_line_to(cr, 16, 10);
    cairo_line_to(cr, 10, 14.5);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_restore(cr);
}

void drawCopyToB(cairo_t* cr)
{
    drawKick(cr, 20, [cr](const Colour& c) { copyArrow(cr, c, true); });
}

void drawCopyToA(cairo_t* cr)
{
    drawKick(cr, 20, [cr](const Colour& c) { copyArrow(cr, c, false); });
}

// Two crossing arrows, left to right, in a box of 16 x 10 at (x, y).
void shuffleIcon(cairo_t* cr, double x, double y, const Colour& c)
{
    setColour(cr, c);
    cairo_set_line_width(cr, 1.5);
    cairo_move_to(cr, x, y + 1.5);
    // The two curves swap between y + 1.5 and y + 8.5, crossing mid-box. The loop below puts a
    // head at each line's end, at x + 12 to x + 16.
    cairo_curve_to(cr, x + 7, y + 1.5, x + 7, y + 8.5, x + 13, y + 8.5);
    cairo_move_to(cr, x, y + 8.5);
    cairo_curve_to(cr, x + 7, y + 8.5, x + 7, y + 1.5, x + 13, y + 1.5);
    cairo_stroke(cr);
    for (double ay : {y + 1.5, y + 8.5})
    {
        cairo_move_to(cr, x + 12, ay - 3);
        cairo_line_to(cr, x + 16, ay);
        cairo_line_to(cr, x + 12, ay + 3);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
}

void drawShuffleTimes(cairo_t* cr)
{
    drawKick(cr, 30, [cr](const Colour& c) { shuffleIcon(cr, 7, 5, c); });
}

void drawShuffleLevels(cairo_t* cr)
{
    drawKick(cr, 30,
             [cr](const Colour& c)
             {
                 setColour(cr, c);
                 const double heights[] = {9, 4, 11, 6, 8};
                 for (int i = 0; i < 5; ++i)
                 {
                     // The five bars share a baseline at 15.5 and stand 3.4 px apart, with heights
                     // taken from the array.
                     cairo_rectangle(cr, 7.5 + 3.4 * i, 15.5 - heights[i], 2.2, heights[i]);
                     cairo_fill(cr);
                 }
             });
}

void drawFullShuffle(cairo_t* cr)
{
    drawKick(cr, 140,
             [cr](const Colour& c)
             {
                 shuffleIcon(cr, 9, 5, c);
                 text(cr, "REARRANGE TAPS", 80, 10, 8, true, c, Align::kCentre, 1.2);
             });
}

void drawIsActive(cairo_t* cr)
{
    for (int state = 0; state < 2; ++state)
    {
        const bool on = state == 1;
        const double y = 20.0 * state;
        // The 18-px face sits 1 px inside the 20 × 20 cell for each state.
        buttonFace(cr, 1, y + 1, 18, 18, on, kTap);
        lamp(cr, 10, y + 10, 3.0, on, kTap);
    }
}

// ---------------------------------------------------------------- fields

void drawTimeButton(cairo_t* cr)
{
    inset(cr, 0, 0, 88, 20);
}

void drawPreButtons(cairo_t* cr)
{
    inset(cr, 0, 0, 36, 20);
    // Two 36-px fields with a 16-px gap; the slash is centred in the gap at (36 + 52) / 2 = 44.
    inset(cr, 52, 0, 36, 20);
    text(cr, "/", 44, 10, 11, false, kLabel, Align::kCentre);
}

void drawNumButton(cairo_t* cr)
{
    inset(cr, 0, 0, 24, 20);
}

// ---------------------------------------------------------------- sliders

// Track of a horizontal slider with a 20-pixel handle.
void drawHorizontalTrack(cairo_t* cr, double w)
{
    cairo_set_line_width(cr, 1.0);
    for (int i = 0; i <= 10; ++i)
    {
        // Eleven ticks span x 10 to w - 10, the centre travel of a 20-px handle. Indices 0, 5 and
        // 10 are major. For w 250, index 5 lands at 125.5.
        const double x = std::round(10.0 + (w - 20.0) * i / 10.0) + 0.5;
        const double length = i % 5 == 0 ? 3.5 : 2.0;
        setColour(cr, i % 5 == 0 ? kDim : hex(0x434a53));
        cairo_move_to(cr, x, 5.5 - length);
        cairo_line_to(cr, x, 5.5);
        cairo_move_to(cr, x, 14.5);
        cairo_line_to(cr, x, 14.5 + length);
        cairo_stroke(cr);
    }
    // The groove covers the same 10 to w - 10 range as the ticks.
    groove(cr, 10, 10, w - 10, 10, 4);
}

void drawDelaySlider(cairo_t* cr)
{
    drawHorizontalTrack(cr, 250);
}

void drawCustomSlider(cairo_t* cr)
{
    drawHorizontalTrack(cr, 160);
}

void drawTapLevelBack(cairo_t* cr)
{
    cairo_set_line_width(cr, 1.0);
    for (int i = 0; i <= 8; ++i)
    {
        // Nine ticks span y 10 to 80, with indices 0, 4 and 8 major. Index 4 lands at 45.5.
        const double y = std::round(10.0 + 70.0 * i / 8.0) + 0.5;
        const double length = i % 4 == 0 ? 3.5 : 2.0;
        setColour(cr, i % 4 == 0 ? kDim : hex(0x434a53));
        cairo_move_to(cr, 5.5 - length, y);
        cairo_line_to(cr, 5.5, y);
        cairo_move_to(cr, 14.5, y);
        cairo_line_to(cr, 14.5 + length, y);
        cairo_stroke(cr);
    }
    groove(cr, 10, 10, 10, 80, 4);
}

void drawDelayHandle(cairo_t* cr)
{
    // A darker circle, 1 px lower and 0.5 px wider, is filled first to act as the handle's shadow.
    cairo_arc(cr, 10, 11, 8, 0, 2 * kPi);
    setColour(cr, hex(0x000000, 0.45));
    cairo_fill(cr);
    cairo_arc(cr, 10, 10, 7.5, 0, 2 * kPi);
    cairo_pattern_t* body = cairo_pattern_create_linear(0, 3, 0, 17);
    cairo_pattern_add_color_stop_rgb(body, 0, 0.93, 0.95, 0.96);
    cairo_pattern_add_color_stop_rgb(body, 1, 0.60, 0.64, 0.69);
    cairo_set_source(cr, body);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(body);
    cairo_set_line_width(cr, 1.0);
    setColour(cr, hex(0x14171a));
    cairo_stroke(cr);
    cairo_arc(cr, 10, 10, 2.2, 0, 2 * kPi);
    setColour(cr, hex(0x2b9ac0));
    cairo_fill(cr);
}

// ---------------------------------------------------------------- easy tap view

void drawTapBar(cairo_t* cr)
{
    roundedRect(cr, 0.5, 2.5, 479, 7, 3.5);
    setColour(cr, kInset);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1.0);
    setColour(cr, kInsetEdge);
    cairo_stroke(cr);
    for (int k = 0; k < 16; ++k)
    {
        // Sixteen marks from x 10 to 470, about 30.67 apart. For example, k = 1 gives round(40.67)
        // + 0.5 = 41.5.
        const double x = std::round(10.0 + 460.0 * k / 15.0) + 0.5;
        cairo_move_to(cr, x, 4);
        cairo_line_to(cr, x, 8);
        setColour(cr, kDim);
        cairo_stroke(cr);
    }
}

// A pin standing on the bar: its foot covers the bar (lower 12 pixels).
void drawTap(cairo_t* cr)
{
    cairo_set_line_width(cr, 2.0);
    // The stem runs from the head at 7.5 down into the foot, which covers rows 25.5 to 34.5.
    cairo_move_to(cr, 10, 12);
    cairo_line_to(cr, 10, 27);
    setColour(cr, {kTap.r, kTap.g, kTap.b, 0.85});
    cairo_stroke(cr);
    roundedRect(cr, 6, 25.5, 8, 9, 2);
    setColour(cr, kTap);
    cairo_fill(cr);
    lamp(cr, 10, 7.5, 4.6, true, kTap);
}

void drawSkip(cairo_t* cr)
{
    const double dash[] = {2.0, 2.0};
    // The dash applies only to the stem; it is cleared next, so the foot and head outlines are
    // solid.
    cairo_set_dash(cr, dash, 2, 0);
    cairo_set_line_width(cr, 1.2);
    cairo_move_to(cr, 10, 13);
    cairo_line_to(cr, 10, 26);
    setColour(cr, kSkip);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    roundedRect(cr, 6.5, 26, 7, 8, 2);
    setColour(cr, kInset);
    cairo_fill_preserve(cr);
    setColour(cr, kSkip);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    cairo_arc(cr, 10, 7.5, 4.2, 0, 2 * kPi);
    setColour(cr, kInset);
    cairo_fill_preserve(cr);
    setColour(cr, kSkip);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
}

void drawTapLevels(cairo_t* cr)
{
    roundedRect(cr, 0.5, 0.5, 71, 59, 4);
    setColour(cr, kInset);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1.0);
    setColour(cr, kInsetEdge);
    cairo_stroke(cr);
    for (int q = 0; q <= 4; ++q)
    {
        // Five faint lines at equal steps from y 4 to 56: 4, 17, 30, 43 and 56, each plus 0.5.
        const double y = std::round(4.0 + 52.0 * q / 4.0) + 0.5;
        cairo_move_to(cr, 3, y);
        cairo_line_to(cr, 69, y);
        setColour(cr, hex(0xffffff, 0.06));
        cairo_stroke(cr);
    }
}

// Lit column of a tap-level meter: a gap on the right parts neighbours.
void drawVuShort(cairo_t* cr)
{
    // The column is 3 px wide in a 4-px image, which leaves the right pixel clear.
    cairo_rectangle(cr, 0, 0, 3, 52);
    verticalGradient(cr, 0, hex(0x9be6ff), 52, hex(0x2384ad));
    cairo_fill(cr);
}

// Knob strip: 136 frames of 60 x 60 from the minimum to the maximum, grey.
void drawKnobStrip(cairo_t* cr)
{
    // 136 frames of 60 px give the 8160-px height listed in the table.
    constexpr int kFrames = 136;
    // 135° points to the lower left on screen. A clockwise sweep of 270° ends at 405°, the lower
    // right. Frame i shows i / 135 of the sweep, so frame 0 is the minimum and frame 135 the
    // maximum.
    const double start = radians(135.0);
    const double range = radians(270.0);
    for (int i = 0; i < kFrames; ++i)
    {
        const double value = static_cast<double>(i) / (kFrames - 1);
        const double cx = 30.0, cy = 30.0 + 60.0 * i;
        const double end = start + range * value;

        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_width(cr, 4.5);
        // The full dark track is stroked first, and the lit arc up to end goes on top of it.
        cairo_arc(cr, cx, cy, 25.0, start, start + range);
        cairo_set_source_rgb(cr, 0.07, 0.07, 0.07);
        cairo_stroke(cr);
        cairo_arc(cr, cx, cy, 25.0, start, end);
        cairo_set_source_rgb(cr, 0.88, 0.88, 0.88);
        cairo_stroke(cr);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);

        // A half-transparent circle, 1 px lower and 0.5 px wider, gives the body its shadow.
        cairo_arc(cr, cx, cy + 1.0, 20.5, 0, 2 * kPi);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
        cairo_fill(cr);
        cairo_arc(cr, cx, cy, 20.0, 0, 2 * kPi);
        cairo_pattern_t* body = cairo_pattern_create_linear(0, cy - 20, 0, cy + 20);
        cairo_pattern_add_color_stop_rgb(body, 0, 0.21, 0.21, 0.21);
        cairo_pattern_add_color_stop_rgb(body, 1, 0.11, 0.11, 0.11);
        cairo_set_source(cr, body);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(body);
        cairo_set_line_width(cr, 1.0);
        cairo_set_source_rgb(cr, 0.36, 0.36, 0.36);
        cairo_stroke(cr);

        // Pointer across the ring, clear of the value text in the middle.
        cairo_set_line_width(cr, 2.0);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        // The pointer runs from radius 21.5 to 26.5, across the 25-px ring and outside the 20-px
        // body.
        cairo_move_to(cr, cx + 21.5 * std::cos(end), cy + 21.5 * std::sin(end));
        cairo_line_to(cr, cx + 26.5 * std::cos(end), cy + 26.5 * std::sin(end));
        cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
        cairo_stroke(cr);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    }
}

void drawEzLabels(cairo_t* cr)
{
    // The whole image is filled with the panel colour, so the labels sit on an opaque backdrop.
    cairo_rectangle(cr, 0, 0, 560, 185);
    setColour(cr, kPanel);
    cairo_fill(cr);

    // Legend of the indicators beside the bar.
    cairo_arc(cr, 5, 17, 2.5, 0, 2 * kPi);
    setColour(cr, kTap);
    cairo_fill(cr);
    text(cr, "TAP", 10, 17, 7, true, kLabel, Align::kLeft, 0.8);
    cairo_arc(cr, 5, 29, 2.2, 0, 2 * kPi);
    setColour(cr, kSkip);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    text(cr, "SKIP", 10, 29, 7, true, kLabel, Align::kLeft, 0.8);

    text(cr, "SHUFFLE TIMINGS", 164, 55, 8, true, kLabel, Align::kRight, 1.1);
    text(cr, "SHUFFLE LEVELS", 314, 87, 7, true, kLabel, Align::kCentre, 1.0);

    cairo_rectangle(cr, 0, 76, 560, 1);
    setColour(cr, hex(0x000000, 0.35));
    cairo_fill(cr);
    cairo_rectangle(cr, 0, 77, 560, 1);
    setColour(cr, hex(0xffffff, 0.04));
    cairo_fill(cr);

    const struct
    {
        double x;
        const char* label;
    } knobs[] = {{30, "TAPS"}, {130, "SKIPS"}, {230, "RANGE"}, {430, "DRY/WET"}, {530, "OUTPUT"}};
    // Each knob label is centred at its x, on the row at y 111.
    for (const auto& k : knobs)
        text(cr, k.label, k.x, 111, 8, true, kLabel, Align::kCentre, 1.1);
}

void drawCustomLabels(cairo_t* cr)
{
    cairo_rectangle(cr, 0, 0, 560, 185);
    setColour(cr, kPanel);
    cairo_fill(cr);

    text(cr, "LEVEL", 40, 45, 7, true, kLabel, Align::kRight, 0.8);
    text(cr, "ON", 40, 105, 7, true, kLabel, Align::kRight, 0.8);
    for (int k = 0; k < 16; ++k)
    {
        char number[4];
        // Four bytes hold up to "16" and its terminator. The numbers are centred from 55 (k = 0)
        // to 505 (k = 15), 30 px apart.
        std::snprintf(number, sizeof number, "%d", k + 1);
        text(cr, number, 45 + 30 * k + 10, 123, 7.5, true, kDim, Align::kCentre);
    }

    cairo_rectangle(cr, 0, 131, 560, 1);
    setColour(cr, hex(0x000000, 0.35));
    cairo_fill(cr);
    cairo_rectangle(cr, 0, 132, 560, 1);
    setColour(cr, hex(0xffffff, 0.04));
    cairo_fill(cr);

    const struct
    {
        double x;
        const char* label;
    } sliders[] = {{0, "RANGE"}, {200, "DRY/WET"}, {400, "OUTPUT"}};
    for (const auto& s : sliders)
    {
        text(cr, s.label, s.x + 4, 146, 8, true, kLabel, Align::kLeft, 1.1);
        // Each slider's value field starts 84 px right of its label's x.
        inset(cr, s.x + 84, 137, 50, 17, 3);
    }
}

// ---------------------------------------------------------------- meters

// A level meter column of 8 x 330 in segments of three pixels; the right
// column stays dark to part the left and right meters.
void drawMeter(cairo_t* cr, const Colour& top, const Colour& bottom, bool hotTop)
{
    for (int y = 0; y < 330; ++y)
    {
        // Dividing by 329 makes row 0 exactly top and row 329 exactly bottom.
        const double t = y / 329.0;
        Colour c{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t,
                 top.b + (bottom.b - top.b) * t};
        // With hotTop, rows 0 to 16 take a fixed colour instead of the gradient.
        if (hotTop && y < 17)
            c = hex(0xf06450);
        // Every third row (y % 3 == 2) is darkened to 45%, which cuts the column into 3-px
        // segments.
        const double shade = y % 3 == 2 ? 0.45 : 1.0;
        cairo_rectangle(cr, 0, y, 7, 1);
        cairo_set_source_rgb(cr, c.r * shade, c.g * shade, c.b * shade);
        cairo_fill(cr);
        // Column 7 keeps only 30% of the colour, which forms the dark parting column.
        cairo_rectangle(cr, 7, y, 1, 1);
        cairo_set_source_rgb(cr, c.r * 0.3, c.g * 0.3, c.b * 0.3);
        cairo_fill(cr);
    }
}

void drawVuBlue(cairo_t* cr)
{
    drawMeter(cr, hex(0x7cc4ff), hex(0x1d57a6), true);
}

void drawVuGreen(cairo_t* cr)
{
    drawMeter(cr, hex(0x8af0a8), hex(0x1a7a45), true);
}

void drawVuBeige(cairo_t* cr)
{
    drawMeter(cr, hex(0xd9c7a0), hex(0x7d6c4e), false);
}

void drawVuBlack(cairo_t* cr)
{
    drawMeter(cr, hex(0x14171b), hex(0x111316), false);
}

// ---------------------------------------------------------------- table

struct Image
{
    const char* name;
    int width;
    int height;
    // The knob strip is written as 8-bit grey with alpha; every other image uses 16-bit RGBA.
    PngFormat format;
    void (*draw)(cairo_t*);
};

// Sizes are at 1x; render multiplies them by the scale. The names must match the build's list,
// which the static_assert below checks.
constexpr Image kImages[] = {
    {"background", 680, 360, PngFormat::kRgba16, drawBackground},
    {"splash", 680, 360, PngFormat::kRgba16, drawSplash},
    {"about", 80, 20, PngFormat::kRgba16, drawAbout},
    {"bypass", 80, 40, PngFormat::kRgba16, drawBypass},
    {"sync", 50, 40, PngFormat::kRgba16, drawSync},
    {"customize_taps", 120, 40, PngFormat::kRgba16, drawCustomizeTaps},
    {"undo", 20, 40, PngFormat::kRgba16, drawUndo},
    {"redo", 20, 40, PngFormat::kRgba16, drawRedo},
    {"A", 20, 40, PngFormat::kRgba16, drawA},
    {"B", 20, 40, PngFormat::kRgba16, drawB},
    {"CopyToB", 20, 40, PngFormat::kRgba16, drawCopyToB},
    {"CopyToA", 20, 40, PngFormat::kRgba16, drawCopyToA},
    {"delay_slider", 250, 20, PngFormat::kRgba16, drawDelaySlider},
    {"delay_handle", 20, 20, PngFormat::kRgba16, drawDelayHandle},
    {"time_button", 88, 20, PngFormat::kRgba16, drawTimeButton},
    {"pre_buttons", 88, 20, PngFormat::kRgba16, drawPreButtons},
    {"ez_labels", 560, 185, PngFormat::kRgba16, drawEzLabels},
    {"custom_labels", 560, 185, PngFormat::kRgba16, drawCustomLabels},
    {"knobG60px", 60, 8160, PngFormat::kGreyAlpha8, drawKnobStrip},
    {"num_button", 24, 20, PngFormat::kRgba16, drawNumButton},
    {"tap_bar", 480, 12, PngFormat::kRgba16, drawTapBar},
    {"tap", 20, 36, PngFormat::kRgba16, drawTap},
    {"skip", 20, 36, PngFormat::kRgba16, drawSkip},
    {"tap_levels", 72, 60, PngFormat::kRgba16, drawTapLevels},
    {"vu_short", 4, 52, PngFormat::kRgba16, drawVuShort},
    {"shuffle_times", 30, 40, PngFormat::kRgba16, drawShuffleTimes},
    {"shuffle_levels", 30, 40, PngFormat::kRgba16, drawShuffleLevels},
    {"full_shuffle", 140, 40, PngFormat::kRgba16, drawFullShuffle},
    {"tap_level_back", 20, 90, PngFormat::kRgba16, drawTapLevelBack},
    {"is_active", 20, 40, PngFormat::kRgba16, drawIsActive},
    {"custom_slider", 160, 20, PngFormat::kRgba16, drawCustomSlider},
    {"vu_blue", 8, 330, PngFormat::kRgba16, drawVuBlue},
    {"vu_green", 8, 330, PngFormat::kRgba16, drawVuGreen},
    {"vu_beige", 8, 330, PngFormat::kRgba16, drawVuBeige},
    {"vu_black", 8, 330, PngFormat::kRgba16, drawVuBlack},
};

constexpr const char* kDescribedNames[] = {MORLUNE_BITMAP_NAMES};

constexpr bool sameName(const char* a, const char* b)
{
    // The loop stops at a's end or the first mismatch, and the two are equal only if both stopped
    // on the same character. For example, "tap" against "tap_bar" ends comparing '\0' with '_',
    // which gives false.
    while (*a != '\0' && *a == *b)
        ++a, ++b;
    return *a == *b;
}

constexpr bool isDescribed(const char* name)
{
    for (const char* described : kDescribedNames)
        if (sameName(described, name))
            return true;
    return false;
}

constexpr bool isDrawn(const char* name)
{
    for (const Image& image : kImages)
        if (sameName(image.name, name))
            return true;
    return false;
}

// One image for each described bitmap, and no other.
constexpr bool drawsTheDescribedBitmaps()
{
    // The check requires equal counts and that each name on either side appears on the other.
    if (std::size(kImages) != std::size(kDescribedNames))
        return false;
    for (const Image& image : kImages)
        if (!isDescribed(image.name))
            return false;
    for (const char* described : kDescribedNames)
        if (!isDrawn(described))
            return false;
    return true;
}
static_assert(drawsTheDescribedBitmaps(), "the images drawn here differ from the bitmaps that "
                                          "editor.uidesc names");

bool render(const Image& image, int scale, const std::string& folder)
{
    // The surface is sized in device pixels, scale times the table's size.
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width * scale, image.height * scale);
    cairo_t* cr = createContext(surface, scale);
    image.draw(cr);
    // Drawing errors are recorded on the context, so its status is read before the context is
    // destroyed.
    const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    const std::string path = folder + "/" + image.name + (scale == 2 ? "_2x.png" : ".png");
    // Nothing is written when drawing failed; the surface is freed on either path.
    const bool written = drawn && writePng(surface, image.format, path);
    cairo_surface_destroy(surface);
    if (!written)
        std::fprintf(stderr, "could not write %s\n", path.c_str());
    return written;
}

} // namespace
} // namespace artwork

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        // Exit code 2 marks a usage error, 1 a failed image.
        return 2;
    }
    bool ok = true;
    for (const auto& image : artwork::kImages)
        for (int scale : {1, 2})
            ok = artwork::render(image, scale, argv[1]) && ok;
    return ok ? 0 : 1;
}
