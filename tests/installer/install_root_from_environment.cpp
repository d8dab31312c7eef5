// The test programs' install root: the folder named by MORLUNE2_INSTALLER_TEST_ROOT
// (ScratchInstallRoot sets it), the file system's root when it is not set.
#include "install_root.h"

#include <cstdlib>

std::string InstallRoot()
{
    const char* root = std::getenv("MORLUNE2_INSTALLER_TEST_ROOT");
    return root != nullptr ? root : "";
}
