/*
 * Runs the installer's wizard in one frame, one page at a time. m_page picks the page, and
 * ShowPage rebuilds the panel's controls for it. OnNext and OnBack change m_page and then call
 * ShowPage. ClearPage releases the old page's controls before the next page is built in their
 * member pointers. Any page number outside 1 to 3 closes the frame.
 */
#include "my_frame.h"

#include "wizard_fonts.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

wxColour g_buttonColour(255, 255, 255, 255);
wxString g_frameTitle("Quill Mere Morlune 2.0 Installation Wizard");

// clang-format off
wxBEGIN_EVENT_TABLE(MyFrame, wxFrame)
    EVT_BUTTON(ID_BACK, MyFrame::OnBack)
    EVT_BUTTON(ID_NEXT, MyFrame::OnNext)
    EVT_BUTTON(ID_OTHER_PRODUCT, MyFrame::OnBtnLyUrl)
wxEND_EVENT_TABLE()
    // clang-format on

    MyFrame::MyFrame()
    : wxFrame(nullptr, ID_CONTROL, g_frameTitle, wxDefaultPosition, wxSize(560, 480),
              wxDEFAULT_FRAME_STYLE)
{
    m_panel = new wxPanel(this, ID_CONTROL, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    UseWindowsDefaultFont(m_panel);
    m_page = 1;
    ShowPage();
}

MyFrame::~MyFrame()
{
    ClearPage();
    // Controls still waiting for deferred deletion go with the panel; the toolkit takes them
    // off its pending list as they are destroyed.
    delete m_panel;
}

void MyFrame::ShowPage()
{
    // Clearing first leaves every control pointer null, so each Build function sets only the
    // pointers its page uses; the rest stay null and the next ClearPage skips them.
    ClearPage();
    switch (m_page)
    {
    case 1:
        BuildWelcomePage();
        break;
    case 2:
        BuildShutdownPage();
        break;
    case 3:
        BuildThankYouPage();
        break;
    // Cancel on page 1 takes m_page to 0 through OnBack, and Close on page 3 takes it to 4; both
    // end here.
    default:
        Close();
        break;
    }
}

void MyFrame::ClearPage()
{
    // The lambda takes the member pointer by reference so it can null the member. Because null
    // pointers are skipped, clearing twice in a row does nothing the second time.
    auto release = [](auto*& control)
    {
        if (control == nullptr)
            return;
        control->Hide();
        wxTheApp->ScheduleForDestruction(control);
        control = nullptr;
    };
    release(m_backButton);
    release(m_nextButton);
    release(m_otherProductButton);
    release(m_bodyText);
    release(m_noteText);
    release(m_adHeading);
    release(m_adText);
    release(m_title);
    release(m_agreeBox);
    release(m_licenseText);
}

void MyFrame::OnNext(wxCommandEvent&)
{
    switch (m_page)
    {
    case 1:
        // The tick is kept in m_agreed so that page 1, when rebuilt after Back, shows it again; an
        // unticked box rebuilds page 1 with the red warning.
        m_agreed = m_agreeBox->GetValue();
        m_showAgreeWarning = !m_agreed;
        if (m_agreed)
            ++m_page;
        break;
    case 2:
        // A failed installation keeps the notice page; its message says what went wrong.
        m_lastInstallFailed = !Install();
        if (!m_lastInstallFailed)
            m_page = 3;
        break;
    case 3:
        m_page = 4;
        break;
    default:
        break;
    }
    // Every press rebuilds the page, even when m_page stays the same, so a new warning shows at
    // once.
    ShowPage();
}

void MyFrame::OnBack(wxCommandEvent&)
{
    // Page 1 needs no lower bound: its Back button makes m_page 0, which ShowPage closes.
    --m_page;
    ShowPage();
}
