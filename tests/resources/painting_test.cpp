// The artwork's text placement: letters stand where the layout puts them, to
// fractions of a pixel, at the 1x size too.

#include "painting.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

namespace artwork
{
namespace
{

// Horizontal centre of the ink of one label drawn at x on a clear 1x image.
double inkCentre(const char* label, double x, double tracking)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 120, 24);
    cairo_t* cr = createContext(surface, 1);
    text(cr, label, x, 12.0, 8.5, true, hex(0xffffff), Align::kLeft, tracking);
    cairo_destroy(cr);
    cairo_surface_flush(surface);

    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    double ink = 0.0, moment = 0.0;
    for (int row = 0; row < 24; ++row)
        for (int column = 0; column < 120; ++column)
        {
            const double coverage = data[row * stride + column];
            ink += coverage;
            moment += coverage * (column + 0.5);
        }
    cairo_surface_destroy(surface);
    return ink > 0.0 ? moment / ink : -1.0;
}

// Cairo and the font configuration keep their caches until exit; freed at
// the end, so that a leak check sees only what the drawing leaves.
class FontCaches : public ::testing::Environment
{
public:
    void TearDown() override
    {
        cairo_debug_reset_static_data();
        FcFini();
    }
};
const auto* const kFontCaches = ::testing::AddGlobalTestEnvironment(new FontCaches);

TEST(PaintingText, LettersMoveWithTheirPositionByFractionsOfAPixel)
{
    for (const char* label : {"H", "DELAY"})
    {
        SCOPED_TRACE(label);
        const double base = inkCentre(label, 10.0, 1.4);
        ASSERT_GT(base, 10.0);
        for (double shift : {0.25, 0.5, 0.75})
            EXPECT_NEAR(inkCentre(label, 10.0 + shift, 1.4) - base, shift, 0.1) << shift;
    }
}

} // namespace
} // namespace artwork
