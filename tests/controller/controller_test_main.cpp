// Loads the module's initialisers (VSTGUI among them) once, as a host's
// module load does, around all controller tests.

#include <gtest/gtest.h>

extern "C"
{
    bool ModuleEntry(void* sharedLibraryHandle);
    bool ModuleExit(void);
}

namespace
{

class ModuleEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { ASSERT_TRUE(ModuleEntry(nullptr)); }
    void TearDown() override { ModuleExit(); }
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new ModuleEnvironment);
    return RUN_ALL_TESTS();
}
