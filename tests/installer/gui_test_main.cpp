// The window tests run with the toolkit started on a display (run_with_xvfb.sh gives one).
#include "installer_test_support.h"

#include <wx/app.h>
#include <wx/init.h>

#include <cstdio>

int main(int argc, char** argv)
{
    EnterPrivateMountNamespace();
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new ScratchTempFolderEnvironment);
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv))
    {
        std::fprintf(stderr, "cannot start the toolkit: no display?\n");
        return 1;
    }
    // Errors go to the standard error stream, not into modal message boxes.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    const int result = RUN_ALL_TESTS();
    wxEntryCleanup();
    return result;
}
