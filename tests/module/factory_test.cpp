// The factory of the built module, reached through GetPluginFactory as a host
// reaches it.

#include "eff_class_ids.h"
#include "loaded_module.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/base/ustring.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/vsttypes.h"

#include <gtest/gtest.h>

#include <string>

using namespace Steinberg;

namespace
{

// A new module is loaded for every test, so reference counts and factory instances never carry
// over from one test to the next.
class FactoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An empty error and a successful entry are preconditions; TearDown calls exit even if one
        // of these asserts failed.
        ASSERT_EQ(module.error(), "");
        ASSERT_TRUE(module.entry());
    }
    void TearDown() override { module.exit(); }

    LoadedModule module{builtBundle()};
};

// A record's text as a std::string, from 8- or 16-bit characters (ASCII).
std::string narrow(const char8* text)
{
    return text;
}

std::string narrow(const char16* text)
{
    // Each 16-bit unit is cut to a char, which keeps only ASCII text unchanged.
    std::string result;
    for (; *text; ++text)
        result += static_cast<char>(*text);
    return result;
}

TEST_F(FactoryTest, SecondCallSharesTheFactoryWithOneMoreReference)
{
    // Each call hands out its own reference: two calls make the count 2, so addRef gives 3 and
    // three releases bring it to 0.
    IPluginFactory* first = module.factory();
    IPluginFactory* second = module.factory();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->addRef(), 3u);
    EXPECT_EQ(first->release(), 2u);
    EXPECT_EQ(first->release(), 1u);
    EXPECT_EQ(first->release(), 0u);
}

TEST_F(FactoryTest, FullyReleasedFactoryIsBuiltAnewWithTheSameClasses)
{
    IPluginFactory* first = module.factory();
    ASSERT_NE(first, nullptr);
    // The factory is released down to zero here, so the next call has to build a new one.
    ASSERT_EQ(first->release(), 0u);

    IPluginFactory* fresh = module.factory();
    ASSERT_NE(fresh, nullptr);
    // An addRef result of 2 shows that the new factory started with one reference, not with the
    // count of the old one.
    EXPECT_EQ(fresh->addRef(), 2u) << "a fresh factory starts with one reference";
    ASSERT_EQ(fresh->countClasses(), 2);
    PClassInfo info;
    ASSERT_EQ(fresh->getClassInfo(0, &info), kResultOk);
    EXPECT_EQ(FUID::fromTUID(info.cid), Vst::EffProcessorUID);
    ASSERT_EQ(fresh->getClassInfo(1, &info), kResultOk);
    EXPECT_EQ(FUID::fromTUID(info.cid), Vst::EffControllerUID);
    EXPECT_EQ(fresh->release(), 1u);
    EXPECT_EQ(fresh->release(), 0u);
}

TEST_F(FactoryTest, FactoryInfoNamesTheVendorWithUnicodeFlag)
{
    // owned() takes the reference from factory(), so the factory is released when the test ends.
    IPtr<IPluginFactory> factory = owned(module.factory());
    PFactoryInfo info;
    ASSERT_EQ(factory->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "Quillmere");
    EXPECT_EQ(info.flags, PFactoryInfo::kUnicode);
    // rfind with start 0 checks for a prefix, so only the start of the url and of the email is
    // fixed.
    EXPECT_EQ(std::string(info.url).rfind("https://www.quillmere.example", 0), 0u) << info.url;
    EXPECT_EQ(std::string(info.email).rfind("mailto:https://www.quillmere.example/", 0), 0u)
        << info.email;
}

struct ExpectedClass
{
    const FUID* cid;
    const char* category;
    const char* name;
    uint32 classFlags;
    const char* subCategories;
};

// The entries are in the factory's class order, so the table index is also the class index.
const ExpectedClass expectedClasses[] = {
    {&Vst::EffProcessorUID, "Audio Module Class", "Morlune 2", Vst::kDistributable, "Fx|Delay"},
    {&Vst::EffControllerUID, "Component Controller Class", "Morlune 2 Controller", 0, ""},
};

// The fields every class record carries (PClassInfo, PClassInfo2, PClassInfoW).
template <typename Record> void expectClassFields(const Record& info, const ExpectedClass& expected)
{
    EXPECT_EQ(FUID::fromTUID(info.cid), *expected.cid);
    // 2147483647 is the largest int32, the SDK's value for any number of instances.
    EXPECT_EQ(info.cardinality, 2147483647);
    EXPECT_STREQ(info.category, expected.category);
    EXPECT_EQ(narrow(info.name), expected.name);
}

