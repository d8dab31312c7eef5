// The built bundle: its layout, the snapshot images, the module-info file
// against the factory, and the module's exported symbols.

#include "class_ids.h"
#include "eff_class_ids.h"
#include "loaded_module.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "public.sdk/source/vst/moduleinfo/moduleinfoparser.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

using namespace Steinberg;
namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

namespace
{

// The factory's class IDs in module-info text form, used both for snapshot file names and for
// comparison with the JSON.
const std::string processorId = moduleInfoId(Vst::EffProcessorUID);
const std::string controllerId = moduleInfoId(Vst::EffControllerUID);

// Folders get a trailing "/" so the expectations tell them from files. The iterator's order is
// unspecified, so lists with more than one entry are compared unordered.
std::vector<std::string> entries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string() + (entry.is_directory() ? "/" : ""));
    return names;
}

// A missing file reads as an empty string, which the size ASSERT below then catches.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

TEST(BundleTest, HoldsTheModuleTheModuleInfoAndTheSnapshots)
{
    const fs::path bundle = builtBundle();
    EXPECT_EQ(bundle.filename(), "Morlune_2.vst3");
    EXPECT_THAT(entries(bundle), ElementsAre("Contents/"));
    EXPECT_THAT(entries(bundle / "Contents"), UnorderedElementsAre("x86_64-linux/", "Resources/"));
    EXPECT_THAT(entries(bundle / "Contents" / "x86_64-linux"), ElementsAre("Morlune_2.so"));

    // The editor's description and bitmaps, the module info and the snapshots.
    std::vector<std::string> expected = {MORLUNE_RESOURCE_NAMES "moduleinfo.json", "Snapshots/"};
    EXPECT_THAT(entries(bundle / "Contents" / "Resources"),
                ::testing::UnorderedElementsAreArray(expected));
    EXPECT_THAT(
        entries(bundle / "Contents" / "Resources" / "Snapshots"),
        UnorderedElementsAre(processorId + "_snapshot.png", processorId + "_snapshot_2.0x.png"));
}

struct SnapshotCase
{
    const char* suffix;
    uint32_t width;
    uint32_t height;
};

// Reads four bytes, most significant first: bytes 00 00 01 18 give 280.
uint32_t bigEndian32(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

TEST(BundleTest, SnapshotsAreEightBitRgbPngsOfTheirScale)
{
    // The 2.0x snapshot is exactly twice each side of the 1.0 one.
    const SnapshotCase cases[] = {{"_snapshot.png", 140, 89}, {"_snapshot_2.0x.png", 280, 178}};
    for (const SnapshotCase& snapshot : cases)
    {
        SCOPED_TRACE(snapshot.suffix);
        const std::string png = readFile(builtBundle() / "Contents" / "Resources" / "Snapshots" /
                                         (processorId + snapshot.suffix));
        // 33 bytes is the 8-byte signature plus the IHDR chunk: 4 for the length, 4 for the type,
        // 13 of data and 4 for the CRC. Checking it first keeps the reads below in range.
        ASSERT_GE(png.size(), 33u);
        EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
        EXPECT_EQ(png.substr(12, 4), "IHDR");
        // In the PNG layout the IHDR data starts at offset 16: width at 16, height at 20, bit
        // depth at 24 and colour type at 25.
        EXPECT_EQ(bigEndian32(png, 16), snapshot.width);
        EXPECT_EQ(bigEndian32(png, 20), snapshot.height);
        EXPECT_EQ(png[24], 8) << "bit depth";
        EXPECT_EQ(png[25], 2) << "colour type RGB";
    }
}

class ModuleInfoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::stringstream errors;
        auto parsed = ModuleInfoLib::parseJson(
            readFile(builtBundle() / "Contents" / "Resources" / "moduleinfo.json"), &errors);
        // A fatal failure in SetUp skips the test body; the parser's messages are shown.
        ASSERT_TRUE(parsed) << errors.str();
        info = *parsed;
    }

    ModuleInfo info;
};

