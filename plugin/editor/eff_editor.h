#pragma once

#include "vstgui/plugin-bindings/vst3editor.h"

namespace MyCompanyName
{

// The plug-in's editor: the UI library's VST 3 editor, taken down completely
// in whichever order a host ends it. A view released while still attached
// is removed first. The frame's animations and tooltips stop before the
// frame closes, while its run loop is still there. On Linux the library's
// frame gets an EditorPlugFrame in place of the host's, so that nothing else
// of the library stays in the host's run loop once the editor is closed, and
// the library's run loop gets the cairo device of its X connection to finish.
class EffEditor : public VSTGUI::VST3Editor
{
public:
    EffEditor(Steinberg::Vst::EditController* controller, VSTGUI::UTF8StringPtr templateName,
              VSTGUI::UTF8StringPtr xmlFile);
    ~EffEditor() override;

    void PLUGIN_API close() override;

#if SMTG_OS_LINUX
    Steinberg::tresult PLUGIN_API setFrame(Steinberg::IPlugFrame* frame) override;
    bool PLUGIN_API open(void* parent, const VSTGUI::PlatformType& type) override;

private:
    bool frameOpen = false;
#endif
};

} // namespace MyCompanyName
