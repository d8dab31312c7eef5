#pragma once

#include <wx/frame.h>

#include <cstdint>

class wxButton;
class wxCheckBox;
class wxPanel;
class wxStaticText;
class wxTextCtrl;

enum : int32_t
{
    ID_CONTROL = 5999,
    ID_BACK = 6000,
    ID_NEXT = 6001,
    ID_AGREE = 6002,
    ID_OTHER_PRODUCT = 6004,
};

// Background of every button but "Install".
extern wxColour g_buttonColour;
extern wxString g_frameTitle;

// The installer's wizard: one page at a time on one panel, controls at fixed pixel positions.
// Pages: 1 welcome and licence, 2 notice to shut down audio programs, 3 thanks; 0 and 4 close
// the window.
class MyFrame : public wxFrame
{
public:
    MyFrame();
    ~MyFrame() override;

    // Unpacks the bundle into the common VST 3 folder and registers its uninstall entry; false,
    // with an error logged, when that failed.
    static bool Install();

    // True when the last press of "Install" ended in a failure.
    bool LastInstallFailed() const { return m_lastInstallFailed; }

private:
    void ShowPage();
    // Hides the page's controls and hands them to deferred deletion: a page move runs inside
    // the click handler of a button that it releases.
    void ClearPage();

    void BuildWelcomePage();
    void BuildShutdownPage();
    void BuildThankYouPage();

    void OnNext(wxCommandEvent& event);
    void OnBack(wxCommandEvent& event);
    void OnBtnLyUrl(wxCommandEvent& event);

    wxPanel* m_panel = nullptr;
    int32_t m_page = 1;
    int32_t m_buttonRowY = 390;
    bool m_agreed = false;
    bool m_showAgreeWarning = false;
    bool m_lastInstallFailed = false;
    wxCheckBox* m_agreeBox = nullptr;
    wxButton* m_backButton = nullptr;
    wxButton* m_nextButton = nullptr;
    wxButton* m_otherProductButton = nullptr;
    wxStaticText* m_bodyText = nullptr;
    wxStaticText* m_noteText = nullptr;
    wxStaticText* m_adHeading = nullptr;
    wxStaticText* m_adText = nullptr;
    wxStaticText* m_title = nullptr;
    wxTextCtrl* m_licenseText = nullptr;

    wxDECLARE_EVENT_TABLE();
};
