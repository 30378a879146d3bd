#include <cstdio>
#include <string>

#include <wx/app.h>

#include <orbilon/app/CommandLine.h>
#include <orbilon/app/OrbilonApp.h>

using namespace orbilon;

// The options are read before the toolkit starts: --help and mistakes need
// no display.
int main(int argc, char** argv) {
    const std::string program = argc > 0 ? argv[0] : "orbilon";
    CommandLine commandLine;
    switch (commandLine.parse(argc, argv)) {
    case CommandLine::Outcome::help:
        std::fputs(commandLine.usage(program).c_str(), stdout);
        return 0;
    case CommandLine::Outcome::error:
        std::fprintf(stderr, "%s: %s\n\n%s", program.c_str(), commandLine.error().c_str(),
                     commandLine.usage(program).c_str());
        return CommandLine::usageStatus;
    case CommandLine::Outcome::run:
        break;
    }
    // The application object needs the options, so it is made here rather
    // than by the toolkit, which owns it from now on.
    wxApp::CheckBuildOptions(WX_BUILD_OPTIONS_SIGNATURE, "orbilon");
    wxApp::SetInstance(new OrbilonApp(commandLine));
    char* noArguments[] = {argv[0], nullptr};
    int toolkitArgc = 1;
    return wxEntry(toolkitArgc, noArguments);
}
