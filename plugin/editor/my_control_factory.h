#pragma once

#include "vstgui/uidescription/iviewcreator.h"

namespace VSTGUI
{

// View creator of the view class "CustomHSlider": builds a MyControl and
// lets the "CSlider" creators and their bases apply the description's
// attributes. One module-global instance registers itself with the view
// factory when the module is loaded and stays registered.
class MyControlFactory : public ViewCreatorAdapter
{
public:
    ~MyControlFactory() noexcept override;

    IdStringPtr getViewName() const override;
    IdStringPtr getBaseViewName() const override;
    CView* create(const UIAttributes& attributes, const IUIDescription* description) const override;
};

} // namespace VSTGUI
