/*
 * Draws one fixed scene through EmfDC and checks the resulting metafile from several sides: its
 * records, a replay into shapes, a conversion by outside programs compared with a bitmap drawing,
 * and the clipboard. captureScene() draws and closes; close() hands back the metafile, or null
 * when it could not be written. Other tests deal with replacing, abandoning and failing: after a
 * failure the old target must be as it was, and no temporary file may remain. Coordinates and
 * colours in the expectations derive from drawScene(), so a change there has to be carried over to
 * them.
 */
#include <filesystem>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <uemf.h>

#include <wx/bitmap.h>
#include <wx/brush.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/pen.h>

#include <orbilon/app/EmfDC.h>
#include <orbilon/app/EmfMetafile.h>
#include "app/capture/CaptureTestSupport.h"
#include "app/capture/EmfFileReader.h"
#include "app/capture/EmfPlayback.h"
#include "app/capture/FullFileSystem.h"
#include "app/capture/ReadOnlyDirectory.h"
#include "app/capture/TemporaryDirectory.h"

namespace orbilon {

namespace {

using Kind = EmfPlayback::Kind;
using ::testing::HasSubstr;

// The literals 600, 400, 601 and 401 further down follow from these and must change with them.
constexpr int pictureWidth = 600;
constexpr int pictureHeight = 400;

// The last point is not a repeat of the first; the polygon closes itself with the bottom edge from
// (250, 210) to (350, 210). The outline covers x 240 to 359 and y 189 to 210.
const wxPoint capsule[12] = {{350, 210}, {355, 208}, {359, 203}, {359, 196}, {355, 191}, {350, 189},
                             {250, 189}, {244, 191}, {240, 196}, {240, 203}, {244, 208}, {250, 210}};

// What the painter does for a small scene: two discs, a capsule, an arrow
// and a filled rectangle without outline.
void drawScene(wxDC& dc) {
    // The order of these calls is the order of the expected shapes. No background is set here:
    // renderOnScreenBitmap() chooses white itself, and the metafile is expected to clear to white
    // unasked.
    dc.Clear();
    dc.SetPen(*wxThePenList->FindOrCreatePen(wxColour(0, 0, 0), 1, wxPENSTYLE_SOLID));
    dc.SetBrush(*wxTheBrushList->FindOrCreateBrush(wxColour(255, 0, 0), wxBRUSHSTYLE_SOLID));
    dc.DrawEllipse(390, 90, 20, 20);
    dc.SetBrush(*wxTheBrushList->FindOrCreateBrush(wxColour(0, 160, 0), wxBRUSHSTYLE_SOLID));
    dc.DrawEllipse(80, 250, 60, 60);
    dc.SetBrush(*wxTheBrushList->FindOrCreateBrush(wxColour(0, 0, 255), wxBRUSHSTYLE_SOLID));
    dc.DrawPolygon(12, capsule, 0, 0, wxODDEVEN_RULE);
    dc.SetPen(*wxThePenList->FindOrCreatePen(wxColour(200, 0, 200), 1, wxPENSTYLE_SOLID));
    // The blue brush stays selected, so the lines are recorded with it although they fill nothing.
    // Two short strokes from the tip (200, 60) form the arrow head.
    dc.DrawLine(100, 100, 200, 60);
    dc.DrawLine(200, 60, 193, 69);
    dc.DrawLine(200, 60, 189, 62);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxTheBrushList->FindOrCreateBrush(wxColour(255, 200, 0), wxBRUSHSTYLE_SOLID));
    // A height of -40 from y 350 reaches up to 310, which tests that EmfDC puts the corners in
    // order.
    dc.DrawRectangle(450, 350, 100, -40);
}

wxImage renderOnScreenBitmap() {
    wxBitmap bitmap(pictureWidth, pictureHeight, 24);
    {
        // The block ends the memory DC and so releases the bitmap before it is converted.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        drawScene(dc);
    }
    return bitmap.ConvertToImage();
}

// The DC is closed before it goes out of scope, because one that is merely destroyed leaves no
// file; see the abandoned case below.
std::unique_ptr<EmfMetafile> captureScene(const std::string& path) {
    EmfDC dc(path, pictureWidth, pictureHeight);
    drawScene(dc);
    return dc.close();
}

// Names come in no fixed order, so a list of two or more needs an unordered matcher.
// Subdirectories are named but not entered.
std::vector<std::string> filesIn(const TemporaryDirectory& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory.path())) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

