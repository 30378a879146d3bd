/*
 * Drives the main window from tests without a user. The constructor parses the words, builds the
 * session and its world, and hands the frame pointers to them, which this class goes on owning.
 * Tests then call start(), send menu commands, and read the status bar, world or picture. The
 * simulation lock guards what the frame's thread shares with the test.
 */
#include "SessionFrame.h"

#include <cstdio>
#include <fstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include <wx/dcmemory.h>
#include <wx/statusbr.h>

#include "GuiWait.h"
#include <orbilon/app/CommandId.h>
#include <orbilon/model/StateBuffer.h>
#include <orbilon/scenario/Agent.h>

namespace orbilon {

namespace {
std::unique_ptr<CommandLine> parsed(const std::vector<std::string>& words) {
    auto line = std::make_unique<CommandLine>();
    std::vector<const char*> argv{"orbilon"};
    for (const std::string& word : words) argv.push_back(word.c_str());
    const CommandLine::Outcome outcome = line->parse(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(outcome, CommandLine::Outcome::run) << line->error();
    return line;
}
}  // namespace

// The session is built from *line, so `line` has to stay declared before `session`.
SessionFrame::SessionFrame(const std::vector<std::string>& words) : line(parsed(words)), session(*line) {
    world = session.makeWorld();
    frame = new ZelkanMainFrame("Orbilon", world.get(), 600, 400, 100);
    frame->setSceneView(&session.view());
    frame->setLesionTarget(&session.lesions());
    frame->setSceneSource(&session);
    // Assigning to `world` destroys the previous one, so Agent pointers taken before a rebuild
    // dangle afterwards.
    frame->setWorldFactory([this] {
        world = session.makeWorld();
        return world.get();
    });
}

// Runs before the members are destroyed, so the world and session outlive the frame that points at
// them.
SessionFrame::~SessionFrame() { delete frame; }

void SessionFrame::start() {
    // Sent before the simulation starts, so that the count is still 0 when the wait below looks
    // for it.
    command(idStepByStep);
    frame->Show();
    frame->startSimulation();
    ASSERT_TRUE(pumpUntil([&] { return statusText(0) == "Step: 0"; }));
}

void SessionFrame::command(int id, bool checked) {
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame);
    event.SetInt(checked ? 1 : 0);
    frame->ProcessWindowEvent(event);
}

void SessionFrame::step(int count) {
    for (int i = 0; i < count; ++i) command(idStep);
}

bool SessionFrame::waitForStepShown() {
    // The lock is released before pumping begins; only the count is read under it.
    const wxString shown = wxString::Format("Step: %u", locked([&] { return frame->world->stepCount(); }));
    return pumpUntil([&] { return statusText(0) == shown; });
}

wxString SessionFrame::statusText(int field) const { return frame->GetStatusBar()->GetStatusText(field); }

std::vector<Agent*> SessionFrame::agents() {
    std::vector<Agent*> found;
    for (const auto& body : world->bodies()) {
        if (auto* agent = dynamic_cast<Agent*>(body.get())) found.push_back(agent);
    }
    return found;
}

std::vector<double> SessionFrame::state() {
    StateBuffer buffer;
    world->saveState(buffer);
    return buffer.numbers();
}

wxImage SessionFrame::shownPicture() {
    SimulationLockGuard lock(frame->simulationThread.simulationLock);
    const ScenePicture& picture = frame->scenePicture();
    wxBitmap copy(picture.picture.GetWidth(), picture.picture.GetHeight(), 24);
    {
        // The inner scope ends the DC, which frees the bitmap for conversion.
        wxMemoryDC dc(copy);
        dc.Blit(0, 0, copy.GetWidth(), copy.GetHeight(), &frame->scenePicture().pictureDC, 0, 0);
    }
    return copy.ConvertToImage();
}

TextFile::TextFile(const std::string& text, const std::string& suffix) {
    std::string pattern = "/tmp/orbilon-test-XXXXXX" + suffix;
    // Replaces the six X's in place, skipping the suffix: 4 characters for ".txt".
    const int fd = mkstemps(pattern.data(), static_cast<int>(suffix.size()));
    path = pattern;
    if (fd >= 0) {
        const ssize_t written = write(fd, text.data(), text.size());
        (void)written;
        close(fd);
    }
}

TextFile::~TextFile() { std::remove(path.c_str()); }

}  // namespace orbilon
