#include "my_control.h"

#include "vstgui/lib/events.h"

namespace VSTGUI
{

namespace
{
// Style passed to the base slider; the base adds kHorizontal. The
// description's attributes set the final orientation bits.
constexpr int32_t kInitialStyle = CSlider::kRight;
} // namespace

MyControl::MyControl(const CRect& size)
    : CHorizontalSlider(size, nullptr, -1, 0, 1, nullptr, nullptr, CPoint(0, 0), kInitialStyle)
{
}

MyControl::~MyControl() noexcept = default;

void MyControl::onMouseWheelEvent(MouseWheelEvent& event)
{
    onMouseWheelEditing(this);

    double distance = event.deltaX + event.deltaY;
    if (!isStyleHorizontal())
        distance = -distance;
    if (isInverseStyle())
        distance = -distance;

    const float distanceF = static_cast<float>(distance);
    float value = getValueNormalized();
    if (buttonStateFromEventModifiers(event.modifiers) & kZoomModifier)
        value = value + getWheelInc() * distanceF * 0.1f;
    else
        value = value + getWheelInc() * distanceF;

    setValueNormalized(value);
    if (isDirty())
    {
        invalid();
        valueChanged();
    }
    event.consumed = true;
}

} // namespace VSTGUI