TEST_F(ModuleInfoTest, ClassIdsAreTheFactorysAndNameTheSnapshots)
{
    EXPECT_EQ(info.name, "");
    EXPECT_EQ(info.version, "2.0");
    // The classes' order is part of what is checked: the processor first, the controller second.
    ASSERT_EQ(info.classes.size(), 2u);
    const ModuleInfo::ClassInfo& processor = info.classes[0];
    const ModuleInfo::ClassInfo& controller = info.classes[1];
    EXPECT_EQ(processor.cid, processorId);
    EXPECT_EQ(controller.cid, controllerId);

    ASSERT_EQ(processor.snapshots.size(), 2u);
    // A set of pairs ignores the order of snapshots in the file and compares file names only, not
    // their folder.
    std::set<std::pair<double, std::string>> snapshots;
    for (const auto& snapshot : processor.snapshots)
        snapshots.emplace(snapshot.scaleFactor, fs::path(snapshot.path).filename().string());
    EXPECT_EQ(snapshots, (std::set<std::pair<double, std::string>>{
                             {1.0, processor.cid + "_snapshot.png"},
                             {2.0, processor.cid + "_snapshot_2.0x.png"}}));
    EXPECT_TRUE(controller.snapshots.empty());
}

TEST_F(ModuleInfoTest, AgreesWithTheFactory)
{
    LoadedModule module(builtBundle());
    ASSERT_EQ(module.error(), "");
    ASSERT_TRUE(module.entry());
    {
        // owned adopts the reference the factory call returns without adding one. The inner block
        // releases the factory before module.exit() runs.
        IPtr<IPluginFactory> factory = owned(module.factory());
        // Querying IPluginFactory2 gives class records that carry category, version and SDK
        // fields.
        FUnknownPtr<IPluginFactory2> factory2(factory);
        ASSERT_TRUE(factory2);

        PFactoryInfo factoryInfo;
        ASSERT_EQ(factory->getFactoryInfo(&factoryInfo), kResultOk);
        EXPECT_EQ(info.factoryInfo.vendor, factoryInfo.vendor);
        EXPECT_EQ(info.factoryInfo.url, factoryInfo.url);
        EXPECT_EQ(info.factoryInfo.email, factoryInfo.email);
        EXPECT_EQ(info.factoryInfo.flags, factoryInfo.flags);

        ASSERT_EQ(static_cast<int32>(info.classes.size()), factory->countClasses());
        for (int32 index = 0; index < factory->countClasses(); ++index)
        {
            PClassInfo2 record;
            ASSERT_EQ(factory2->getClassInfo2(index, &record), kResultOk);
            const ModuleInfo::ClassInfo& entry = info.classes[index];
            SCOPED_TRACE(entry.name);
            EXPECT_EQ(entry.cid, moduleInfoId(FUID::fromTUID(record.cid)));
            EXPECT_EQ(entry.category, record.category);
            EXPECT_EQ(entry.name, record.name);
            EXPECT_EQ(entry.vendor, "Quillmere");
            EXPECT_EQ(entry.version, record.version);
            const std::string classVersion = record.version;
            EXPECT_EQ(info.version,
                      classVersion.substr(0, classVersion.find('.', classVersion.find('.') + 1)))
                << "the module's version is the first two fields of its classes'";
            EXPECT_EQ(entry.sdkVersion, record.sdkVersion);
            EXPECT_EQ(entry.flags, record.classFlags);
            EXPECT_EQ(entry.cardinality, record.cardinality);
        }
        EXPECT_THAT(info.classes[0].subCategories, ElementsAre("Fx", "Delay"));
        EXPECT_TRUE(info.classes[1].subCategories.empty());
    }
    module.exit();
}

TEST(ModuleExportsTest, OnlyTheEntryPairAndTheFactory)
{
    // nm -D --defined-only lists only symbols defined in the module's dynamic table; the POSIX
    // format puts each name first on its line.
    const std::string command =
        "nm -D --defined-only --format=posix '" + moduleFile(builtBundle()).string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> symbols;
    char name[512];
    // %511s reads the name within the buffer, and %*[^\n] skips the rest of the line unassigned.
    while (std::fscanf(pipe, "%511s %*[^\n]", name) == 1)
        symbols.insert(name);
    // pclose returns nm's exit status, so a failed nm cannot pass with an empty set.
    ASSERT_EQ(pclose(pipe), 0) << command;
    // Exactly these three names: any other exported symbol fails the test.
    EXPECT_EQ(symbols, (std::set<std::string>{"GetPluginFactory", "ModuleEntry", "ModuleExit"}));
}

} // namespace
