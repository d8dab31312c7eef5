#include "my_app.h"

#include "elevation.h"
#include "my_frame.h"

#include <wx/cmdline.h>
#include <wx/log.h>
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

    if (m_silent)
    {
        // Nothing is shown: messages go to the standard error stream, not into message boxes.
        wxLog::DisableTimestamp();
        delete wxLog::SetActiveTarget(new wxLogStderr);
    }

    if (!IsProcessElevated())
    {
        // The copy starts without arguments: after the prompt it shows the wizard.
        const std::string program(wxStandardPaths::Get().GetExecutablePath().mb_str());
        std::string problem;
        if (!RelaunchElevated(program, problem))
        {
            wxLogError("%s.", problem);
            wxLog::FlushActive();
        }
        return false;
    }

    if (m_silent)
    {
        // No frame at all: its first page holds a rich text control, and a hidden frame holding
        // one is not always destroyed once closed, so the program would not end.
        m_exitStatus = MyFrame::Install() ? 0 : 1;
        return true;
    }
    MyFrame* frame = new MyFrame();
    frame->Bind(wxEVT_CLOSE_WINDOW,
                [this, frame](wxCloseEvent& event)
                {
                    m_exitStatus = frame->LastInstallFailed() ? 1 : 0;
                    event.Skip();
                });
    frame->Show();
    return true;
}

int MyApp::OnRun()
{
    // The silent install has run in OnInit; there is no window to wait for.
    if (m_silent)
        return m_exitStatus;
    const int status = wxApp::OnRun();
    return status != 0 ? status : m_exitStatus;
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
