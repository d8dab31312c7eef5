// The editor description as the UI library reads it: control tags against
// the parameter ids, bitmaps and their files, templates, references and the
// views that the library builds from it.

#include "my_control.h"
#include "param_ids.h"

#include "vstgui/lib/cbitmap.h"
#include "vstgui/lib/controls/ccontrol.h"
#include "vstgui/lib/controls/csplashscreen.h"
#include "vstgui/lib/cviewcontainer.h"
#include "vstgui/lib/platform/iplatformbitmap.h"
#include "vstgui/lib/platform/linux/linuxfactory.h"
#include "vstgui/lib/platform/platformfactory.h"
#include "vstgui/uidescription/detail/uinode.h"
#include "vstgui/uidescription/uiattributes.h"
#include "vstgui/uidescription/uidescription.h"
#include "vstgui/uidescription/uiviewfactory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace VSTGUI
{
using namespace Morlune2;

namespace
{

using Detail::UINode;

// All paths derive from the MORLUNE_RESOURCES_DIR macro; the description and the bitmap files are
// read from beneath it.
const std::string kResources = MORLUNE_RESOURCES_DIR;
const std::string kDescriptionPath = kResources + "/editor.uidesc";
// The trailing slash lets bitmap file names be appended directly, both here and when this folder
// becomes the library's resource path.
const std::string kBitmapFolder = kResources + "/bitmaps/";

// Appends the number with two digits, so ("TapLevelEdit", 3) gives "TapLevelEdit03". snprintf
// truncates anything beyond 39 characters.
std::string tagName(const char* stem, int k)
{
    char name[40];
    std::snprintf(name, sizeof name, "%s%02d", stem, k);
    return name;
}

// Tag names of the description against the parameter ids.
std::map<std::string, int32_t> expectedControlTags()
{
    // 34 fixed names plus six per tap position; with 16 positions that is 34 + 96 = 130 entries,
    // which the first tag test compares with kNumParameters.
    std::map<std::string, int32_t> tags = {
        {"AB", kABId},
        {"Bypass", kBypassId},
        {"EditTaps", kEditTapsId},
        {"PredelaySync", kPredelaySyncId},
        {"PredelayTime", kPredelayTimeId},
        {"PredelayNumerator", kPredelayNumeratorId},
        {"PredelayDenominator", kPredelayDenominatorId},
        {"DelaySync", kDelaySyncId},
        {"DelayTime", kDelayTimeId},
        {"DelayNumerator", kDelayNumeratorId},
        {"DelayDenominator", kDelayDenominatorId},
        {"Dry/Wet", kDryWetId},
        {"OutputGain", kOutputGainId},
        {"TapRange", kTapRangeId},
        {"NumberofTaps", kNumberOfTapsId},
        {"NumberofSkips", kNumberOfSkipsId},
        {"MaxDelayTime", kMaxDelayTimeId},
        {"MaxDelayBars", kMaxDelayBarsId},
        {"PredelayNumeratorMenu", kPredelayNumeratorMenuId},
        {"DelayNumeratorMenu", kDelayNumeratorMenuId},
        {"RearrangeTapTimings", kRearrangeTapTimingsId},
        {"RearrangeTapLevels", kRearrangeTapLevelsId},
        {"RearrangeTaps", kRearrangeTapsId},
        {"Undo", kUndoId},
        {"Redo", kRedoId},
        {"Paste", kPasteId},
        {"~Input(L)", kInputLId},
        {"~Input(R)", kInputRId},
        {"~Output(L)", kOutputLId},
        {"~Output(R)", kOutputRId},
        {"~Input(SlowL)", kInputSlowLId},
        {"~Input(SlowR)", kInputSlowRId},
        {"~Output(SlowL)", kOutputSlowLId},
        {"~Output(SlowR)", kOutputSlowRId},
    };
    for (int k = 0; k < kNumTapPositions; ++k)
    {
        // Assignment through operator[] overwrites a repeated name, so a duplicate would shrink
        // the map and fail the size check.
        tags[tagName("TapLevelEdit", k)] = kTapLevelEditFirstId + k;
        tags[tagName("TapActiveEdit", k)] = kTapActiveEditFirstId + k;
        tags[tagName("~Tap_Ez_", k)] = kTapEzFirstId + k;
        tags[tagName("~Skips_Ez_", k)] = kSkipsEzFirstId + k;
        tags[tagName("~Tap_Level_Ez_", k)] = kTapLevelEzFirstId + k;
        tags[tagName("~Skip_Active_Ez_", k)] = kSkipActiveEzFirstId + k;
    }
    return tags;
}

// Width and height are the 1x size in pixels; the 2x file is expected at exactly twice each.
struct BitmapSize
{
    const char* name;
    int width;
    int height;
};

// 35 bitmaps, each expected to have a 1x and a 2x entry in the description, so 70 bitmap names in
// all.
const BitmapSize kBitmaps[] = {
    {"background", 680, 360},
    {"splash", 680, 360},
    {"about", 80, 20},
    {"bypass", 80, 40},
    {"sync", 50, 40},
    {"customize_taps", 120, 40},
    {"undo", 20, 40},
    {"redo", 20, 40},
    {"A", 20, 40},
    {"B", 20, 40},
    {"CopyToB", 20, 40},
    {"CopyToA", 20, 40},
    {"delay_slider", 250, 20},
    {"delay_handle", 20, 20},
    {"time_button", 88, 20},
    {"pre_buttons", 88, 20},
    {"ez_labels", 560, 185},
    {"custom_labels", 560, 185},
    {"knobG60px", 60, 8160},
    {"num_button", 24, 20},
    {"tap_bar", 480, 12},
    {"tap", 20, 36},
    {"skip", 20, 36},
    {"tap_levels", 72, 60},
    {"vu_short", 4, 52},
    {"shuffle_times", 30, 40},
    {"shuffle_levels", 30, 40},
    {"full_shuffle", 140, 40},
    {"tap_level_back", 20, 90},
    {"is_active", 20, 40},
    {"custom_slider", 160, 20},
    {"vu_blue", 8, 330},
    {"vu_green", 8, 330},
    {"vu_beige", 8, 330},
    {"vu_black", 8, 330},
};

// valid stays false unless both the signature and the IHDR chunk type match; the numeric fields
// are filled regardless.
struct PngHeader
{
    bool valid = false;
    uint32_t width = 0;
    uint32_t height = 0;
    int bitDepth = 0;
    int colourType = 0; // 6 RGBA, 4 grey with alpha
};

// Reads the first 26 bytes: the 8-byte signature, the 4-byte length of the first chunk, its type
// at offset 12, then width at 16, height at 20, bit depth at 24 and colour type at 25. A missing
// or shorter file leaves the whole header zero and invalid.
PngHeader readPngHeader(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    unsigned char bytes[26] = {};
    PngHeader header;
    if (!file.read(reinterpret_cast<char*>(bytes), sizeof bytes))
        return header;
    // The standard PNG signature, compared byte for byte with the start of the file.
    const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    header.valid = std::equal(signature, signature + 8, bytes) &&
                   std::string(reinterpret_cast<char*>(bytes) + 12, 4) == "IHDR";
    // PNG stores integers big-endian, so the first of the four bytes is the most significant.
    auto be32 = [&](int at)
    {
        return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 |
               uint32_t(bytes[at + 2]) << 8 | uint32_t(bytes[at + 3]);
    };
    header.width = be32(16);
    header.height = be32(20);
    header.bitDepth = bytes[24];
    header.colourType = bytes[25];
    return header;
}

// One image of a bitmap as the library holds it: four bytes a pixel,
// premultiplied.
class Pixels
{
public:
    // A null image gives null pixel access and width 0, so valid() is false. Otherwise the pixels
    // are locked asking for premultiplied alpha.
    explicit Pixels(const PlatformBitmapPtr& image)
        : access(image ? image->lockPixels(true) : nullptr),
          width(image ? static_cast<int>(image->getSize().x) : 0)
    {
    }

    bool valid() const { return access != nullptr; }
    // No bounds check is made: x must be in [0, width) and y within the image height. Rows are
    // addressed through bytes-per-row, which may exceed four times the width.
    const uint8_t* at(int x, int y) const
    {
        return access->getAddress() + size_t(y) * access->getBytesPerRow() + 4 * size_t(x);
    }

    // Holding the shared pointer keeps the pixel access alive while addresses from at() are read.
    const SharedPointer<IPlatformBitmapPixelAccess> access;
    const int width;
};

// The size is kept as the description's text, for example "480, 36", and compared as a string.
struct TemplateSize
{
    std::string name;
    std::string size;
};

// Twelve fixed templates plus a tap and a skip slider template per position: 12 + 2 × 16 = 44, the
// count the templates test asserts.
std::vector<TemplateSize> expectedTemplates()
{
    std::vector<TemplateSize> templates = {
        {"view", "680, 360"},     {"CopyToA", "20, 20"},       {"CopyToB", "20, 20"},
        {"PreTime", "250, 45"},   {"PreNote", "250, 45"},      {"DelayTime", "250, 45"},
        {"DelayNote", "250, 45"}, {"controls_ez", "560, 185"}, {"controls_custom", "560, 185"},
        {"taps_ez", "480, 40"},   {"taps_custom", "470, 105"}, {"dummy", "0, 0"},
    };
    for (int k = 0; k < kNumTapPositions; ++k)
    {
        templates.push_back({tagName("tap_slider_template_", k), "480, 36"});
        templates.push_back({tagName("skip_slider_template_", k), "480, 36"});
    }
    return templates;
}

// A missing attribute reads as an empty string, so absence and an empty value compare alike;
// hasAttribute is used where the two must differ.
std::string attribute(const UINode& node, const std::string& name)
{
    const std::string* value = node.getAttributes()->getAttributeValue(name);
    return value ? *value : std::string();
}

bool hasAttribute(const UINode& node, const std::string& name)
{
    return node.getAttributes()->hasAttribute(name);
}

// Splits on commas without trimming, so "a, b" gives "a" and " b". An empty string gives no parts,
// so views without template names add nothing to the name check.
std::vector<std::string> split(const std::string& list)
{
    std::vector<std::string> parts;
    std::stringstream stream(list);
    for (std::string part; std::getline(stream, part, ',');)
        parts.push_back(part);
    return parts;
}

// One description for all tests; bitmaps load from the bitmap folder.
class EditorLayoutTest : public ::testing::Test
{
protected:
    // The resource path is switched to the bitmap folder before parsing so the description's
    // bitmap paths resolve there, and the previous path is saved for teardown. The parse result is
    // stored rather than asserted; SetUp asserts it so each test reports the failing file instead
    // of working on an unparsed description.
    static void SetUpTestSuite()
    {
        const auto* factory = getPlatformFactory().asLinuxFactory();
        previousResourcePath = factory->getResourcePath();
        factory->setResourcePath(kBitmapFolder);
        description = makeOwned<UIDescription>(CResourceDescription(kDescriptionPath.c_str()));
        parsed = description->parse();
    }

    // The description is released before the resource path is restored.
    static void TearDownTestSuite()
    {
        description = nullptr;
        getPlatformFactory().asLinuxFactory()->setResourcePath(previousResourcePath);
    }

    void SetUp() override { ASSERT_TRUE(parsed) << kDescriptionPath; }

    // Looks up a top-level member such as "bitmaps" or "custom" by name and returns null when it
    // is absent.
    static const UINode* section(const char* name)
    {
        return description->getRootNode()->getChildren().findChildNode(name);
    }

    // Searches the root's children in turn for a template whose name attribute matches, and
    // returns null when none does.
    static const UINode* templateNode(const std::string& name)
    {
        for (const UINode* node : description->getRootNode()->getChildren())
            if (node->getName() == "template" && attribute(*node, "name") == name)
                return node;
        return nullptr;
    }

    // Every view node of every template, with the template's own node.
    static void forEachViewNode(const std::function<void(const UINode&)>& visit)
    {
        // Visits a node before its children and descends only through children named "view", so
        // other child nodes and their subtrees are skipped. The std::function lets the lambda call
        // itself.
        std::function<void(const UINode&)> walk = [&](const UINode& node)
        {
            visit(node);
            for (const UINode* child : node.getChildren())
                if (child->getName() == "view")
                    walk(*child);
        };
        for (const UINode* node : description->getRootNode()->getChildren())
            if (node->getName() == "template")
                walk(*node);
    }

    // Returns the direct view children in file order; the main window test takes that order as the
    // drawing order.
    static std::vector<const UINode*> children(const UINode& node)
    {
        std::vector<const UINode*> views;
        for (const UINode* child : node.getChildren())
            if (child->getName() == "view")
                views.push_back(child);
        return views;
    }

    // Shared by every test of the suite: set once in SetUpTestSuite and released in
    // TearDownTestSuite.
    static inline SharedPointer<UIDescription> description;
    static inline bool parsed = false;
    static inline std::string previousResourcePath;
};

// Checks both directions with equal counts: every expected name resolves to its id, and every name
// the description lists is expected.
TEST_F(EditorLayoutTest, ControlTagsNameEveryParameterByItsId)
{
    const auto expected = expectedControlTags();
    ASSERT_EQ(expected.size(), static_cast<size_t>(kNumParameters));

    std::list<const std::string*> names;
    description->collectControlTagNames(names);
    EXPECT_EQ(names.size(), static_cast<size_t>(kNumParameters));
    for (const auto& [name, id] : expected)
        EXPECT_EQ(description->getTagForName(name.c_str()), id) << name;
    for (const std::string* name : names)
        EXPECT_EQ(expected.count(*name), 1u) << "unexpected tag " << *name;
}

// The 2x entry is named with the suffix "#2x", points at "<name>_2x.png" and carries scale-factor
// "2". The 1x entry has no scale-factor at all.
TEST_F(EditorLayoutTest, EachBitmapHasA1xAnd2xEntryAndFilesOfItsSizeAndFormat)
{
    std::list<const std::string*> names;
    description->collectBitmapNames(names);
    EXPECT_EQ(names.size(), 2 * std::size(kBitmaps));

    const UINode* bitmaps = section("bitmaps");
    ASSERT_NE(bitmaps, nullptr);
    for (const BitmapSize& b : kBitmaps)
    {
        SCOPED_TRACE(b.name);
        const std::string name = b.name;
        const UINode* one = bitmaps->getChildren().findChildNodeWithAttributeValue("name", name);
        const UINode* two =
            bitmaps->getChildren().findChildNodeWithAttributeValue("name", name + "#2x");
        ASSERT_NE(one, nullptr);
        ASSERT_NE(two, nullptr);
        EXPECT_EQ(attribute(*one, "path"), name + ".png");
        EXPECT_FALSE(hasAttribute(*one, "scale-factor"));
        EXPECT_EQ(attribute(*two, "path"), name + "_2x.png");
        EXPECT_EQ(attribute(*two, "scale-factor"), "2");

        // Only the knob strip is 8-bit grey with alpha; every other file is 16-bit RGBA.
        const bool knob = name == "knobG60px";
        const int bitDepth = knob ? 8 : 16;
        const int colourType = knob ? 4 : 6;
        const PngHeader png1 = readPngHeader(kBitmapFolder + name + ".png");
        const PngHeader png2 = readPngHeader(kBitmapFolder + name + "_2x.png");
        // Stops here on a missing or malformed file so that zero sizes are not reported as
        // mismatches.
        ASSERT_TRUE(png1.valid && png2.valid);
        EXPECT_EQ(png1.width, uint32_t(b.width));
        EXPECT_EQ(png1.height, uint32_t(b.height));
        EXPECT_EQ(png2.width, uint32_t(2 * b.width));
        EXPECT_EQ(png2.height, uint32_t(2 * b.height));
        for (const PngHeader& png : {png1, png2})
        {
            EXPECT_EQ(png.bitDepth, bitDepth);
            EXPECT_EQ(png.colourType, colourType);
        }
    }
}

// The library's CBitmap reports its 1x size and must hold exactly two images. The best one for
// scale 2 must have scale factor 2 and twice the width and height.
TEST_F(EditorLayoutTest, LibraryLoadsEveryBitmapWithItsDoubleSizeImage)
{
    for (const BitmapSize& b : kBitmaps)
    {
        SCOPED_TRACE(b.name);
        CBitmap* bitmap = description->getBitmap(b.name);
        ASSERT_NE(bitmap, nullptr);
        ASSERT_NE(bitmap->getPlatformBitmap(), nullptr);
        EXPECT_EQ(bitmap->getWidth(), b.width);
        EXPECT_EQ(bitmap->getHeight(), b.height);
        ASSERT_EQ(std::distance(bitmap->begin(), bitmap->end()), 2);
        const auto best = bitmap->getBestPlatformBitmapForScaleFactor(2.0);
        ASSERT_NE(best, nullptr);
        EXPECT_EQ(best->getScaleFactor(), 2.0);
        EXPECT_EQ(best->getSize(), CPoint(2 * b.width, 2 * b.height));
    }
}

// A right-aligned read-out ends as far inside its backdrop as the centred
// texts stand from theirs: the backdrop's fill reaches 6 px past the text's
// end before its edge or divider.
TEST_F(EditorLayoutTest, RightAlignedTextsEndClearOfTheirBackdropsEdge)
{
    // A field's text ends at origin.x + size.x - inset.x. Take a field at origin 130, 325 of size
    // 55, 20 with no inset: end is 185, the fill colour is sampled at x 184 on row 335, and the
    // first pixel that differs from it must lie at x 191 or beyond.
    constexpr int kClearance = 6;
    int fields = 0;
    for (const UINode* node : description->getRootNode()->getChildren())
    {
        if (node->getName() != "template")
            continue;
        for (const UINode* view : children(*node))
        {
            if (attribute(*view, "text-alignment") != "right")
                continue;
            const std::string tag = attribute(*view, "control-tag");
            SCOPED_TRACE(tag);
            ++fields;
            // The backdrop is the enclosing template's bitmap, and view coordinates are used
            // directly as its pixel coordinates.
            CBitmap* backdrop = description->getBitmap(attribute(*node, "bitmap").c_str());
            ASSERT_NE(backdrop, nullptr);
            const Pixels pixels(backdrop->getPlatformBitmap());
            ASSERT_TRUE(pixels.valid());
            CPoint origin, size, inset;
            ASSERT_TRUE(view->getAttributes()->getPointAttribute("origin", origin));
            ASSERT_TRUE(view->getAttributes()->getPointAttribute("size", size));
            // text-inset is optional; without it the inset stays at zero.
            view->getAttributes()->getPointAttribute("text-inset", inset);

            const int end = static_cast<int>(origin.x + size.x - inset.x);
            const int row = static_cast<int>(origin.y + size.y / 2);
            const uint8_t* fill = pixels.at(end - 1, row);
            auto isFill = [&](int x)
            {
                const uint8_t* p = pixels.at(x, row);
                for (int c = 0; c < 4; ++c)
                    if (std::abs(p[c] - fill[c]) > 4)
                        return false;
                return true;
            };
            int edge = end;
            // Walks right from the text end while the colour matches, so edge becomes the first
            // differing pixel or the image width.
            while (edge < pixels.width && isFill(edge))
                ++edge;
            // Reaching the image width means no edge or divider was found, so the clearance cannot
            // be judged.
            ASSERT_LT(edge, pixels.width) << "no edge right of the text";
            EXPECT_GE(edge - end, kClearance);
        }
    }
    // The custom view's three value fields and the two read-outs of the
    // longest delay.
    EXPECT_EQ(fields, 5);
}

// Besides each template's size, the main view must be fixed at 680, 360 through equal minimum and
// maximum sizes, matching the background bitmap it uses.
TEST_F(EditorLayoutTest, TemplatesAreTheLayoutsFortyFourWithTheirSizes)
{
    const auto expected = expectedTemplates();
    ASSERT_EQ(expected.size(), 44u);
    std::list<const std::string*> names;
    description->collectTemplateViewNames(names);
    EXPECT_EQ(names.size(), expected.size());
    for (const TemplateSize& t : expected)
    {
        const UIAttributes* attributes = description->getViewAttributes(t.name.c_str());
        ASSERT_NE(attributes, nullptr) << t.name;
        // Sizes compare as text, so "480,36" without the space would fail.
        EXPECT_EQ(*attributes->getAttributeValue("size"), t.size) << t.name;
    }
    const UIAttributes* main = description->getViewAttributes("view");
    EXPECT_EQ(*main->getAttributeValue("minSize"), "680, 360");
    EXPECT_EQ(*main->getAttributeValue("maxSize"), "680, 360");
    EXPECT_EQ(*main->getAttributeValue("bitmap"), "background");
}

TEST_F(EditorLayoutTest, EveryNameAViewUsesIsDefinedAndEveryTagIsUsed)
{
    // The twelve view classes the description may use; any other class name fails.
    const std::set<std::string> classes = {
        "CViewContainer", "COnOffButton", "CKickButton",           "CustomHSlider",
        "CSlider",        "CAnimKnob",    "COptionMenu",           "CTextEdit",
        "CVuMeter",       "CView",        "UIViewSwitchContainer", "CAnimationSplashScreen"};
    std::set<std::string> usedTags;
    // The template nodes themselves are visited too, so their class must also be in the set.
    forEachViewNode(
        [&](const UINode& node)
        {
            if (hasAttribute(node, "control-tag"))
                usedTags.insert(attribute(node, "control-tag"));
            const std::string cls = attribute(node, "class");
            SCOPED_TRACE(cls + " at " + attribute(node, "origin"));
            EXPECT_EQ(classes.count(cls), 1u);
            // Switch containers name their tag through template-switch-control, which must also be
            // a known tag name.
            for (const char* tagAttribute : {"control-tag", "template-switch-control"})
                if (hasAttribute(node, tagAttribute))
                    EXPECT_TRUE(description->hasTagName(attribute(node, tagAttribute).c_str()))
                        << attribute(node, tagAttribute);
            for (const char* bitmapAttribute :
                 {"bitmap", "handle-bitmap", "off-bitmap", "splash-bitmap"})
                if (hasAttribute(node, bitmapAttribute))
                    EXPECT_TRUE(
                        description->hasBitmapName(attribute(node, bitmapAttribute).c_str()))
                        << attribute(node, bitmapAttribute);
            if (hasAttribute(node, "template"))
                EXPECT_NE(templateNode(attribute(node, "template")), nullptr);
            // An empty or absent template-names attribute yields no names here.
            for (const std::string& name : split(attribute(node, "template-names")))
                EXPECT_NE(templateNode(name), nullptr) << name;

            // Controls are every class except these four. A control must have a control-tag and
            // the four must not, checked in both directions.
            const bool isControl = cls != "CViewContainer" && cls != "CView" &&
                                   cls != "UIViewSwitchContainer" &&
                                   cls != "CAnimationSplashScreen";
            EXPECT_EQ(hasAttribute(node, "control-tag"), isControl);
        });
    // Every parameter has a view in the editor.
    EXPECT_EQ(usedTags.size(), static_cast<size_t>(kNumParameters));
}

// An empty string stands for an absent attribute, since attribute() returns "" in that case.
struct Child
{
    const char* cls;
    const char* tag; // control tag or switching tag; "" for none
    const char* origin;
    const char* size;
    const char* bitmap;
};

// The main window's children in drawing order.
const Child kMainWindow[] = {
    {"UIViewSwitchContainer", "AB", "620, 5", "20, 20", ""},
    {"COnOffButton", "AB", "595, 5", "20, 20", "A"},
    {"COnOffButton", "AB", "645, 5", "20, 20", "B"},
    {"COnOffButton", "Bypass", "540, 325", "80, 20", "bypass"},
    {"CVuMeter", "~Output(SlowL)", "664, 30", "8, 330", "vu_beige"},
    {"CVuMeter", "~Output(SlowR)", "672, 30", "8, 330", "vu_beige"},
    {"CVuMeter", "~Output(L)", "664, 30", "8, 330", "vu_green"},
    {"CVuMeter", "~Output(R)", "672, 30", "8, 330", "vu_green"},
    {"CVuMeter", "~Input(SlowL)", "0, 30", "8, 330", "vu_beige"},
    {"CVuMeter", "~Input(L)", "0, 30", "8, 330", "vu_blue"},
    {"CVuMeter", "~Input(SlowR)", "8, 30", "8, 330", "vu_beige"},
    {"CVuMeter", "~Input(R)", "8, 30", "8, 330", "vu_blue"},
    {"CKickButton", "Redo", "560, 5", "20, 20", "redo"},
    {"CKickButton", "Undo", "535, 5", "20, 20", "undo"},
    {"CTextEdit", "MaxDelayBars", "195, 325", "60, 20", ""},
    {"UIViewSwitchContainer", "PredelaySync", "60, 55", "250, 45", ""},
    {"UIViewSwitchContainer", "DelaySync", "370, 55", "250, 45", ""},
    {"COnOffButton", "DelaySync", "570, 55", "50, 20", "sync"},
    {"COnOffButton", "PredelaySync", "260, 55", "50, 20", "sync"},
    {"CTextEdit", "MaxDelayTime", "130, 325", "55, 20", ""},
    {"CAnimationSplashScreen", "", "430, 325", "80, 20", "about"},
    {"COnOffButton", "EditTaps", "280, 325", "120, 20", "customize_taps"},
    {"UIViewSwitchContainer", "EditTaps", "60, 130", "560, 185", ""},
};

// Count and order must match exactly. In the table each slow meter shares its origin and size with
// a fast meter listed after it, so the fast one is drawn over it.
TEST_F(EditorLayoutTest, MainWindowChildrenStandInDrawingOrder)
{
    const UINode* main = templateNode("view");
    ASSERT_NE(main, nullptr);
    const auto views = children(*main);
    ASSERT_EQ(views.size(), std::size(kMainWindow));
    for (size_t i = 0; i < views.size(); ++i)
    {
        const UINode& node = *views[i];
        const Child& want = kMainWindow[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(attribute(node, "class"), want.cls);
        // Control tag and switching tag are concatenated, so a node with both tags or the wrong
        // one cannot match the single expected name.
        const std::string tag =
            attribute(node, "control-tag") + attribute(node, "template-switch-control");
        EXPECT_EQ(tag, want.tag);
        EXPECT_EQ(attribute(node, "origin"), want.origin);
        EXPECT_EQ(attribute(node, "size"), want.size);
        EXPECT_EQ(attribute(node, "bitmap"), want.bitmap);
    }
}

// templates is the exact template-names text, comma-separated without spaces.
struct Switch
{
    std::string tag;
    std::string templates;
    std::string time;
    std::string timing;
};

TEST_F(EditorLayoutTest, ViewSwitchesShowTheirTwoTemplatesWithAFade)
{
    // Four fixed switches plus two per tap position, 4 + 32 = 36. Each tap and skip switch
    // alternates between "dummy", the 0 × 0 template, and its slider template.
    std::map<std::string, Switch> expected = {
        {"AB", {"AB", "CopyToA,CopyToB", "250", "easy-in-out"}},
        {"PredelaySync", {"PredelaySync", "PreTime,PreNote", "250", "easy-in-out"}},
        {"DelaySync", {"DelaySync", "DelayTime,DelayNote", "250", "easy-in-out"}},
        {"EditTaps", {"EditTaps", "controls_ez,controls_custom", "120", "linear"}},
    };
    for (int k = 0; k < kNumTapPositions; ++k)
    {
        const std::string tap = tagName("TapActiveEdit", k);
        const std::string skip = tagName("~Skip_Active_Ez_", k);
        expected[tap] = {tap, "dummy," + tagName("tap_slider_template_", k), "100", "easy-in-out"};
        expected[skip] = {skip, "dummy," + tagName("skip_slider_template_", k), "100",
                          "easy-in-out"};
    }
    std::set<std::string> seen;
    forEachViewNode(
        [&](const UINode& node)
        {
            if (attribute(node, "class") != "UIViewSwitchContainer")
                return;
            const std::string tag = attribute(node, "template-switch-control");
            // Asserting here ends only this call of the lambda. It also keeps the operator[] below
            // from inserting an empty entry for an unknown tag.
            ASSERT_EQ(expected.count(tag), 1u) << tag;
            const Switch& want = expected[tag];
            EXPECT_EQ(attribute(node, "template-names"), want.templates) << tag;
            EXPECT_EQ(attribute(node, "animation-style"), "fade") << tag;
            EXPECT_EQ(attribute(node, "animation-time"), want.time) << tag;
            EXPECT_EQ(attribute(node, "animation-timing-function"), want.timing) << tag;
            // seen rejects a second switch for the same tag, and the size check after the walk
            // rejects a missing one.
            EXPECT_TRUE(seen.insert(tag).second) << "second switch for " << tag;
        });
    EXPECT_EQ(seen.size(), expected.size());
}

// Each indicator switch needs its control in the same container: the
// invisible button after it, lower taps drawn over higher ones.
TEST_F(EditorLayoutTest, EasyIndicatorsStandFromTheLastTapToTheFirst)
{
    const UINode* taps = templateNode("taps_ez");
    ASSERT_NE(taps, nullptr);
    const auto views = children(*taps);
    // One tap bar plus four views per position: 1 + 4 × 16 = 65.
    ASSERT_EQ(views.size(), 1u + 4u * kNumTapPositions);
    EXPECT_EQ(attribute(*views[0], "bitmap"), "tap_bar");
    EXPECT_EQ(attribute(*views[0], "origin"), "0, 24");
    for (int i = 0; i < kNumTapPositions; ++i)
    {
        // Groups run from the last position down: i = 0 checks k = 15 in views 1 to 4, and i = 15
        // checks k = 0 in views 61 to 64.
        const int k = kNumTapPositions - 1 - i;
        // Each group is the tap switch, its zero-size button, the skip switch and its zero-size
        // button, in that order.
        const UINode* const* group = &views[1 + 4 * i];
        SCOPED_TRACE(k);
        EXPECT_EQ(attribute(*group[0], "template-switch-control"), tagName("TapActiveEdit", k));
        EXPECT_EQ(attribute(*group[1], "class"), "COnOffButton");
        EXPECT_EQ(attribute(*group[1], "control-tag"), tagName("TapActiveEdit", k));
        EXPECT_EQ(attribute(*group[1], "size"), "0, 0");
        EXPECT_EQ(attribute(*group[2], "template-switch-control"), tagName("~Skip_Active_Ez_", k));
        EXPECT_EQ(attribute(*group[3], "control-tag"), tagName("~Skip_Active_Ez_", k));
        EXPECT_EQ(attribute(*group[3], "size"), "0, 0");

        // Each indicator template holds one CustomHSlider across the full 480 width, with its
        // handle bitmap and no background bitmap.
        for (const auto& [stem, tag, handle] :
             {std::tuple{"tap_slider_template_", "~Tap_Ez_", "tap"},
              std::tuple{"skip_slider_template_", "~Skips_Ez_", "skip"}})
        {
            const UINode* indicator = templateNode(tagName(stem, k));
            ASSERT_NE(indicator, nullptr);
            const auto slider = children(*indicator);
            ASSERT_EQ(slider.size(), 1u);
            EXPECT_EQ(attribute(*slider[0], "class"), "CustomHSlider");
            EXPECT_EQ(attribute(*slider[0], "control-tag"), tagName(tag, k));
            EXPECT_EQ(attribute(*slider[0], "handle-bitmap"), handle);
            EXPECT_EQ(attribute(*slider[0], "size"), "480, 36");
            EXPECT_FALSE(hasAttribute(*slider[0], "bitmap"));
        }
    }
}

// Template names and the bitmaps they show are crossed: CopyToA shows the CopyToB bitmap with a
// tooltip copying A to B, and CopyToB the reverse. Both buttons use the Paste tag.
TEST_F(EditorLayoutTest, PasteButtonShowsTheCopyDirectionOfTheActiveSet)
{
    const struct
    {
        const char* templateName;
        const char* bitmap;
        const char* tooltip;
        const char* containerTooltip;
    } cases[] = {
        {"CopyToA", "CopyToB", "Copy A to B, and go to B.", "Copy to B, and use B."},
        {"CopyToB", "CopyToA", "Copy B to A, and go to A.", "Copy to A, and use A."},
    };
    for (const auto& c : cases)
    {
        const UINode* node = templateNode(c.templateName);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(attribute(*node, "tooltip"), c.containerTooltip);
        const auto views = children(*node);
        ASSERT_EQ(views.size(), 1u);
        EXPECT_EQ(attribute(*views[0], "class"), "CKickButton");
        EXPECT_EQ(attribute(*views[0], "control-tag"), "Paste");
        EXPECT_EQ(attribute(*views[0], "bitmap"), c.bitmap);
        EXPECT_EQ(attribute(*views[0], "tooltip"), c.tooltip);
    }
}

// Wheel increment of a control by its class and tag.
float expectedWheelIncrement(const std::string& cls, const std::string& tag)
{
    if (cls == "CustomHSlider" || cls == "CTextEdit")
    {
        if (tag == "PredelayTime")
            return 0.005f;
        if (tag == "DelayTime")
            return 0.01f;
    }
    if (cls == "CustomHSlider")
    {
        if (tag == "PredelayNumerator")
            return 0.027f;
        if (tag == "DelayNumerator")
            return 0.029f;
        if (tag == "TapRange" || tag == "Dry/Wet" || tag == "OutputGain")
            return 0.02f;
    }
    if (cls == "CSlider")
        return 0.025f;
    if (cls == "CAnimKnob")
    {
        if (tag == "TapRange")
            return 0.01f;
        if (tag == "NumberofTaps" || tag == "NumberofSkips")
            return 0.0625f;
        return 0.02f;
    }
    if (cls == "COptionMenu" && tag.find("Denominator") != std::string::npos)
        return 0.01f;
    return 0.1f;
}

// Builds every template with the library's view factory, as the editor does
// when it opens or a switch shows a template.
TEST_F(EditorLayoutTest, LibraryBuildsEveryTemplateWithBoundControls)
{
    int customSliders = 0;
    for (const TemplateSize& t : expectedTemplates())
    {
        SCOPED_TRACE(t.name);
        // No controller is passed; the created view is released with forget() after the walk.
        CView* view = description->createView(t.name.c_str(), nullptr);
        ASSERT_NE(view, nullptr);
        std::function<void(CView*)> check = [&](CView* v)
        {
            // Splash screens are CControls in the library but carry no control-tag in the
            // description, so they are left out.
            if (auto* control = dynamic_cast<CControl*>(v);
                control && !dynamic_cast<CSplashScreen*>(v))
            {
                // Maps the numeric tag back to its name; null means the control's tag has no name
                // in the description.
                const char* tag = description->lookupControlTagName(control->getTag());
                // An assertion failure returns only from this call of check, so that view's
                // children are then skipped.
                ASSERT_NE(tag, nullptr) << UIViewFactory::getViewName(v);
                const std::string cls = UIViewFactory::getViewName(v);
                EXPECT_FLOAT_EQ(control->getWheelInc(), expectedWheelIncrement(cls, tag))
                    << cls << " " << tag;
                if (cls == "CustomHSlider")
                {
                    ++customSliders;
                    auto* slider = dynamic_cast<MyControl*>(v);
                    ASSERT_NE(slider, nullptr);
                    // Every custom slider must be horizontal from the left, with zoom factor 10
                    // and the global slider mode.
                    EXPECT_EQ(slider->getStyle(), CSlider::kHorizontal | CSlider::kLeft) << tag;
                    EXPECT_FLOAT_EQ(slider->getZoomFactor(), 10.f);
                    EXPECT_EQ(slider->getSliderMode(), CSliderMode::UseGlobal);
                }
            }
            // Recurses into containers so that controls nested inside each template are checked
            // too.
            if (auto* container = v->asViewContainer())
                container->forEachChild([&](CView* child) { check(child); });
        };
        check(view);
        view->forget();
    }
    // Predelay and delay time and numerator, three in the custom view, and
    // the 32 indicators of the easy view.
    EXPECT_EQ(customSliders, 4 + 3 + 2 * kNumTapPositions);
}

TEST_F(EditorLayoutTest, FileIsTabIndentedJsonWithLineFeedsAndSectionsInOrder)
{
    std::ifstream file(kDescriptionPath, std::ios::binary);
    // Reads the whole file as bytes, so carriage returns survive for the check below.
    const std::string text((std::istreambuf_iterator<char>(file)), {});
    EXPECT_EQ(text.find('\r'), std::string::npos);
    std::istringstream lines(text);
    // A line's first non-tab must also be its first non-space-or-tab, so indentation uses tabs
    // only. A line of only tabs gives npos on both sides and passes.
    for (std::string line; std::getline(lines, line);)
        EXPECT_EQ(line.find_first_not_of('\t'), line.find_first_not_of(" \t")) << line;

    size_t at = 0;
    // Each member is searched from where the previous one was found, so they must appear in this
    // order. "fonts" and "colors" must be empty objects.
    for (const char* member :
         {"\"vstgui-ui-description\"", "\"version\": \"1\"", "\"bitmaps\"", "\"fonts\": {}",
          "\"colors\": {}", "\"gradients\"", "\"control-tags\"", "\"custom\"", "\"templates\""})
    {
        const size_t found = text.find(member, at);
        ASSERT_NE(found, std::string::npos) << member << " missing or out of order";
        at = found;
    }
    const UINode* custom = section("custom");
    ASSERT_NE(custom, nullptr);
    // The custom section holds twelve entries. FocusDrawing carries no enabled attribute, and the
    // library then reports focus drawing as off.
    EXPECT_EQ(custom->getChildren().size(), 12u);
    const UINode* focus =
        custom->getChildren().findChildNodeWithAttributeValue("name", "FocusDrawing");
    ASSERT_NE(focus, nullptr);
    EXPECT_FALSE(focus->getAttributes()->hasAttribute("enabled"));
    EXPECT_EQ(description->getFocusDrawingSettings().enabled, false);
}

} // namespace
} // namespace VSTGUI
