/*
 * Gives the capture tests file contents as bytes, the output of other programs, and a tolerant
 * comparison of pictures. Programs run in one of two ways: runShell blocks until the command ends,
 * while runServingEvents keeps the event loop turning so that the program can ask this process for
 * data. The comparison looks for each inked pixel in the other picture, in both directions.
 */
#include "app/capture/CaptureTestSupport.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/image.h>

namespace orbilon {

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<char> readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFileBytes(const std::string& path, const std::string& contents) {
    std::ofstream(path, std::ios::binary) << contents;
}

CommandResult runShell(const std::string& command) {
    CommandResult result{-1, ""};
    // The redirection is appended at the end, so in a line like "a; b" it covers b alone.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        result.output.append(buffer, got);
    }
    const int status = pclose(pipe);
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

CommandResult runServingEvents(const std::vector<std::string>& arguments, double timeoutSeconds) {
    CommandResult result{-1, ""};
    // A file and not a pipe: nobody reads while events are dispatched, and a full pipe would stall
    // the program.
    char outputName[] = "/tmp/orbilon-command-XXXXXX";
    const int outputFd = mkstemp(outputName);
    if (outputFd < 0) {
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both descriptors share one file offset, so the two outputs follow each other instead of
    // overwriting.
    posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
    posix_spawn_file_actions_adddup2(&actions, outputFd, 2);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(outputFd);
    if (spawned == 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
        int status = 0;
        pid_t done = 0;
        // waitpid gives 0 while the program runs; its id or -1 ends the loop, as does the
        // deadline.
        while ((done = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
            if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) {
                loop->DispatchTimeout(5);
            }
            wxTheApp->ProcessPendingEvents();
        }
        // Timed out: the exit status stays -1, and the second waitpid collects the killed program
        // so that no zombie is left.
        if (done == 0) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
        } else if (WIFEXITED(status)) {
            result.exitStatus = WEXITSTATUS(status);
        }
        const std::vector<char> output = readFileBytes(outputName);
        result.output.assign(output.begin(), output.end());
    }
    unlink(outputName);
    return result;
}

namespace {

bool inked(const wxImage& image, int x, int y) {
    return image.GetRed(x, y) < 250 || image.GetGreen(x, y) < 250 || image.GetBlue(x, y) < 250;
}

// Radius 2 searches 25 pixels. Each channel may differ by 60: (255, 0, 0) matches (200, 50, 40)
// but not (190, 0, 0).
bool similarNearby(const wxImage& source, int x, int y, const wxImage& other, int radius) {
    constexpr int tolerance = 60;
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            const int ox = x + dx;
            const int oy = y + dy;
            if (ox < 0 || oy < 0 || ox >= other.GetWidth() || oy >= other.GetHeight()) {
                continue;
            }
            if (std::abs(source.GetRed(x, y) - other.GetRed(ox, oy)) <= tolerance &&
                std::abs(source.GetGreen(x, y) - other.GetGreen(ox, oy)) <= tolerance &&
                std::abs(source.GetBlue(x, y) - other.GetBlue(ox, oy)) <= tolerance) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

// Scanning both ways catches a shape missing from either picture; a pixel inked in both counts
// twice. With a shared 10-pixel line and another, far away, in the first picture only, 10 of 30
// are unmatched: 0.33. Two blank pictures give 0.0.
double unmatchedInkFraction(const wxImage& first, const wxImage& second, int radius) {
    if (first.GetSize() != second.GetSize()) {
        return 1.0;
    }
    long inkedPixels = 0;
    long unmatched = 0;
    for (int y = 0; y < first.GetHeight(); ++y) {
        for (int x = 0; x < first.GetWidth(); ++x) {
            if (inked(first, x, y)) {
                ++inkedPixels;
                unmatched += similarNearby(first, x, y, second, radius) ? 0 : 1;
            }
            if (inked(second, x, y)) {
                ++inkedPixels;
                unmatched += similarNearby(second, x, y, first, radius) ? 0 : 1;
            }
        }
    }
    return inkedPixels == 0 ? 0.0 : static_cast<double>(unmatched) / inkedPixels;
}

}  // namespace orbilon