TEST(EmfDC, WritesAWellFormedMetafileOfThePictureSize) {
    TemporaryDirectory directory;
    const std::unique_ptr<EmfMetafile> metafile = captureScene(directory.file("capture.wmf"));
    ASSERT_NE(metafile, nullptr);
    const std::vector<char> onDisc = readFileBytes(directory.file("capture.wmf"));
    EXPECT_EQ(metafile->bytes(), onDisc);

    const EmfFileReader file(onDisc);
    ASSERT_EQ(file.framingProblem(), "");
    ASSERT_GE(file.records().size(), 2u);
    EXPECT_EQ(file.records().front().type, static_cast<std::uint32_t>(U_EMR_HEADER));
    EXPECT_EQ(file.records().back().type, static_cast<std::uint32_t>(U_EMR_EOF));
    EXPECT_EQ(file.count(U_EMR_HEADER), 1u);
    EXPECT_EQ(file.count(U_EMR_EOF), 1u);

    const U_EMRHEADER header = file.as<U_EMRHEADER>(file.records().front());
    // Offset 40 is the signature: type and size take 8 bytes, and the bounds and frame rectangles
    // 16 each.
    EXPECT_EQ(std::string(onDisc.data() + 40, 4), " EMF");
    EXPECT_EQ(header.dSignature, static_cast<std::uint32_t>(U_ENHMETA_SIGNATURE));
    // Both totals include the header itself, and the record count the end record too.
    EXPECT_EQ(header.nBytes, onDisc.size());
    EXPECT_EQ(header.nRecords, file.records().size());
    EXPECT_EQ(header.nDescription, 0u);
    // Drawn bounds in device pixels, inclusive: the cleared picture.
    EXPECT_EQ(header.rclBounds.left, 0);
    EXPECT_EQ(header.rclBounds.top, 0);
    EXPECT_EQ(header.rclBounds.right, pictureWidth - 1);
    EXPECT_EQ(header.rclBounds.bottom, pictureHeight - 1);
    // The frame is in hundredths of a millimetre; the reference device's size
    // in pixels and in millimetres must give the same pixel size.
    const double millimetresPerPixelX = double(header.szlMillimeters.cx) / header.szlDevice.cx;
    const double millimetresPerPixelY = double(header.szlMillimeters.cy) / header.szlDevice.cy;
    EXPECT_EQ(header.rclFrame.left, 0);
    EXPECT_EQ(header.rclFrame.top, 0);
    // With a reference pixel of 0.25 mm, for example, 600 pixels are 150 mm, or 15000 units. One
    // unit of rounding is allowed.
    EXPECT_NEAR(header.rclFrame.right, pictureWidth * millimetresPerPixelX * 100, 1);
    EXPECT_NEAR(header.rclFrame.bottom, pictureHeight * millimetresPerPixelY * 100, 1);
    EXPECT_EQ(header.szlMicrometers.cx, header.szlMillimeters.cx * 1000);
    EXPECT_EQ(header.szlMicrometers.cy, header.szlMillimeters.cy * 1000);
}

