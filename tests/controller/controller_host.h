#pragma once

// A small stand-in host for the controller tests: a host context that
// allocates messages, a component handler and a processor-side connection
// point that record what the controller sends, and a fixture that creates
// and initializes the controller as a host does.

#include "eff_controller.h"

#include "pluginterfaces/vst/ivstmessage.h"
#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace MyCompanyName
{
namespace test
{

using namespace Steinberg;
using namespace Steinberg::Vst;

// Every beginEdit, performEdit and endEdit, in call order.
class RecordingComponentHandler : public FObject, public IComponentHandler
{
public:
    enum class Kind
    {
        kBegin,
        kPerform,
        kEnd
    };
    struct Edit
    {
        Kind kind;
        ParamID id;
        ParamValue value;
    };

    tresult PLUGIN_API beginEdit(ParamID id) override
    {
        edits.push_back({Kind::kBegin, id, 0.});
        return kResultOk;
    }
    tresult PLUGIN_API performEdit(ParamID id, ParamValue valueNormalized) override
    {
        edits.push_back({Kind::kPerform, id, valueNormalized});
        return kResultOk;
    }
    tresult PLUGIN_API endEdit(ParamID id) override
    {
        edits.push_back({Kind::kEnd, id, 0.});
        return kResultOk;
    }
    tresult PLUGIN_API restartComponent(int32) override { return kResultOk; }

    std::vector<Edit> edits;

    DEFINE_INTERFACES
    DEF_INTERFACE(IComponentHandler)
    END_DEFINE_INTERFACES(FObject)
    REFCOUNT_METHODS(FObject)
};

// The processor's side of the connection: keeps a copy of every message.
class RecordingPeer : public FObject, public IConnectionPoint
{
public:
    struct Received
    {
        std::string id;
        std::u16string text;         // "Text", when present
        std::vector<uint8_t> binary; // "MyData", when present
    };

    tresult PLUGIN_API connect(IConnectionPoint*) override { return kResultOk; }
    tresult PLUGIN_API disconnect(IConnectionPoint*) override { return kResultOk; }
    tresult PLUGIN_API notify(IMessage* message) override
    {
        Received received;
        received.id = message->getMessageID() ? message->getMessageID() : "";
        if (auto* attributes = message->getAttributes())
        {
            TChar text[256] = {};
            if (attributes->getString("Text", text, sizeof(text)) == kResultOk)
                received.text = reinterpret_cast<const char16_t*>(text);
            const void* data = nullptr;
            uint32 size = 0;
            if (attributes->getBinary("MyData", data, size) == kResultOk && data)
                received.binary.assign(static_cast<const uint8_t*>(data),
                                       static_cast<const uint8_t*>(data) + size);
        }
        messages.push_back(received);
        return kResultOk;
    }

    std::vector<Received> messages;

    DEFINE_INTERFACES
    DEF_INTERFACE(IConnectionPoint)
    END_DEFINE_INTERFACES(FObject)
    REFCOUNT_METHODS(FObject)
};

// A stream that takes and gives nothing.
class RefusingStream : public FObject, public IBStream
{
public:
    tresult PLUGIN_API read(void*, int32, int32* numBytesRead) override
    {
        if (numBytesRead)
            *numBytesRead = 0;
        return kResultFalse;
    }
    tresult PLUGIN_API write(void*, int32, int32* numBytesWritten) override
    {
        if (numBytesWritten)
            *numBytesWritten = 0;
        return kResultFalse;
    }
    tresult PLUGIN_API seek(int64, int32, int64* result) override
    {
        if (result)
            *result = 0;
        return kResultFalse;
    }
    tresult PLUGIN_API tell(int64* pos) override
    {
        if (pos)
            *pos = 0;
        return kResultOk;
    }

    DEFINE_INTERFACES
    DEF_INTERFACE(IBStream)
    END_DEFINE_INTERFACES(FObject)
    REFCOUNT_METHODS(FObject)
};

// A controller created through its factory function, initialized with a host
// context, with a recording component handler and a recording peer.
class ControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FUnknown* instance = EffController::createInstance(nullptr);
        ASSERT_NE(instance, nullptr);
        editController = static_cast<IEditController*>(instance);
        controller = static_cast<EffController*>(editController);
        ASSERT_EQ(controller->initialize(hostContext), kResultOk);
        ASSERT_EQ(controller->setComponentHandler(handler), kResultOk);
        ASSERT_EQ(controller->connect(peer), kResultOk);
    }

    void TearDown() override
    {
        if (!controller)
            return;
        controller->disconnect(peer);
        controller->terminate();
        controller->release();
    }

    ParamValue value(ParamID id) { return controller->getParamNormalized(id); }

    std::string text(ParamID id, ParamValue normalized)
    {
        String128 string{};
        EXPECT_EQ(controller->getParamStringByValue(id, normalized, string), kResultOk);
        std::string narrow;
        for (int i = 0; string[i]; ++i)
            narrow += static_cast<char>(string[i]);
        return narrow;
    }

    std::vector<RecordingComponentHandler::Edit>& edits() { return handler->edits; }

    HostApplication hostApplication; // counts no references
    FUnknown* hostContext = &hostApplication;
    IPtr<RecordingComponentHandler> handler = owned(new RecordingComponentHandler);
    IPtr<RecordingPeer> peer = owned(new RecordingPeer);
    IEditController* editController = nullptr;
    EffController* controller = nullptr;
};

// UTF-16 from ASCII, for typed texts.
inline std::u16string typed(const char* text)
{
    std::u16string wide;
    for (; *text; ++text)
        wide += static_cast<char16_t>(static_cast<unsigned char>(*text));
    return wide;
}

} // namespace test
} // namespace MyCompanyName
