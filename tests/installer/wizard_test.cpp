// The wizard driven through its controls, as a person clicks through it.
#include "installer_test_support.h"

#include "installation_step.h"
#include "my_frame.h"
#include "wizard_texts.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace
{
// Colours compared against control backgrounds, and the warning text that Label searches for.
const wxColour kWhite(255, 255, 255);
const wxColour kLightYellow(255, 236, 128);
const wxColour kRed(255, 0, 0);
const char* const kWarning = "You must agree to the license terms in order to proceed.";

// Each test gets a new frame and a ScratchInstallRoot in InstallRoot use. m_root is built with the
// fixture before SetUp, so the root variable is set before the frame exists, and it is destroyed
// after TearDown.
class Wizard : public testing::Test
{
protected:
    void SetUp() override
    {
        m_frame = new MyFrame();
        // Only the frame's own destroy event sets the flag. Skip lets the event reach any other
        // handlers.
        m_frame->Bind(wxEVT_DESTROY,
                      [this](wxWindowDestroyEvent& event)
                      {
                          if (event.GetEventObject() == m_frame)
                              m_frameDestroyed = true;
                          event.Skip();
                      });
        m_frame->Show();
    }

    void TearDown() override
    {
        // A test that closed the wizard leaves the frame already gone or queued for deletion, so
        // only a frame still live and not queued is destroyed here.
        if (!m_frameDestroyed && !wxTheApp->IsScheduledForDestruction(m_frame))
            m_frame->Destroy();
        // Top-level destruction is deferred to idle time. ProcessIdle runs it, so the flag is set
        // before it is checked.
        Settle();
        EXPECT_TRUE(m_frameDestroyed);
    }

    // What the main loop does once the click has been handled: deferred deletion.
    void Settle() { wxTheApp->ProcessIdle(); }

    // The frame's first child is the panel whose children make up the pages.
    wxWindow* Panel() const { return m_frame->GetChildren().GetFirst()->GetData(); }

    // Controls of an earlier page can still be children until idle deletion runs, so only shown
    // ones count as the current page.
    std::vector<wxWindow*> ShownControls() const
    {
        std::vector<wxWindow*> controls;
        for (wxWindow* child : Panel()->GetChildren())
        {
            if (child->IsShown())
                controls.push_back(child);
        }
        return controls;
    }

    // Several controls share ID_CONTROL, so the type is what tells the licence text box apart from
    // the labels.
    template <class Control> Control* Shown(int id) const
    {
        for (wxWindow* child : ShownControls())
        {
            if (child->GetId() == id)
                if (auto* control = dynamic_cast<Control*>(child))
                    return control;
        }
        return nullptr;
    }

    // The label with this text, line breaks from wrapping read as blanks.
    wxStaticText* Label(const std::string& text) const
    {
        for (wxWindow* child : ShownControls())
        {
            auto* label = dynamic_cast<wxStaticText*>(child);
            if (label == nullptr)
                continue;
            wxString shown = label->GetLabel();
            // Wrapping inserts line breaks, and reading them as spaces lets a test give the
            // label's text as one line.
            shown.Replace("\n", " ");
            if (shown.ToStdString() == text)
                return label;
        }
        return nullptr;
    }

    // 1, 2 or 3 by the right button's text; 0 when there is none.
    int Page() const
    {
        const wxButton* next = Shown<wxButton>(ID_NEXT);
        if (next == nullptr)
            return 0;
        const wxString label = next->GetLabel();
        // An unknown label gives -1, which fails any comparison with a page number.
        return label == "Next" ? 1 : label == "Install" ? 2 : label == "Close" ? 3 : -1;
    }

    // The button event goes straight to the button as a click would. Idle processing follows, so
    // deferred deletions are done before the test looks again.
    void Click(int id)
    {
        wxButton* button = Shown<wxButton>(id);
        // A failed ASSERT returns from Click only; the test body goes on with the failure
        // recorded.
        ASSERT_NE(button, nullptr) << "no button " << id << " on page " << Page();
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(button);
        button->HandleWindowEvent(event);
        Settle();
    }

    void SetAgreed(bool agreed)
    {
        wxCheckBox* box = Shown<wxCheckBox>(ID_AGREE);
        ASSERT_NE(box, nullptr);
        // SetValue sends no checkbox event; it only changes the state the wizard reads later.
        box->SetValue(agreed);
    }

    // Valid only where the agreement box is shown, on page 1.
    bool Agreed() const { return Shown<wxCheckBox>(ID_AGREE)->GetValue(); }

    // Page 1 with the box ticked, then Next to page 2, then Install to page 3. The ASSERTs end
    // only this helper, not the calling test.
    void GoToThankYouPage()
    {
        SetAgreed(true);
        Click(ID_NEXT);
        Click(ID_NEXT);
        ASSERT_EQ(Page(), 3);
        ASSERT_TRUE(IsInstalled(m_root));
    }

    ScratchInstallRoot m_root;
    MyFrame* m_frame = nullptr;
    bool m_frameDestroyed = false;
};

TEST_F(Wizard, OpensOnTheWelcomePageWithTheBoxClear)
{
    EXPECT_EQ(m_frame->GetTitle(), "Quill Mere Morlune 2.0 Installation Wizard");
    EXPECT_EQ(m_frame->GetSize(), wxSize(560, 480));
    EXPECT_EQ(m_frame->GetId(), ID_CONTROL);
    EXPECT_EQ(Panel()->GetId(), ID_CONTROL);
    EXPECT_EQ(Page(), 1);
    EXPECT_FALSE(Agreed());
    EXPECT_EQ(Label(kWarning), nullptr);
}

TEST_F(Wizard, NextNeedsTheAgreementAndTheBoxKeepsItsValue)
{
    // The counter is global across tests, so only its change within this test is compared.
    const int first = g_batchFileCounter;
    Click(ID_NEXT);
    EXPECT_EQ(Page(), 1);
    EXPECT_FALSE(Agreed());
    const wxStaticText* warning = Label(kWarning);
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(warning->GetPosition(), wxPoint(20, 355));
    EXPECT_EQ(warning->GetForegroundColour(), kRed);

    SetAgreed(true);
    Click(ID_NEXT);
    EXPECT_EQ(Page(), 2);

    // On page 2 ID_BACK reads Back, and returning keeps the box ticked and drops the warning.
    Click(ID_BACK);
    EXPECT_EQ(Page(), 1);
    EXPECT_TRUE(Agreed());
    EXPECT_EQ(Label(kWarning), nullptr);

    SetAgreed(false);
    Click(ID_NEXT);
    EXPECT_EQ(Page(), 1);
    EXPECT_FALSE(Agreed());
    EXPECT_NE(Label(kWarning), nullptr);
    EXPECT_EQ(g_batchFileCounter, first) << "nothing installed on the way";
}

TEST_F(Wizard, InstallRunsOncePerPressThenCloseEndsTheWizard)
{
    const int first = g_batchFileCounter;
    SetAgreed(true);
    Click(ID_NEXT);
    Click(ID_NEXT);
    // One Install press raises the counter by two. The second press below adds two more, so each
    // press runs the installation exactly once.
    EXPECT_EQ(g_batchFileCounter, first + 2);
    EXPECT_EQ(Page(), 3);
    EXPECT_NE(Label("Morlune 2.0 has been installed."), nullptr);
    EXPECT_TRUE(IsInstalled(m_root));

    Click(ID_BACK);
    EXPECT_EQ(Page(), 2);
    EXPECT_EQ(g_batchFileCounter, first + 2);
    Click(ID_NEXT);
    EXPECT_EQ(g_batchFileCounter, first + 4);
    EXPECT_EQ(Page(), 3);
    EXPECT_TRUE(IsInstalled(m_root));

    // On page 3 ID_NEXT reads Close, and Click's idle processing completes the frame's
    // destruction.
    Click(ID_NEXT);
    EXPECT_TRUE(m_frameDestroyed);
}

// A failed installation says why and stays on the notice page, where "Install" can be pressed
// again once the fault is gone.
TEST_F(Wizard, FailedInstallStaysOnTheNoticePageWithItsReason)
{
    // A file where usr/lib should be keeps the target folder's parents from being created.
    WriteFile(m_root.Path() + "/usr/lib", "a file where the folder would be");
    SetAgreed(true);
    Click(ID_NEXT);
    {
        // The capture covers only the Install click and ends before later clicks, so the checked
        // message comes from that run.
        LogCapture log;
        Click(ID_NEXT);
        EXPECT_NE(log.Text().find("Could not prepare the folder \"" + m_root.TargetFolder() + "\""),
                  std::string::npos)
            << log.Text();
    }
    EXPECT_EQ(Page(), 2);
    EXPECT_EQ(Label("Morlune 2.0 has been installed."), nullptr);
    EXPECT_TRUE(NothingRegisteredOrUnpacked(m_root));

    // Removing the file clears the fault, and pressing Install again on the same page then
    // succeeds.
    fs::remove(m_root.Path() + "/usr/lib");
    Click(ID_NEXT);
    EXPECT_EQ(Page(), 3);
    EXPECT_TRUE(IsInstalled(m_root));
}

TEST_F(Wizard, CancelClosesWithoutInstalling)
{
    const int first = g_batchFileCounter;
    // On page 1 ID_BACK reads Cancel.
    Click(ID_BACK);
    EXPECT_TRUE(m_frameDestroyed);
    EXPECT_EQ(g_batchFileCounter, first);
    EXPECT_FALSE(fs::exists(m_root.TargetFolder()));
}

TEST_F(Wizard, CloseBoxOnTheNoticePageClosesWithoutInstalling)
{
    const int first = g_batchFileCounter;
    SetAgreed(true);
    Click(ID_NEXT);
    ASSERT_EQ(Page(), 2);
    // Close sends a close event as the window's close box would, and Settle runs the deferred
    // deletion.
    m_frame->Close();
    Settle();
    EXPECT_TRUE(m_frameDestroyed);
    EXPECT_EQ(g_batchFileCounter, first);
    EXPECT_FALSE(fs::exists(m_root.TargetFolder()));
}

TEST_F(Wizard, ClickedButtonOutlivesItsHandlerAndTheOldPageIsHidden)
{
    SetAgreed(true);
    const std::vector<wxWindow*> oldPage = ShownControls();
    wxButton* next = Shown<wxButton>(ID_NEXT);
    bool destroyed = false;
    next->Bind(wxEVT_DESTROY,
               [&](wxWindowDestroyEvent& event)
               {
                   destroyed = event.GetEventObject() == next;
                   event.Skip();
               });

    // The event is handled without Settle, so the test can look at the state between the handler
    // and idle processing.
    wxCommandEvent event(wxEVT_BUTTON, ID_NEXT);
    event.SetEventObject(next);
    next->HandleWindowEvent(event);

    // The handler must not delete the button whose event it is handling. The button can only be
    // hidden and queued for deletion.
    EXPECT_FALSE(destroyed) << "destroyed inside its own click";
    for (wxWindow* control : oldPage)
        EXPECT_FALSE(control->IsShown());
    EXPECT_EQ(Page(), 2);
    Settle();
    EXPECT_TRUE(destroyed);
    // Once idle processing has run, every remaining child is shown, so the old page's controls
    // were deleted and not just hidden.
    EXPECT_EQ(Panel()->GetChildren().size(), ShownControls().size());
}

TEST_F(Wizard, LicenceBoxHoldsTheWholeAgreementAndCannotBeEdited)
{
    // The licence box shares ID_CONTROL with the labels, so the type picks it out.
    const wxTextCtrl* licence = Shown<wxTextCtrl>(ID_CONTROL);
    ASSERT_NE(licence, nullptr);
    EXPECT_EQ(licence->GetValue(), wxString::FromUTF8(kLicenseAgreement));
    EXPECT_FALSE(licence->IsEditable());
    EXPECT_TRUE(licence->IsMultiLine());
    EXPECT_EQ(licence->GetBackgroundColour(), kWhite);
}

// One control of a page as it must be laid out. A label is fitted to its text in its font.
struct ExpectedControl
{
    // A pointSize of 0 or a background that is not Ok (kAny) means that property is not checked.
    enum Kind
    {
        label,
        button,
        checkBox,
        textBox
    } kind;
    int id;
    std::string text;
    wxPoint position;
    wxSize size; // unused for labels: fitted to their text
    int pointSize;
    wxColour background;
};

std::string Describe(const ExpectedControl& control)
{
    // Only the first 30 characters are shown, enough to name a control in a failure message.
    return "\"" + control.text.substr(0, 30) + "\"";
}

using PageLayout = std::vector<ExpectedControl>;

void ExpectLayout(const std::vector<wxWindow*>& shown, const PageLayout& page)
{
    // The counts must match, so an extra shown control fails even when every expected one is
    // found.
    EXPECT_EQ(shown.size(), page.size());
    for (size_t i = 0; i < shown.size(); ++i)
    {
        // Every pair is checked once: page 1's seven controls give 21 pairs.
        for (size_t j = i + 1; j < shown.size(); ++j)
            EXPECT_FALSE(shown[i]->GetRect().Intersects(shown[j]->GetRect()))
                << "\"" << shown[i]->GetLabel() << "\" overlaps \"" << shown[j]->GetLabel() << "\"";
    }
    for (const ExpectedControl& expected : page)
    {
        const wxWindow* found = nullptr;
        for (const wxWindow* control : shown)
        {
            const auto* textBox = dynamic_cast<const wxTextCtrl*>(control);
            // Text boxes compare their value and other controls their label. This condition keeps
            // a text box from matching a non-text-box entry and the reverse.
            if ((expected.kind == ExpectedControl::textBox) != (textBox != nullptr))
                continue;
            wxString text = textBox != nullptr ? textBox->GetValue() : control->GetLabel();
            if (expected.kind == ExpectedControl::label)
                text.Replace("\n", " ");
            // If several controls match, the last one wins; found stays null when none matches.
            if (control->GetId() == expected.id && text.ToStdString() == expected.text)
                found = control;
        }
        ASSERT_NE(found, nullptr) << Describe(expected);
        EXPECT_EQ(found->GetPosition(), expected.position) << Describe(expected);
        // A label must be exactly the size of its text in its own font, whatever that font
        // measures on this system.
        if (expected.kind == ExpectedControl::label)
            EXPECT_EQ(found->GetSize(), found->GetTextExtent(found->GetLabel()))
                << Describe(expected);
        else
            EXPECT_EQ(found->GetSize(), expected.size) << Describe(expected);
        if (expected.pointSize != 0)
            EXPECT_EQ(found->GetFont().GetPointSize(), expected.pointSize) << Describe(expected);
        if (expected.background.IsOk())
            EXPECT_EQ(found->GetBackgroundColour(), expected.background) << Describe(expected);
    }
}

// A default-constructed colour is not Ok, so ExpectLayout skips the background check.
const wxColour kAny;

TEST_F(Wizard, PagesAreLaidOutAtTheirFixedPositions)
{
    using C = ExpectedControl;
    SetAgreed(false);
    // Pressing Next with the box clear keeps page 1 and adds the warning, so the layout checked
    // includes it.
    Click(ID_NEXT); // page 1 with its warning
    ExpectLayout(ShownControls(),
                 {
                     {C::label, ID_CONTROL, "Welcome!", {20, 10}, {}, 20, kAny},
                     {C::label,
                      ID_CONTROL,
                      "This is the Quill Mere setup wizard for Morlune 2.0. This program will "
                      "guide you through the software installation process.",
                      {20, 50},
                      {},
                      11,
                      kAny},
                     {C::textBox, ID_CONTROL, kLicenseAgreement, {20, 90}, {504, 250}, 0, kWhite},
                     {C::label, ID_CONTROL, kWarning, {20, 355}, {}, 11, kAny},
                     {C::checkBox, ID_AGREE, "I agree.", {390, 355}, {100, 20}, 11, kAny},
                     {C::button, ID_BACK, "Cancel", {100, 390}, {100, 30}, 11, kWhite},
                     {C::button, ID_NEXT, "Next", {360, 390}, {100, 30}, 11, kWhite},
                 });
    EXPECT_EQ(Label("Welcome!")->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);

    SetAgreed(true);
    Click(ID_NEXT);
    ExpectLayout(ShownControls(),
                 {
                     {C::label,
                      ID_CONTROL,
                      "Please shut down any audio-related programs before proceeding. They will "
                      "sometimes interfere with the installation.",
                      {20, 50},
                      {},
                      11,
                      kAny},
                     {C::button, ID_BACK, "Back", {100, 390}, {100, 30}, 11, kWhite},
                     {C::button, ID_NEXT, "Install", {360, 390}, {100, 30}, 11, kLightYellow},
                 });

    // Install is pressed here, and the installation is checked before page 3's layout.
    Click(ID_NEXT);
    ASSERT_TRUE(IsInstalled(m_root));
    ExpectLayout(
        ShownControls(),
        {
            {C::label, ID_CONTROL, "Thank You!", {20, 10}, {}, 20, kAny},
            {C::label, ID_CONTROL, "Morlune 2.0 has been installed.", {20, 50}, {}, 11, kAny},
            {C::label, ID_CONTROL, "The Lyricorn Dictionary", {20, 130}, {}, 17, kAny},
            {C::label,
             ID_CONTROL,
             "We also run the Lyricorn Dictionary (https://lyricorn.quillmere.example).",
             {20, 170},
             {},
             11,
             kAny},
            {C::label, ID_CONTROL, kOtherProductText, {20, 200}, {}, 11, kAny},
            {C::button,
             ID_OTHER_PRODUCT,
             "Open Lyricorn in web browser",
             {115, 270},
             {310, 30},
             11,
             kWhite},
            {C::button, ID_BACK, "Back", {100, 390}, {100, 30}, 11, kWhite},
            {C::button, ID_NEXT, "Close", {360, 390}, {100, 30}, 11, kWhite},
        });
    EXPECT_EQ(Label("Thank You!")->GetFont().GetWeight(), wxFONTWEIGHT_NORMAL);
    EXPECT_EQ(Label("The Lyricorn Dictionary")->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
}

// Opening the other product's page: the toolkit hands the address to xdg-open, here a stand-in
// that records it. With no desktop handlers the toolkit's own attempt fails first.
class OtherProductButton : public Wizard
{
protected:
    void SetUp() override
    {
        // The folders exist before Wizard::SetUp builds the frame, so the frame starts with PATH
        // and XDG directories pointing at real folders.
        fs::create_directories(m_folder.Path() + "/bin");
        fs::create_directories(m_folder.Path() + "/share");
        Wizard::SetUp();
    }

    void InstallBrowser()
    {
        // The script appends its first argument as one line to "opened", so each press leaves
        // exactly one line.
        WriteFile(m_folder.Path() + "/bin/xdg-open",
                  "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" + m_folder.Path() + "/opened\"\n");
        // owner_all makes the script executable; without it, launching it fails.
        fs::permissions(m_folder.Path() + "/bin/xdg-open", fs::perms::owner_all);
    }

    // Declared before the overrides so their values can use its path. In reverse order, the
    // environment is restored before the folder is removed.
    ScratchFolder m_folder;
    // PATH holds only the scratch bin, so the only opener that can be found is the script written
    // there.
    EnvironmentOverride m_path{"PATH", m_folder.Path() + "/bin"};
    EnvironmentOverride m_dataDirs{"XDG_DATA_DIRS", m_folder.Path() + "/share"};
    // Both XDG variables point at an empty share folder, so there are no desktop handlers.
    EnvironmentOverride m_dataHome{"XDG_DATA_HOME", m_folder.Path() + "/share"};
    // BROWSER is unset so it cannot pick the program that opens the address.
    EnvironmentOverride m_browser{"BROWSER", std::nullopt};
};

TEST_F(OtherProductButton, OpensTheAddressOncePerPressAndStaysOnThePage)
{
    GoToThankYouPage();
    // The script is written after page 3 is reached, so nothing earlier can use it.
    InstallBrowser();

    Click(ID_OTHER_PRODUCT);
    Click(ID_OTHER_PRODUCT);

    const std::string twice = "https://lyricorn.quillmere.example\n"
                              "https://lyricorn.quillmere.example\n";
    // Opening may finish after the click returns, so the file is polled until both lines are
    // there, within WaitFor's default time.
    EXPECT_TRUE(WaitFor([&] { return ReadFile(m_folder.Path() + "/opened") == twice; }))
        << ReadFile(m_folder.Path() + "/opened");
    EXPECT_EQ(Page(), 3);
}

TEST_F(OtherProductButton, WithoutABrowserLogsTheAddressAndTheWizardGoesOn)
{
    // With no script in bin, opening fails and the toolkit logs the failure.
    GoToThankYouPage();
    {
        LogCapture log;
        Click(ID_OTHER_PRODUCT);
        EXPECT_NE(log.Text().find("Could not open URL \"https://lyricorn.quillmere.example\"\n"),
                  std::string::npos)
            << log.Text();
    }
    EXPECT_EQ(Page(), 3);
    // The wizard still responds after the failure.
    Click(ID_BACK);
    EXPECT_EQ(Page(), 2);
}
} // namespace