TEST(EmfDC, RecordsEachPrimitiveWithThePenAndBrushInForce) {
    TemporaryDirectory directory;
    ASSERT_NE(captureScene(directory.file("capture.wmf")), nullptr);
    const EmfPlayback playback(EmfFileReader(readFileBytes(directory.file("capture.wmf"))));
    ASSERT_EQ(playback.problem(), "");

    using Colour = std::optional<std::uint32_t>;
    struct Expected {
        Kind kind;
        std::vector<int> coordinates;
        Colour pen;
        Colour brush;
    };
    std::vector<int> capsulePoints;
    for (const wxPoint& p : capsule) {
        capsulePoints.insert(capsulePoints.end(), {p.x, p.y});
    }
    // Boxes are left, top, right, bottom, so an ellipse at (390, 90) of size 20 ends at (410,
    // 110). Colours are 0xRRGGBB: wxColour(200, 0, 200) becomes 0xC800C8.
    const std::vector<Expected> expected = {
        // Clear: the background brush without outline, one pixel beyond each
        // far edge because the null pen leaves those out.
        {Kind::rectangle, {0, 0, 601, 401}, std::nullopt, 0xFFFFFF},
        {Kind::ellipse, {390, 90, 410, 110}, 0x000000, 0xFF0000},
        {Kind::ellipse, {80, 250, 140, 310}, 0x000000, 0x00A000},
        {Kind::polygon, capsulePoints, 0x000000, 0x0000FF},
        {Kind::line, {100, 100, 200, 60}, 0xC800C8, 0x0000FF},
        {Kind::line, {200, 60, 193, 69}, 0xC800C8, 0x0000FF},
        {Kind::line, {200, 60, 189, 62}, 0xC800C8, 0x0000FF},
        // Negative height normalised; no outline, so one pixel larger.
        {Kind::rectangle, {450, 310, 551, 351}, std::nullopt, 0xFFC800},
    };
    // Must stop here on a mismatch, because the loop indexes both lists by the same number.
    ASSERT_EQ(playback.shapes().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("shape " + std::to_string(i));
        const EmfPlayback::Shape& shape = playback.shapes()[i];
        EXPECT_EQ(shape.kind, expected[i].kind);
        EXPECT_EQ(shape.coordinates, expected[i].coordinates);
        EXPECT_EQ(shape.pen, expected[i].pen);
        EXPECT_EQ(shape.brush, expected[i].brush);
        EXPECT_TRUE(shape.oddEvenFill);
    }
}

TEST(EmfDC, IndependentReaderShowsTheSamePicture) {
    TemporaryDirectory directory;
    ASSERT_NE(captureScene(directory.file("capture.wmf")), nullptr);
    const std::string svg = directory.file("capture.svg");
    // The option -v asks the converter for the report that is searched for UNSUPPORTED. The quotes
    // keep a path with spaces whole in the shell.
    const CommandResult converted =
        runShell("emf2svg-conv -v -i '" + directory.file("capture.wmf") + "' -o '" + svg + "'");
    ASSERT_EQ(converted.exitStatus, 0) << converted.output;
    EXPECT_THAT(converted.output, ::testing::Not(HasSubstr("UNSUPPORTED")));

    const std::vector<char> svgBytes = readFileBytes(svg);
    const std::string text(svgBytes.begin(), svgBytes.end());
    auto occurrences = [&text](const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
            ++n;
        }
        return n;
    };
    EXPECT_EQ(occurrences("<ellipse"), 2u);
    EXPECT_EQ(occurrences(" Z\""), 1u) << "one closed polygon, the capsule";

    const std::string png = directory.file("capture.png");
    const CommandResult rasterised = runShell("rsvg-convert -w 600 -h 400 -b white -o '" + png + "' '" + svg + "'");
    ASSERT_EQ(rasterised.exitStatus, 0) << rasterised.output;
    wxImage fromMetafile;
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) {
        wxImage::AddHandler(new wxPNGHandler);
    }
    ASSERT_TRUE(fromMetafile.LoadFile(png, wxBITMAP_TYPE_PNG));
    const wxImage onScreen = renderOnScreenBitmap();
    ASSERT_EQ(fromMetafile.GetSize(), onScreen.GetSize());

    // The disc and capsule centres carry their fill colours in both.
    for (const wxImage* image : {&static_cast<const wxImage&>(fromMetafile), &onScreen}) {
        // Box corner plus half the size: 390 + 10 and 90 + 10 give (400, 100), 80 + 30 and 250 +
        // 30 give (110, 280). The point (270, 200) lies inside the capsule.
        EXPECT_EQ(image->GetRed(400, 100), 255);
        EXPECT_EQ(image->GetGreen(110, 280), 160);
        EXPECT_EQ(image->GetBlue(270, 200), 255);
    }
    // Edges differ by anti-aliasing and by a pixel here and there; the same
    // picture shifted by six pixels is told apart.
    EXPECT_LT(unmatchedInkFraction(fromMetafile, onScreen, 2), 0.015);
    // Cutting off six columns at the left and padding with white at the right moves the picture
    // six pixels while keeping its size; another size would give 1.0 and prove nothing. Six is
    // more than the search radius of 2.
    const wxImage shifted =
        onScreen.GetSubImage(wxRect(6, 0, 594, 400)).Size(wxSize(600, 400), wxPoint(0, 0), 255, 255, 255);
    EXPECT_GT(unmatchedInkFraction(fromMetafile, shifted, 2), 0.05);
}

