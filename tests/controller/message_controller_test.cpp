// The message sub-controller with real VSTGUI views: a text edit it hooks and
// a send button (tag 1000) whose edit ends switched on.

#include "controller_host.h"

#include "vstgui/lib/controls/cbuttons.h"
#include "vstgui/lib/controls/ctextedit.h"
#include "vstgui/uidescription/uiattributes.h"

namespace MyCompanyName
{
namespace test
{
namespace
{

using VSTGUI::CRect;

class MessageControllerTest : public ControllerTest
{
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        // The dynamic_cast checks that this name makes a MessageController.
        subController = dynamic_cast<EffController::MessageController*>(
            controller->createSubController("MessageController", nullptr, nullptr));
        ASSERT_NE(subController, nullptr);
        // The text edit has no listener and tag -1, so it reaches the sub-controller only through
        // verifyView.
        textEdit = new VSTGUI::CTextEdit(CRect(0, 0, 100, 20), nullptr, -1);
        // The send button has the sub-controller as its listener and kSendTag as its tag, so its
        // edits are reported to the sub-controller.
        sendButton = new VSTGUI::COnOffButton(CRect(0, 0, 20, 20), subController,
                                              EffController::MessageController::kSendTag);
    }

    void TearDown() override
    {
        // The sub-controller is deleted before the views are forgotten. textEdit is null when a
        // test has already forgotten it.
        delete subController;
        if (textEdit)
            textEdit->forget();
        sendButton->forget();
        ControllerTest::TearDown();
    }

    void hookTextEdit()
    {
        VSTGUI::UIAttributes attributes;
        // Verifying a text edit hooks it to the sub-controller and returns the same view.
        EXPECT_EQ(subController->verifyView(textEdit, attributes, nullptr), textEdit);
    }

    void endEditAt(VSTGUI::CControl* control, float normalized)
    {
        // This runs the same begin, value, notice and end sequence as a mouse edit, so the
        // listener sees a complete edit.
        control->beginEdit();
        control->setValueNormalized(normalized);
        control->valueChanged();
        control->endEdit();
    }

