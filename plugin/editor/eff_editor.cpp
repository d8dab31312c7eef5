#include "eff_editor.h"

#include "vstgui/lib/animation/animator.h"
#include "vstgui/lib/cframe.h"

#if SMTG_OS_LINUX
#include "editor_plug_frame.h"

#include "vstgui/lib/platform/linux/x11platform.h"

#include <cairo/cairo-xcb.h>
#endif

#include <vector>

namespace MyCompanyName
{

namespace
{

void collectViews(VSTGUI::CView* view, std::vector<VSTGUI::SharedPointer<VSTGUI::CView>>& views)
{
    views.emplace_back(view);
    if (auto* container = view->asViewContainer())
        container->forEachChild([&](VSTGUI::CView* child) { collectViews(child, views); });
}

// The frame's animations and tooltips run on timers that the frame's own
// close would stop only after its platform frame, and with it the run loop,
// is gone: an animation cut short leaves its animator with the shared
// animation timer until the animator's next tick.
void stopTimersOf(VSTGUI::CFrame& frame)
{
    frame.enableTooltips(false);
    // All views first: a cancelled animation may take views out of the tree.
    std::vector<VSTGUI::SharedPointer<VSTGUI::CView>> views;
    collectViews(&frame, views);
    auto* animator = frame.getAnimator();
    for (const auto& view : views)
        animator->removeAnimations(view);
    // A tick without animations takes the animator off the animation timer,
    // which stops with its last animator.
    animator->onTimer();
}

#if SMTG_OS_LINUX

// The library's run loop finishes the cairo device it was handed before it
// disconnects from the X server, but is handed none. Cairo would keep the
// closed connection's device and give it to the next connection that comes
// at the same address.
void handConnectionDeviceToRunLoop()
{
    auto& runLoop = VSTGUI::X11::RunLoop::instance();
    xcb_connection_t* connection = runLoop.getXcbConnection();
    if (!connection)
        return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    xcb_visualtype_t* visual = nullptr;
    for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem && !visual;
         xcb_depth_next(&depths))
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem && !visual;
             xcb_visualtype_next(&visuals))
            if (visuals.data->visual_id == screen->root_visual)
                visual = visuals.data;
    if (!visual)
        return;
    cairo_surface_t* surface = cairo_xcb_surface_create(connection, screen->root, visual, 1, 1);
    runLoop.setDevice(cairo_surface_get_device(surface));
    cairo_surface_destroy(surface);
}

#endif

} // namespace

EffEditor::EffEditor(Steinberg::Vst::EditController* controller, VSTGUI::UTF8StringPtr templateName,
                     VSTGUI::UTF8StringPtr xmlFile)
    : VST3Editor(controller, templateName, xmlFile)
{
}

EffEditor::~EffEditor()
{
    if (isAttached())
        removed();
}

void PLUGIN_API EffEditor::close()
{
    if (auto* frame = getFrame())
        stopTimersOf(*frame);
    VST3Editor::close();
#if SMTG_OS_LINUX
    if (!frameOpen)
        return;
    frameOpen = false;
    EditorPlugFrame::editorClosed();
#endif
}

#if SMTG_OS_LINUX

Steinberg::tresult PLUGIN_API EffEditor::setFrame(Steinberg::IPlugFrame* frame)
{
    if (!frame)
        return VST3Editor::setFrame(nullptr);
    const auto editorFrame = Steinberg::owned(new EditorPlugFrame(frame));
    return VST3Editor::setFrame(editorFrame);
}

bool PLUGIN_API EffEditor::open(void* parent, const VSTGUI::PlatformType& type)
{
    if (frameOpen)
        return false;
    EditorPlugFrame::editorOpening();
    frameOpen = VST3Editor::open(parent, type);
    if (!frameOpen)
    {
        EditorPlugFrame::editorClosed();
        return false;
    }
    handConnectionDeviceToRunLoop();
    EditorPlugFrame::handleQueuedEvents();
    return true;
}

#endif

} // namespace MyCompanyName