TEST(EmfDC, ReplacesAnExistingFileAndLeavesNoTemporaryFile) {
    TemporaryDirectory directory;
    writeFileBytes(directory.file("capture.wmf"), "an older picture");
    ASSERT_NE(captureScene(directory.file("capture.wmf")), nullptr);
    const std::vector<char> first = readFileBytes(directory.file("capture.wmf"));
    EXPECT_EQ(std::string(first.data() + 40, 4), " EMF");
    {
        // The second picture is only cleared, so any ellipse found afterwards would come from the
        // first.
        EmfDC dc(directory.file("capture.wmf"), pictureWidth, pictureHeight);
        dc.Clear();
        ASSERT_NE(dc.close(), nullptr);
    }
    const EmfFileReader second(readFileBytes(directory.file("capture.wmf")));
    EXPECT_EQ(second.framingProblem(), "");
    EXPECT_EQ(second.count(U_EMR_ELLIPSE), 0u);
    // The exact list also catches a temporary file under any name.
    EXPECT_THAT(filesIn(directory), ::testing::ElementsAre("capture.wmf"));
}

TEST(EmfDC, AbandonedOrTwiceClosedMetafileLeavesNoStrayFile) {
    TemporaryDirectory directory;
    {
        // Destroyed without close(): neither the target nor a temporary file may be left.
        EmfDC dc(directory.file("capture.wmf"), pictureWidth, pictureHeight);
        EXPECT_TRUE(dc.IsOk());
        drawScene(dc);
    }
    EXPECT_TRUE(filesIn(directory).empty());

    EmfDC dc(directory.file("capture.wmf"), pictureWidth, pictureHeight);
    drawScene(dc);
    EXPECT_NE(dc.close(), nullptr);
    EXPECT_FALSE(dc.IsOk());
    drawScene(dc);  // ignored after closing
    EXPECT_EQ(dc.close(), nullptr);
    EXPECT_THAT(filesIn(directory), ::testing::ElementsAre("capture.wmf"));
    // Two ellipses as in one drawing, not four: the drawing after close() has not reached the
    // file.
    EXPECT_EQ(EmfFileReader(readFileBytes(directory.file("capture.wmf"))).count(U_EMR_ELLIPSE), 2u);
}

TEST(EmfDC, UnwritableLocationIsReportedAndDrawingIsHarmless) {
    TemporaryDirectory directory;
    writeFileBytes(directory.file("plain-file"), "x");
    // A path that leads through a plain file fails with ENOTDIR even for root, which permission
    // bits would not stop.
    EmfDC dc(directory.file("plain-file/capture.wmf"), pictureWidth, pictureHeight);
    EXPECT_FALSE(dc.IsOk());
    drawScene(dc);
    EXPECT_EQ(dc.close(), nullptr);
    EXPECT_EQ(dc.errorMessage(), wxSysErrorMsgStr(ENOTDIR));
}

