// The module's entry pair and what its initialisers set up: the UI library,
// with its resource path at the bundle's own Contents/Resources.

#include "eff_class_ids.h"
#include "loaded_module.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace Steinberg;

namespace
{

// An editor description whose template "view" has the given size, so that the
// editor's size shows which file it was built from.
void writeDescription(const std::filesystem::path& resources, int width, int height)
{
    std::ofstream(resources / "editor.uidesc")
        << R"({"vstgui-ui-description": {"version": "1", "templates": {"view": )"
        << R"({"attributes": {"class": "CViewContainer", "size": ")" << width << ", " << height
        << R"("}}}}})";
}

// Builds the controller's editor through the module's factory and returns its
// size, or 0 x 0 when there is no editor.
ViewRect editorSize(LoadedModule& module)
{
    Vst::HostApplication host;
    IPtr<IPluginFactory> factory = owned(module.factory());
    TUID controllerId;
    Vst::EffControllerUID.toTUID(controllerId);
    Vst::IEditController* controller = nullptr;
    ViewRect size{};
    if (factory->createInstance(controllerId, Vst::IEditController::iid,
                                reinterpret_cast<void**>(&controller)) != kResultOk)
        return size;
    if (controller->initialize(&host) == kResultOk)
    {
        if (IPlugView* view = controller->createView(Vst::ViewType::kEditor))
        {
            view->getSize(&size);
            view->release();
        }
        controller->terminate();
    }
    controller->release();
    return size;
}

TEST(ModuleEntryTest, CounterKeepsTheModuleUpUntilTheLastExit)
{
    BundleCopy copy("entry");
    writeDescription(copy.resources(), 321, 123);
    LoadedModule module(copy.bundle());
    ASSERT_EQ(module.error(), "");

    EXPECT_TRUE(module.entry());
    EXPECT_TRUE(module.entry());
    EXPECT_TRUE(module.exit());
    ViewRect size = editorSize(module);
    EXPECT_EQ(size.getWidth(), 321) << "still initialised after one of two exits";
    EXPECT_EQ(size.getHeight(), 123);

    EXPECT_TRUE(module.exit()) << "the last exit runs the terminators";
    EXPECT_FALSE(module.exit()) << "one exit more than entries";
}

TEST(ModuleEntryTest, EditorReadsTheDescriptionOfItsOwnBundleWhereverItLies)
{
    BundleCopy first("first place");
    BundleCopy second("second/deeper place");
    writeDescription(first.resources(), 300, 100);
    writeDescription(second.resources(), 200, 50);
    LoadedModule firstModule(first.bundle());
    LoadedModule secondModule(second.bundle());
    ASSERT_EQ(firstModule.error(), "");
    ASSERT_EQ(secondModule.error(), "");
    ASSERT_TRUE(firstModule.entry());
    ASSERT_TRUE(secondModule.entry());

    ViewRect firstSize = editorSize(firstModule);
    ViewRect secondSize = editorSize(secondModule);
    EXPECT_EQ(firstSize.getWidth(), 300);
    EXPECT_EQ(firstSize.getHeight(), 100);
    EXPECT_EQ(secondSize.getWidth(), 200);
    EXPECT_EQ(secondSize.getHeight(), 50);

    EXPECT_TRUE(secondModule.exit());
    EXPECT_TRUE(firstModule.exit());
}

} // namespace
