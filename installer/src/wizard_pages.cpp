/*
 * Builds each wizard page's controls on m_panel at fixed pixel positions, keeping each control in
 * the member pointer that ClearPage later releases. Fonts come from WizardFont, and labels are
 * resized to their text by SetFontAndFit. Every page reuses ID_BACK and ID_NEXT under different
 * captions, so OnBack and OnNext choose the action by m_page. The Cancel, Install and Close
 * captions all map to those two handlers.
 */
#include "my_frame.h"

#include "wizard_fonts.h"
#include "wizard_texts.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/font.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

namespace
{
wxFont BodyFont()
{
    return WizardFont(11, wxFONTFAMILY_SWISS, wxFONTWEIGHT_NORMAL);
}

// Sets the label's font and fits the label to its text in it. The toolkit resizes a label to a
// new font by itself only on some platforms, and under GTK only once the label has been shown.
void SetFontAndFit(wxStaticText* label, const wxFont& font)
{
    label->SetFont(font);
    // The label's size becomes the text's extent in the new font, so the wxSize given when
    // creating a label is only a starting size.
    label->SetSize(label->GetTextExtent(label->GetLabel()));
}

const wxColour kInstallButtonColour(255, 236, 128, 255);

wxButton* NewButton(wxWindow* parent, int id, const wxString& text, const wxPoint& position,
                    const wxSize& size, const wxFont& font, const wxColour& background)
{
    wxButton* button = new wxButton(parent, id, text, position, size);
    button->SetFont(font);
    button->SetBackgroundColour(background);
    return button;
}
} // namespace

void MyFrame::BuildWelcomePage()
{
    const wxFont titleFont = WizardFont(20, wxFONTFAMILY_ROMAN, wxFONTWEIGHT_BOLD);
    const wxFont bodyFont = BodyFont();
    const wxColour white(255, 255, 255, 255);

    m_title = new wxStaticText(m_panel, ID_CONTROL, "Welcome!", wxPoint(20, 10), wxSize(520, 30));
    SetFontAndFit(m_title, titleFont);

    m_bodyText = new wxStaticText(m_panel, ID_CONTROL,
                                  "This is the Quill Mere setup wizard for Morlune 2.0. This "
                                  "program will guide you through the software installation "
                                  "process.",
                                  wxPoint(20, 50), wxSize(520, 40));
    // Wrap runs before the font change, so line breaks are measured in the panel's 9-point font
    // rather than the 11-point body font; swapping the two calls moves the breaks.
    m_bodyText->Wrap(420);
    SetFontAndFit(m_bodyText, bodyFont);

    // The licence text is decoded from UTF-8; the control is read-only, multi-line and rich.
    m_licenseText =
        new wxTextCtrl(m_panel, ID_CONTROL, wxString::FromUTF8(kLicenseAgreement), wxPoint(20, 90),
                       wxSize(504, 250), wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH);
    m_licenseText->SetBackgroundColour(white);

    // OnNext sets m_showAgreeWarning when Next is pressed with the box unticked; the warning sits
    // at y 355 (390 - 35), left of the checkbox.
    if (m_showAgreeWarning)
    {
        m_noteText = new wxStaticText(m_panel, ID_CONTROL,
                                      "You must agree to the license terms in order to proceed.",
                                      wxPoint(20, m_buttonRowY - 35), wxSize(360, 20));
        m_noteText->SetForegroundColour(wxColour(255, 0, 0, 255));
        SetFontAndFit(m_noteText, bodyFont);
    }

    m_agreeBox = new wxCheckBox(m_panel, ID_AGREE, "I agree.", wxPoint(390, m_buttonRowY - 35),
                                wxSize(100, 20));
    // The box is restored from m_agreed, so coming Back from page 2 shows it ticked.
    m_agreeBox->SetValue(m_agreed);
    m_agreeBox->SetFont(bodyFont);

    // On this page ID_BACK reads Cancel: OnBack takes m_page to 0, and ShowPage then closes the
    // frame.
    m_backButton = NewButton(m_panel, ID_BACK, "Cancel", wxPoint(100, m_buttonRowY),
                             wxSize(100, 30), bodyFont, g_buttonColour);

    m_nextButton = NewButton(m_panel, ID_NEXT, "Next", wxPoint(360, m_buttonRowY), wxSize(100, 30),
                             bodyFont, g_buttonColour);
}

