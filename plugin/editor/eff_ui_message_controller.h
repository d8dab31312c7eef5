#pragma once

#include "switch_value.h"

#include "pluginterfaces/vst/ivstmessage.h"
#include "public.sdk/source/vst/utility/stringconvert.h"
#include "vstgui/lib/controls/ccontrol.h"
#include "vstgui/lib/controls/ctextedit.h"
#include "vstgui/lib/iviewlistener.h"
#include "vstgui/uidescription/icontroller.h"

#include <cstdint>

namespace MyCompanyName
{

// Sub-controller for a view container that names "MessageController": it
// ties the container's text edit to the controller's message text and, when
// an edit of the send control (tag 1000) ends above the switch threshold,
// sends the text and a fixed binary message to the processor. The editor owns
// it; the controller only keeps a list of the live ones.
//
// ControllerType offers getMessageText (its String128), addMessageController,
// removeMessageController and the SDK's connection services.
template <typename ControllerType>
class EffUIMessageController : public VSTGUI::IController, public VSTGUI::ViewListenerAdapter
{
public:
    static constexpr int32_t kSendTag = 1000;
    static constexpr Steinberg::uint32 kBinaryMessageSize = 100;
    static constexpr int kMaxStoredLength = 127; // code units of messageText

    explicit EffUIMessageController(ControllerType* controller) : controller(controller) {}

    ~EffUIMessageController() override
    {
        if (textEdit)
            textEdit->unregisterViewListener(this);
        textEdit = nullptr;
        controller->removeMessageController(this);
    }

    // The hooked text edit, or null.
    VSTGUI::CTextEdit* getTextEdit() const { return textEdit; }

    // Shows the controller's message text in the hooked text edit.
    void showMessageText()
    {
        if (textEdit)
            textEdit->setText(VST3::StringConvert::convert(controller->getMessageText()));
    }

    void valueChanged(VSTGUI::CControl*) override {}
    void controlBeginEdit(VSTGUI::CControl*) override {}

    void controlEndEdit(VSTGUI::CControl* control) override
    {
        // Strictly above the threshold: a send ending its edit half-way sends nothing.
        if (control->getTag() != kSendTag ||
            !(control->getValueNormalized() > Morlune2::kSwitchThreshold))
            return;

        // Without a hooked text edit the stored message text is what is shown.
        if (textEdit)
            controller->sendTextMessage(textEdit->getText().data());
        else
            controller->sendTextMessage(
                VST3::StringConvert::convert(controller->getMessageText()).data());
        control->setValue(0.f);
        control->invalid();

        if (auto* message = controller->allocateMessage())
        {
            Steinberg::char8 data[kBinaryMessageSize];
            for (Steinberg::uint32 i = 0; i < kBinaryMessageSize; ++i)
                data[i] = static_cast<Steinberg::char8>(i);
            message->setMessageID("BinaryMessage");
            if (auto* attributes = message->getAttributes())
                attributes->setBinary("MyData", data, kBinaryMessageSize);
            controller->sendMessage(message);
            message->release();
        }
    }

    VSTGUI::CView* verifyView(VSTGUI::CView* view, const VSTGUI::UIAttributes&,
                              const VSTGUI::IUIDescription*) override
    {
        if (auto* edit = dynamic_cast<VSTGUI::CTextEdit*>(view))
        {
            if (textEdit)
                textEdit->unregisterViewListener(this);
            textEdit = edit;
            textEdit->registerViewListener(this);
            showMessageText();
        }
        return view;
    }

    void viewLostFocus(VSTGUI::CView* view) override
    {
        if (!textEdit || view != textEdit)
            return;
        const auto text = VST3::StringConvert::convert(textEdit->getText().getString());
        int length = static_cast<int>(text.size());
        if (length > kMaxStoredLength)
        {
            length = kMaxStoredLength;
            // never keep half of a surrogate pair
            if (text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF)
                --length;
        }
        Steinberg::Vst::TChar* stored = controller->getMessageText();
        for (int i = 0; i < length; ++i)
            stored[i] = static_cast<Steinberg::Vst::TChar>(text[i]);
        stored[length] = 0;
    }

    void viewWillDelete(VSTGUI::CView* view) override
    {
        if (!textEdit || view != textEdit)
            return;
        textEdit->unregisterViewListener(this);
        textEdit = nullptr;
    }

private:
    ControllerType* controller;
    VSTGUI::CTextEdit* textEdit = nullptr;
};

} // namespace MyCompanyName
