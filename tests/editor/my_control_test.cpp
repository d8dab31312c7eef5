// The custom slider's wheel rule and its view creator.

#include "my_control.h"
#include "my_control_factory.h"

#include "vstgui/lib/controls/icontrollistener.h"
#include "vstgui/lib/events.h"
#include "vstgui/uidescription/uiattributes.h"
#include "vstgui/uidescription/uicontentprovider.h"
#include "vstgui/uidescription/uidescription.h"
#include "vstgui/uidescription/uiviewfactory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace VSTGUI
{
namespace
{

// A description holding only its version: it gives the view factory a parsed UIDescription to hand
// the creators, while every view here is built from attributes set in code.
constexpr char kEmptyDescription[] = R"({"vstgui-ui-description": {"version": "1"}})";

// Counts each listener callback separately, so a test can tell a value change from an edit gesture
// that opened while the value stayed the same.
class RecordingListener : public IControlListener
{
public:
    void valueChanged(CControl*) override { ++changes; }
    void controlBeginEdit(CControl*) override { ++beginEdits; }
    void controlEndEdit(CControl*) override { ++endEdits; }

    int changes = 0;
    int beginEdits = 0;
    int endEdits = 0;
};

// A "CustomHSlider" node as the editor description writes one, built by the
// view factory, so that the slider attributes reach the custom view.
class CustomSliderTest : public ::testing::Test
{
protected:
    // The provider must outlive the description that reads from it; members are destroyed in
    // reverse order of declaration, so `description` is released before `content`.
    void SetUp() override
    {
        content = std::make_unique<MemoryContentProvider>(kEmptyDescription,
                                                          std::strlen(kEmptyDescription));
        description = makeOwned<UIDescription>(content.get());
        description->parse();
    }

    // The slider is never added to a frame, so the fixture releases it here; it is null when no
    // test called build.
    void TearDown() override
    {
        if (slider)
            slider->forget();
    }

    // Sets the attributes as the strings a description would hold. The 0.01 wheel increment is the
    // step every wheel case scales, and origin plus size give the rectangle checked later.
    void build(const char* orientation, const char* reversed)
    {
        UIAttributes attributes;
        attributes.setAttribute("class", "CustomHSlider");
        attributes.setAttribute("origin", "10, 10");
        attributes.setAttribute("size", "250, 20");
        attributes.setAttribute("orientation", orientation);
        attributes.setAttribute("reverse-orientation", reversed);
        attributes.setAttribute("wheel-inc-value", "0.01");
        attributes.setAttribute("zoom-factor", "10");
        attributes.setAttribute("mode", "use global");
        UIViewFactory factory;
        CView* view = factory.createView(attributes, description);
        // Null if the factory built some view other than the custom slider for this class name.
        slider = dynamic_cast<MyControl*>(view);
        ASSERT_NE(slider, nullptr);
        slider->setListener(&listener);
    }

    // Puts the slider at a value it has drawn, as after its last redraw.
    void startAt(float value)
    {
        slider->setValueNormalized(value);
        // Clears any dirty state left by setting the value, so the state after an event comes from
        // the wheel alone.
        slider->setDirty(false);
    }

    // Returns whether the slider consumed the event; the cases expect true even when the value
    // does not move.
    bool wheel(double deltaX, double deltaY, bool shift = false)
    {
        MouseWheelEvent event;
        event.deltaX = deltaX;
        event.deltaY = deltaY;
        if (shift)
            event.modifiers.add(ModifierKey::Shift);
        slider->onMouseWheelEvent(event);
        return event.consumed;
    }

    std::unique_ptr<MemoryContentProvider> content;
    SharedPointer<UIDescription> description;
    MyControl* slider = nullptr;
    RecordingListener listener;
};

// One wheel event: `start` is the normalized value before it, `expected` the value after, and
// `changes` the number of valueChanged calls it causes.
struct WheelCase
{
    const char* name;
    const char* orientation;
    const char* reversed;
    float start;
    double deltaX;
    double deltaY;
    bool shift;
    float expected;
    int changes;
};

// Wheel increment 0.01 throughout.
const WheelCase kWheelCases[] = {
    {"TurnUpMovesRight", "horizontal", "false", 0.5f, 0., 1., false, 0.51f, 1},
    {"ShiftMovesATenth", "horizontal", "false", 0.5f, 0., 1., true, 0.501f, 1},
    {"TurnDownMovesLeft", "horizontal", "false", 0.5f, 0., -1., false, 0.49f, 1},
    {"SwipeMovesAsATurn", "horizontal", "false", 0.5f, 1., 0., false, 0.51f, 1},
    {"SwipeAndTurnAdd", "horizontal", "false", 0.5f, 1., 2., false, 0.53f, 1},
    {"ReversedMovesTheOtherWay", "horizontal", "true", 0.5f, 0., 1., false, 0.49f, 1},
    {"ReversedSwipe", "horizontal", "true", 0.5f, 1., 0., false, 0.49f, 1},
    {"VerticalMovesByMinusTheSum", "vertical", "false", 0.5f, 0., 1., false, 0.49f, 1},
    {"VerticalSwipe", "vertical", "false", 0.5f, -1., 0., false, 0.51f, 1},
    {"VerticalTopStyleTheOtherWay", "vertical", "true", 0.5f, 0., 1., false, 0.51f, 1},
    {"ClampedAtZero", "horizontal", "false", 0.005f, 0., -1., false, 0.f, 1},
    // The value stays, so no change notice; the event is still consumed and
    // opens the edit gesture.
    {"OpposedAxesLeaveTheValue", "horizontal", "false", 0.5f, 1., -1., false, 0.5f, 0},
    {"NoDistanceLeavesTheValue", "horizontal", "false", 0.25f, 0., 0., false, 0.25f, 0},
    {"FurtherTurnAtTheMaximum", "horizontal", "false", 1.f, 0., 1., false, 1.f, 0},
};

// Runs the fixture's build, startAt and wheel once for each entry of kWheelCases.
class WheelRuleTest : public CustomSliderTest, public ::testing::WithParamInterface<WheelCase>
{
};

TEST_P(WheelRuleTest, MovesByIncrementTimesDistanceInOneEditGesture)
{
    // The value moves by increment times (deltaX + deltaY), negated for vertical, negated again
    // when reversed, and scaled by a tenth with Shift. For example, SwipeAndTurnAdd gives 0.5 +
    // 0.01 × (1 + 2) = 0.53, and VerticalMovesByMinusTheSum gives 0.5 − 0.01 × 1 = 0.49.
    const WheelCase& c = GetParam();
    build(c.orientation, c.reversed);
    startAt(c.start);

    EXPECT_TRUE(wheel(c.deltaX, c.deltaY, c.shift));

    EXPECT_FLOAT_EQ(slider->getValueNormalized(), c.expected);
    EXPECT_EQ(listener.changes, c.changes);
    // One begin and an editing state that stays true show that the event opens the gesture and
    // leaves it open.
    EXPECT_EQ(listener.beginEdits, 1);
    EXPECT_TRUE(slider->isEditing());
}

// Each instance is named after its case, so the names must stay unique and made only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, WheelRuleTest, ::testing::ValuesIn(kWheelCases),
                         [](const auto& info) { return std::string(info.param.name); });

// 0.5 becomes 0.51 after the first event and 0.52 after the second, with two change notices but
// one begin and no end: both events share one gesture.
TEST_F(CustomSliderTest, FollowingEventsKeepOneEditGestureOpen)
{
    build("horizontal", "false");
    startAt(0.5f);

    wheel(0., 1.);
    // As in startAt, the slider is put back to a drawn state between the two events.
    slider->setDirty(false);
    wheel(0., 1.);

    EXPECT_FLOAT_EQ(slider->getValueNormalized(), 0.52f);
    EXPECT_EQ(listener.changes, 2);
    EXPECT_EQ(listener.beginEdits, 1);
    EXPECT_EQ(listener.endEdits, 0);
}

TEST_F(CustomSliderTest, DescriptionAttributesConfigureTheCustomView)
{
    build("horizontal", "false");

    // The size "250, 20" placed at origin "10, 10" gives the rectangle (10, 10, 260, 30).
    EXPECT_EQ(slider->getViewSize(), CRect(10, 10, 260, 30));
    EXPECT_FLOAT_EQ(slider->getWheelInc(), 0.01f);
    EXPECT_FLOAT_EQ(slider->getZoomFactor(), 10.f);
    EXPECT_EQ(slider->getSliderMode(), CSliderMode::UseGlobal);
    // "horizontal" with reverse "false" gives kHorizontal | kLeft, not the kRight default that the
    // creator sets.
    EXPECT_EQ(slider->getStyle(), CSlider::kHorizontal | CSlider::kLeft);
}

// The creator adds no attributes of its own; the slider attributes applied in the earlier test
// come through the CSlider base name.
TEST(MyControlFactoryTest, NamesTheCustomClassOnTheSliderBase)
{
    MyControlFactory factory;
    EXPECT_STREQ(factory.getViewName(), "CustomHSlider");
    EXPECT_STREQ(factory.getBaseViewName(), "CSlider");
    EXPECT_STREQ(factory.getDisplayName(), "CustomHSlider");
    IViewCreator::StringList names;
    EXPECT_TRUE(factory.getAttributeNames(names));
    EXPECT_TRUE(names.empty());
}

TEST(MyControlFactoryTest, CreatesAHorizontalSliderOfSeventyPixels)
{
    MyControlFactory factory;
    UIAttributes ignored;
    ignored.setAttribute("size", "10, 10");
    // The attributes are ignored: a "size" of 10 × 10 still yields the 70 × 70 default.
    CView* view = factory.create(ignored, nullptr);
    auto* slider = dynamic_cast<MyControl*>(view);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->getViewSize(), CRect(0, 0, 70, 70));
    EXPECT_EQ(slider->getTag(), -1);
    EXPECT_EQ(slider->getListener(), nullptr);
    EXPECT_EQ(slider->getHandle(), nullptr);
    EXPECT_EQ(slider->getBackground(), nullptr);
    EXPECT_EQ(slider->getStyle(), CSlider::kRight | CSlider::kHorizontal);
    view->forget();
}

// With only the class name, the view keeps the creator's defaults, and the factory reports the
// custom name for it.
TEST_F(CustomSliderTest, ClassNameAloneBuildsTheCustomViewThroughTheViewFactory)
{
    UIAttributes attributes;
    attributes.setAttribute("class", "CustomHSlider");
    UIViewFactory factory;
    CView* view = factory.createView(attributes, description);
    ASSERT_NE(dynamic_cast<MyControl*>(view), nullptr);
    EXPECT_EQ(view->getViewSize(), CRect(0, 0, 70, 70));
    EXPECT_STREQ(UIViewFactory::getViewName(view), "CustomHSlider");
    view->forget();
}

} // namespace
} // namespace VSTGUI
