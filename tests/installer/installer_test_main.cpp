/*
 * Runs every test in a private mount namespace with a scratch TMPDIR.
 */
#include "installer_test_support.h"

int main(int argc, char** argv)
{
    EnterPrivateMountNamespace();
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new ScratchTempFolderEnvironment);
    return RUN_ALL_TESTS();
}
