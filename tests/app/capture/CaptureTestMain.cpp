#include <gtest/gtest.h>

#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>

#include "app/ToolkitStart.h"

namespace {

// A toolkit assertion is a bug in the code under test, not a dialog to show.
void failOnAssertion(const wxString& file, int line, const wxString& function, const wxString& condition,
                     const wxString& message) {
    ADD_FAILURE() << "wx assertion at " << file << ":" << line << " in " << function << ": " << condition << " "
                  << message;
}

}  // namespace

int main(int argc, char** argv) {
    // Kept whole for a retry: the test framework takes its options out.
    std::vector<char*> arguments(argv, argv + argc + 1);
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests (as the build does to register them) needs no display.
    if (GTEST_FLAG_GET(list_tests)) {
        return RUN_ALL_TESTS();
    }
    wxApp::SetInstance(new wxApp);
    if (!orbilon::startToolkitOrRetry(argc, argv, arguments)) return 1;
    wxSetAssertHandler(failOnAssertion);
    // Logged errors would open message boxes that nobody closes.
    wxLog::EnableLogging(false);
    int result = 0;
    {
        // The clipboard is served from the event loop, so one must be active.
        wxGUIEventLoop loop;
        wxEventLoopActivator activate(&loop);
        result = RUN_ALL_TESTS();
    }
    wxEntryCleanup();
    return result;
}
