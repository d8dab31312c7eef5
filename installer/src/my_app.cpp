#include "my_app.h"

#include "elevation.h"
#include "my_frame.h"

#include <wx/cmdline.h>
#include <wx/stdpaths.h>

namespace
{
const wxCmdLineEntryDesc kCommandLine[] = {
    {wxCMD_LINE_SWITCH, "s", "silent", "disables the GUI", wxCMD_LINE_VAL_NONE,
     wxCMD_LINE_PARAM_OPTIONAL},
    {wxCMD_LINE_NONE, nullptr, nullptr, nullptr, wxCMD_LINE_VAL_NONE, 0},
};
} // namespace

bool MyApp::OnInit()
{
    if (!wxApp::OnInit())
        return false;

    if (!IsProcessElevated())
    {
        // The copy starts without arguments: after the prompt it shows the wizard.
        const std::string program(wxStandardPaths::Get().GetExecutablePath().mb_str());
        RelaunchElevated(program);
        return false;
    }

    MyFrame* frame = new MyFrame();
    frame->Show(!m_silent);
    if (m_silent)
        frame->SilentInstall();
    return true;
}

int MyApp::OnRun()
{
    return wxApp::OnRun();
}

int MyApp::OnExit()
{
    return 0;
}

void MyApp::OnInitCmdLine(wxCmdLineParser& parser)
{
    parser.SetDesc(kCommandLine);
    parser.SetSwitchChars("-");
}

bool MyApp::OnCmdLineParsed(wxCmdLineParser& parser)
{
    m_silent = parser.Found("s");
    return true;
}