    EffController::MessageController* subController = nullptr;
    VSTGUI::CTextEdit* textEdit = nullptr;
    VSTGUI::COnOffButton* sendButton = nullptr;
};

TEST_F(MessageControllerTest, SendButtonSendsTheTextAndTheBinaryMessage)
{
    hookTextEdit();
    textEdit->setText("Hello processor");
    endEditAt(sendButton, 1.f);

    // Two messages reach the connected peer in order: first the text, then the binary message.
    ASSERT_EQ(peer->messages.size(), 2u);
    EXPECT_EQ(peer->messages[0].id, "TextMessage");
    EXPECT_EQ(peer->messages[0].text, u"Hello processor");
    EXPECT_EQ(peer->messages[1].id, "BinaryMessage");
    ASSERT_EQ(peer->messages[1].binary.size(), 100u);
    // The binary payload holds the bytes 0 to 99 in order.
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(peer->messages[1].binary[i], i);
    // After sending, the button is switched back off.
    EXPECT_EQ(sendButton->getValueNormalized(), 0.f);
}

TEST_F(MessageControllerTest, SendsNothingAtHalfOrFromAnotherTag)
{
    hookTextEdit();
    // A value of 0.5 does not count as on, so nothing is sent.
    endEditAt(sendButton, 0.5f);
    EXPECT_TRUE(peer->messages.empty());

    // Tag 1001 is not the send tag, so the edit of this button sends nothing.
    auto* otherButton = new VSTGUI::COnOffButton(CRect(0, 0, 20, 20), subController, 1001);
    endEditAt(otherButton, 1.f);
    otherButton->forget();
    EXPECT_TRUE(peer->messages.empty());
}

TEST_F(MessageControllerTest, WithoutATextEditTheStoredTextIsSent)
{
    // Without a hooked edit, the controller's own text buffer is sent.
    controller->getMessageText()[0] = u'x';
    endEditAt(sendButton, 1.f);
    ASSERT_EQ(peer->messages.size(), 2u);
    EXPECT_EQ(peer->messages[0].text, u"x");
}

TEST_F(MessageControllerTest, TextFlowsBetweenTheTextEditAndTheController)
{
    const std::u16string stored = u"stored \u00e9";
    std::copy(stored.begin(), stored.end(), controller->getMessageText());
    hookTextEdit();
    // Hooking the edit shows the controller's stored UTF-16 text in the edit as UTF-8.
    EXPECT_EQ(textEdit->getText(), "stored \xc3\xa9");

    textEdit->setText("typed");
    // Losing focus copies the edit's text back into the controller.
    subController->viewLostFocus(textEdit);
    EXPECT_EQ(std::u16string(controller->getMessageText()), u"typed");

    // a view that is not the hooked one changes nothing
    auto* otherEdit = new VSTGUI::CTextEdit(CRect(0, 0, 100, 20), nullptr, -1);
    otherEdit->setText("other");
    subController->viewLostFocus(otherEdit);
    otherEdit->forget();
    EXPECT_EQ(std::u16string(controller->getMessageText()), u"typed");
}

TEST_F(MessageControllerTest, StoredTextIsCutAt127CodeUnits)
{
    hookTextEdit();
    textEdit->setText(std::string(200, 'a'));
    subController->viewLostFocus(textEdit);
    // Of the 200 characters typed, the controller stores 127.
    EXPECT_EQ(std::u16string(controller->getMessageText()), std::u16string(127, u'a'));
}

TEST_F(MessageControllerTest, ControllerStateShowsInTheHookedTextEdit)
{
    hookTextEdit();
    controller->getMessageText()[0] = 0x4100; // 'A' with its bytes swapped
    controller->getMessageText()[1] = 0;
    char8 one = 1;
    IPtr<MemoryStream> stream = owned(new MemoryStream(&one, 1));
    // A state byte of 1 swaps the bytes of the stored text, and the hooked edit shows the result.
    ASSERT_EQ(controller->setState(stream), kResultOk);
    EXPECT_EQ(textEdit->getText(), "A");
}

TEST_F(MessageControllerTest, DeletedTextEditIsForgotten)
{
    hookTextEdit();
    // Forgetting the edit destroys it, and the sub-controller drops its pointer to it.
    textEdit->forget();
    textEdit = nullptr;
    EXPECT_EQ(subController->getTextEdit(), nullptr);

    delete subController;
    subController = nullptr;
    EXPECT_TRUE(controller->getMessageControllers().empty());
}

TEST_F(MessageControllerTest, DestroyingOneLeavesTheOthers)
{
    // The test deletes this second sub-controller at its end.
    auto* second = controller->createSubController("MessageController", nullptr, nullptr);
    ASSERT_EQ(controller->getMessageControllers().size(), 2u);
    delete subController;
    subController = nullptr;
    ASSERT_EQ(controller->getMessageControllers().size(), 1u);
    EXPECT_EQ(controller->getMessageControllers()[0], second);
    delete second;
}

TEST_F(MessageControllerTest, HooksTheLastTextEditOnly)
{
    hookTextEdit();
    auto* secondEdit = new VSTGUI::CTextEdit(CRect(0, 0, 100, 20), nullptr, -1);
    VSTGUI::UIAttributes attributes;
    // A second verifyView replaces the earlier hook.
    subController->verifyView(secondEdit, attributes, nullptr);
    EXPECT_EQ(subController->getTextEdit(), secondEdit);

    // the first one no longer reports to the sub-controller
    textEdit->forget();
    textEdit = nullptr;
    EXPECT_EQ(subController->getTextEdit(), secondEdit);
    secondEdit->forget();
    // Destroying the hooked edit clears the hook.
    EXPECT_EQ(subController->getTextEdit(), nullptr);
}

} // namespace
} // namespace test
} // namespace MyCompanyName
