#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include <wx/init.h>

namespace orbilon {

// Starts the toolkit on the test display. A busy shared virtual display now
// and then refuses a connection: then the test program starts again in a
// fresh process, a few times, before it gives up. `arguments` is the whole
// command line as the program got it (the test framework takes its options
// out of argv), ending in a null pointer.
inline bool startToolkitOrRetry(int& argc, char** argv, std::vector<char*>& arguments) {
    if (wxEntryStart(argc, argv)) return true;
    std::fprintf(stderr, "could not start the toolkit (DISPLAY=%s)\n",
                 std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
    const char* tries = std::getenv("ORBILON_TEST_DISPLAY_TRIES");
    const int done = tries ? std::atoi(tries) : 0;
    if (done < 3) {
        setenv("ORBILON_TEST_DISPLAY_TRIES", std::to_string(done + 1).c_str(), 1);
        sleep(1);
        execv("/proc/self/exe", arguments.data());
    }
    return false;
}

}  // namespace orbilon
