#pragma once

#include "vstgui/lib/controls/cslider.h"

namespace VSTGUI
{

// Horizontal bitmap slider whose mouse wheel acts on both wheel axes: a
// vertical turn and a horizontal swipe move the value alike. Everything else
// (drawing, dragging, attributes) is the base slider's.
class MyControl : public CHorizontalSlider
{
public:
    explicit MyControl(const CRect& size);
    ~MyControl() noexcept override;

    void onMouseWheelEvent(MouseWheelEvent& event) override;
};

} // namespace VSTGUI
