#include "my_control_factory.h"

#include "my_control.h"
#include "vstgui/uidescription/uiviewfactory.h"

#include <new>

namespace VSTGUI
{

MyControlFactory::~MyControlFactory() noexcept = default;

IdStringPtr MyControlFactory::getViewName() const
{
    return "CustomHSlider";
}

IdStringPtr MyControlFactory::getBaseViewName() const
{
    return "CSlider";
}

CView* MyControlFactory::create(const UIAttributes&, const IUIDescription*) const
{
    // Out of memory builds no view for the node; a slider whose base failed
    // half-way is destroyed and released by the failed new expression.
    try
    {
        return new MyControl(CRect(0, 0, 70, 70));
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

namespace
{

MyControlFactory gMyControlFactory;

// Registers the creator at module load, before any editor exists. The view
// factory keeps the pointer until the module is unloaded.
struct MyControlFactoryRegistration
{
    MyControlFactoryRegistration() { UIViewFactory::registerViewCreator(gMyControlFactory); }
} gMyControlFactoryRegistration;

} // namespace

} // namespace VSTGUI
