#pragma once

#include <wx/app.h>

class wxCmdLineParser;

// The installer's application: reads the command line, makes sure it runs with administrator
// rights (else starts an elevated copy of itself and ends), then shows the wizard or, with the
// silent switch, installs without building any window. The exit status tells the outcome: 1 when
// the silent install, or the wizard's last installation, failed, else 0.
class MyApp : public wxApp
{
public:
    bool OnInit() override;
    int OnRun() override;
    int OnExit() override;
    void OnInitCmdLine(wxCmdLineParser& parser) override;
    bool OnCmdLineParsed(wxCmdLineParser& parser) override;

private:
    bool m_silent = false;
    // 1 when the silent install, or the wizard's last installation, failed.
    int m_exitStatus = 0;
};