TEST(EmfDC, TargetThatCannotBeReplacedIsLeftAsItWas) {
    TemporaryDirectory directory;
    std::filesystem::create_directory(directory.file("capture.wmf"));
    // The file inside shows whether the directory was removed or emptied on the way.
    writeFileBytes(directory.file("capture.wmf/inside"), "kept");
    EmfDC dc(directory.file("capture.wmf"), pictureWidth, pictureHeight);
    drawScene(dc);
    EXPECT_EQ(dc.close(), nullptr);
    EXPECT_EQ(dc.errorMessage(), wxSysErrorMsgStr(EISDIR));
    const std::vector<char> inside = readFileBytes(directory.file("capture.wmf/inside"));
    EXPECT_EQ(std::string(inside.begin(), inside.end()), "kept");
    EXPECT_THAT(filesIn(directory), ::testing::ElementsAre("capture.wmf"));
}

TEST(EmfDC, ReadOnlyDirectoryKeepsThePreviousFile) {
    TemporaryDirectory directory;
    // The order matters: the file has to exist before the directory turns read-only, and the guard
    // object has to live until the checks are done.
    writeFileBytes(directory.file("capture.wmf"), "the previous capture");
    const ReadOnlyDirectory readOnly(directory.path());
    if (!readOnly.active()) {
        GTEST_SKIP() << "cannot make a read-only mount here";
    }
    EmfDC dc(directory.file("capture.wmf"), pictureWidth, pictureHeight);
    EXPECT_FALSE(dc.IsOk());
    drawScene(dc);
    EXPECT_EQ(dc.close(), nullptr);
    EXPECT_EQ(dc.errorMessage(), wxSysErrorMsgStr(EROFS));
    const std::vector<char> kept = readFileBytes(directory.file("capture.wmf"));
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "the previous capture");
}

TEST(EmfDC, FullDiscKeepsThePreviousFile) {
    TemporaryDirectory directory;
    // Mounted before the previous file is written, so that this file lies on the small file
    // system; fill() then takes the remaining room.
    const FullFileSystem small(directory.path());
    if (!small.active()) {
        GTEST_SKIP() << "cannot mount a file system here";
    }
    writeFileBytes(directory.file("capture.wmf"), "the previous capture");
    small.fill();
    const std::unique_ptr<EmfMetafile> metafile = captureScene(directory.file("capture.wmf"));
    EXPECT_EQ(metafile, nullptr);
    const std::vector<char> kept = readFileBytes(directory.file("capture.wmf"));
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "the previous capture");
    EXPECT_THAT(filesIn(directory), ::testing::UnorderedElementsAre("capture.wmf", "filler"));
}

TEST(EmfMetafile, ClipboardOffersTheMetafileAndAnImageOfThePicture) {
    TemporaryDirectory directory;
    const std::unique_ptr<EmfMetafile> metafile = captureScene(directory.file("capture.wmf"));
    ASSERT_NE(metafile, nullptr);
    // The bitmap passed here is what the image/png request below must give back, in size and
    // colour.
    ASSERT_TRUE(metafile->setClipboard(wxBitmap(renderOnScreenBitmap())));

    const CommandResult targets = runServingEvents({"xclip", "-selection", "clipboard", "-t", "TARGETS", "-o"});
    ASSERT_EQ(targets.exitStatus, 0) << targets.output;
    EXPECT_THAT(targets.output, HasSubstr("image/emf"));
    EXPECT_THAT(targets.output, HasSubstr("image/png"));

    const CommandResult emf = runServingEvents({"xclip", "-selection", "clipboard", "-t", "image/emf", "-o"});
    ASSERT_EQ(emf.exitStatus, 0);
    EXPECT_EQ(std::vector<char>(emf.output.begin(), emf.output.end()), readFileBytes(directory.file("capture.wmf")));

    const CommandResult png = runServingEvents({"xclip", "-selection", "clipboard", "-t", "image/png", "-o"});
    ASSERT_EQ(png.exitStatus, 0);
    // The output is binary and may hold zero bytes; the string keeps its length, so they reach the
    // file.
    writeFileBytes(directory.file("pasted.png"), png.output);
    wxImage pasted;
    ASSERT_TRUE(pasted.LoadFile(directory.file("pasted.png"), wxBITMAP_TYPE_PNG));
    EXPECT_EQ(pasted.GetSize(), wxSize(pictureWidth, pictureHeight));
    EXPECT_EQ(pasted.GetRed(400, 100), 255);
}

}  // namespace

}  // namespace orbilon