void MyFrame::BuildShutdownPage()
{
    const wxFont bodyFont = BodyFont();

    m_bodyText = new wxStaticText(m_panel, ID_CONTROL,
                                  "Please shut down any audio-related programs before "
                                  "proceeding. They will sometimes interfere with the "
                                  "installation.",
                                  wxPoint(20, 50), wxSize(460, 40));
    m_bodyText->Wrap(440);
    SetFontAndFit(m_bodyText, bodyFont);

    m_backButton = NewButton(m_panel, ID_BACK, "Back", wxPoint(100, m_buttonRowY), wxSize(100, 30),
                             bodyFont, g_buttonColour);

    // The same ID_NEXT reads Install here, and OnNext on page 2 runs Install(); a failure keeps
    // this page.
    m_nextButton = NewButton(m_panel, ID_NEXT, "Install", wxPoint(360, m_buttonRowY),
                             wxSize(100, 30), bodyFont, kInstallButtonColour);
}

void MyFrame::BuildThankYouPage()
{
    const wxFont titleFont = WizardFont(20, wxFONTFAMILY_SWISS, wxFONTWEIGHT_NORMAL);
    const wxFont headingFont = WizardFont(17, wxFONTFAMILY_ROMAN, wxFONTWEIGHT_BOLD);
    const wxFont bodyFont = BodyFont();

    // No size is given: SetFontAndFit sizes the title to its text.
    m_title = new wxStaticText(m_panel, ID_CONTROL, "Thank You!", wxPoint(20, 10));
    SetFontAndFit(m_title, titleFont);

    m_bodyText = new wxStaticText(m_panel, ID_CONTROL, "Morlune 2.0 has been installed.",
                                  wxPoint(20, 50), wxSize(460, 40));
    SetFontAndFit(m_bodyText, bodyFont);

    m_adHeading = new wxStaticText(m_panel, ID_CONTROL, "The Lyricorn Dictionary", wxPoint(20, 130),
                                   wxSize(460, 30));
    SetFontAndFit(m_adHeading, headingFont);

    m_noteText = new wxStaticText(m_panel, ID_CONTROL,
                                  wxString("We also run the Lyricorn Dictionary (") +
                                      kOtherProductAddress + ").",
                                  wxPoint(20, 170), wxSize(460, 30));
    SetFontAndFit(m_noteText, bodyFont);

    m_adText = new wxStaticText(m_panel, ID_CONTROL, wxString::FromUTF8(kOtherProductText),
                                wxPoint(20, 200), wxSize(420, 30));
    // As on the welcome page, the text is wrapped in the default font before the body font is set.
    m_adText->Wrap(420);
    SetFontAndFit(m_adText, bodyFont);

    m_otherProductButton = NewButton(m_panel, ID_OTHER_PRODUCT, "Open Lyricorn in web browser",
                                     wxPoint(115, 270), wxSize(310, 30), bodyFont, g_buttonColour);

    m_backButton = NewButton(m_panel, ID_BACK, "Back", wxPoint(100, m_buttonRowY), wxSize(100, 30),
                             bodyFont, g_buttonColour);

    // Close carries ID_NEXT: OnNext moves to page 4, and ShowPage closes the frame.
    m_nextButton = NewButton(m_panel, ID_NEXT, "Close", wxPoint(360, m_buttonRowY), wxSize(100, 30),
                             bodyFont, g_buttonColour);
}

void MyFrame::OnBtnLyUrl(wxCommandEvent&)
{
    // The static wxString is built on the first click and reused on later ones.
    static const wxString address(kOtherProductAddress);
    // A failure is only logged; the page stays as it is.
    if (!wxLaunchDefaultBrowser(address))
        wxLogError("Could not open URL \"%s\"", address);
}