// The fields the second and the Unicode record add.
template <typename Record>
void expectExtendedFields(const Record& info, const ExpectedClass& expected)
{
    EXPECT_EQ(info.classFlags, expected.classFlags);
    EXPECT_STREQ(info.subCategories, expected.subCategories);
    // Each class has an empty vendor, and its sdkVersion must match the SDK the test is built
    // with.
    EXPECT_EQ(narrow(info.vendor), "");
    EXPECT_EQ(narrow(info.version), "2.0.0.0");
    EXPECT_EQ(narrow(info.sdkVersion), kVstVersionString);
}

TEST_F(FactoryTest, ClassRecordsInTheirOrder)
{
    IPtr<IPluginFactory> factory = owned(module.factory());
    // A factory missing either newer interface fails the test before any record is read.
    FUnknownPtr<IPluginFactory2> factory2(factory);
    FUnknownPtr<IPluginFactory3> factory3(factory);
    ASSERT_TRUE(factory2 && factory3);
    ASSERT_EQ(factory->countClasses(), 2);

    for (int32 index = 0; index < 2; ++index)
    {
        const ExpectedClass& expected = expectedClasses[index];
        SCOPED_TRACE(expected.name);
        PClassInfo info;
        ASSERT_EQ(factory->getClassInfo(index, &info), kResultOk);
        expectClassFields(info, expected);

        PClassInfo2 info2;
        ASSERT_EQ(factory2->getClassInfo2(index, &info2), kResultOk);
        expectClassFields(info2, expected);
        expectExtendedFields(info2, expected);

        PClassInfoW infoW;
        ASSERT_EQ(factory3->getClassInfoUnicode(index, &infoW), kResultOk);
        expectClassFields(infoW, expected);
        expectExtendedFields(infoW, expected);
    }
    PClassInfo2 beyond;
    // An index just past the last class must fail.
    EXPECT_NE(factory2->getClassInfo2(2, &beyond), kResultOk);
}

TEST_F(FactoryTest, CreatesTheProcessorAndTheControllerItNames)
{
    IPtr<IPluginFactory> factory = owned(module.factory());
    TUID processorId, controllerId;
    Vst::EffProcessorUID.toTUID(processorId);
    Vst::EffControllerUID.toTUID(controllerId);

    Vst::IAudioProcessor* processor = nullptr;
    // The processor is created through its audio-processor interface and then queried for
    // IComponent, whose controller id must name the controller class.
    ASSERT_EQ(factory->createInstance(processorId, Vst::IAudioProcessor::iid,
                                      reinterpret_cast<void**>(&processor)),
              kResultOk);
    ASSERT_NE(processor, nullptr);
    FUnknownPtr<Vst::IComponent> component(processor);
    ASSERT_TRUE(component);
    TUID named;
    ASSERT_EQ(component->getControllerClassId(named), kResultOk);
    EXPECT_EQ(FUID::fromTUID(named), Vst::EffControllerUID);
    // This releases the reference from createInstance; the FUnknownPtr drops its own reference
    // when it goes out of scope.
    processor->release();

    Vst::IEditController* controller = nullptr;
    ASSERT_EQ(factory->createInstance(controllerId, Vst::IEditController::iid,
                                      reinterpret_cast<void**>(&controller)),
              kResultOk);
    ASSERT_NE(controller, nullptr);
    controller->release();
}

TEST_F(FactoryTest, UnknownClassOrInterfaceGivesNoObject)
{
    IPtr<IPluginFactory> factory = owned(module.factory());
    TUID processorId, unknownId;
    Vst::EffProcessorUID.toTUID(processorId);
    FUID(1, 2, 3, 4).toTUID(unknownId);

    // The non-null start value shows that a failed call writes nullptr and does not leave the
    // pointer untouched.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_NE(factory->createInstance(unknownId, Vst::IAudioProcessor::iid, &object), kResultOk);
    EXPECT_EQ(object, nullptr);
    object = reinterpret_cast<void*>(1);
    // A known class asked for an interface it does not have must fail in the same way as an
    // unknown class.
    EXPECT_NE(factory->createInstance(processorId, Vst::IEditController::iid, &object), kResultOk);
    EXPECT_EQ(object, nullptr);
}

} // namespace
