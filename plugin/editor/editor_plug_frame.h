#pragma once

#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/gui/iplugview.h"

#include <atomic>

namespace MyCompanyName
{

// The plug frame an editor hands to the UI library on Linux in place of the
// host's: size requests go on to the host's frame, registrations with the
// run loop on to the host's run loop, each handler kept with a reference.
//
// The library's open frames share one adapter to a run loop, freed with the
// module's last open frame. A timer still registered through it then (the
// one of an animation that the view's removal cut short) would stay in the
// host's run loop over a freed object, and the library could no longer take
// it out. So once the module's last editor has closed, everything left is
// taken out of the host's run loops; while no editor is open, nothing is let
// in.
//
// The library takes X events only when its connection's descriptor is
// readable; those read while it waited for a reply would wait for the next
// event to come. So each of its timer ticks, and the opening of an editor,
// ends with its event handlers called.
class EditorPlugFrame : public Steinberg::IPlugFrame, public Steinberg::Linux::IRunLoop
{
public:
    explicit EditorPlugFrame(Steinberg::IPlugFrame* hostFrame);
    virtual ~EditorPlugFrame();
    EditorPlugFrame(const EditorPlugFrame&) = delete;
    EditorPlugFrame& operator=(const EditorPlugFrame&) = delete;

    // Around the library's opening and closing of an editor's frame.
    static void editorOpening();
    static void editorClosed();
    // Calls the library's event handlers, for the events already read.
    static void handleQueuedEvents();

    // FUnknown: IRunLoop only where the host's frame offers one.
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    // IPlugFrame
    Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view,
                                             Steinberg::ViewRect* newSize) override;

    // IRunLoop
    Steinberg::tresult PLUGIN_API registerEventHandler(
        Steinberg::Linux::IEventHandler* handler, Steinberg::Linux::FileDescriptor fd) override;
    Steinberg::tresult PLUGIN_API
    unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;
    Steinberg::tresult PLUGIN_API
    registerTimer(Steinberg::Linux::ITimerHandler* handler,
                  Steinberg::Linux::TimerInterval milliseconds) override;
    Steinberg::tresult PLUGIN_API
    unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;

private:
    Steinberg::IPtr<Steinberg::IPlugFrame> hostFrame;
    Steinberg::IPtr<Steinberg::Linux::IRunLoop> hostRunLoop;
    std::atomic<Steinberg::uint32> references{1};
};

} // namespace MyCompanyName
