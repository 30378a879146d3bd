// Test entry point for everything that needs the toolkit: starts wxWidgets on
// the display given by the test command and turns failed toolkit assertions
// into test failures instead of modal dialogs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>

#include "app/ToolkitStart.h"


namespace {

void failOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg) {
    ADD_FAILURE_AT(file.utf8_str().data(), line)
        << "toolkit assertion in " << func.utf8_str().data() << ": " << cond.utf8_str().data()
        << " " << msg.utf8_str().data();
}

class TestApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

}  // namespace

int main(int argc, char** argv) {
    // Kept whole for a retry: the test framework takes its options out.
    std::vector<char*> arguments(argv, argv + argc + 1);
    ::testing::InitGoogleTest(&argc, argv);
    wxApp::SetInstance(new TestApp);
    if (!orbilon::startToolkitOrRetry(argc, argv, arguments)) return 2;
    wxSetAssertHandler(failOnAssert);
    wxLog::EnableLogging(false);
    if (!wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "the test application did not initialise\n");
        wxEntryCleanup();
        return 2;
    }
    int result = 0;
    {
        // Tests pump events through this loop (wxYield), as the program's
        // main loop would.
        wxGUIEventLoop loop;
        wxEventLoopActivator activate(&loop);
        result = RUN_ALL_TESTS();
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
