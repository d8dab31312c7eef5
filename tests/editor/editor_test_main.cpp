// Runs the module's initialisers (VSTGUI among them) once around all editor
// tests, as a host's module load does.

#include "vstgui/lib/vstguidebug.h"

#include <gtest/gtest.h>

#include <cstring>

extern "C"
{
    bool ModuleEntry(void* sharedLibraryHandle);
    bool ModuleExit(void);
}

namespace
{

// Without a window there is no run loop, so the wheel-editing timer cannot
// start and says so; every other assertion of the UI library fails the test.
void onVstguiAssertion(const char* file, const char* line, const char* condition, const char*)
{
    if (std::strstr(condition, "runLoop") != nullptr)
        return;
    ADD_FAILURE() << "VSTGUI assertion " << condition << " at " << file << ":" << line;
}

class ModuleEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        VSTGUI::setAssertionHandler(onVstguiAssertion);
        ASSERT_TRUE(ModuleEntry(nullptr));
    }
    void TearDown() override { ModuleExit(); }
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new ModuleEnvironment);
    return RUN_ALL_TESTS();
}
