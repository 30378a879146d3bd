/*
 * Checks the cairo output by comparing pixels. renderRgb is first tested against a square whose
 * place is known, and then serves as the reference for the saved files: PNG must match it exactly,
 * SVG within a tolerance after an outside converter has rasterized it. The remaining tests cover
 * failed writes, size limits and the painter's status texts. Several tests share a world advanced
 * by a fixed number of steps.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include <orbilon/cairo/CairoPainter.h>
#include <orbilon/cairo/CairoPicture.h>
#include <orbilon/model/World.h>
#include <orbilon/scenario/OrbilonWorld.h>
#include <orbilon/scenario/RandomWalkController.h>

namespace orbilon {

namespace {

class TemporaryDirectory {
public:
    TemporaryDirectory() {
        char pattern[] = "/tmp/orbilon-cairo-XXXXXX";
        // mkdtemp fills in the pattern in place and returns a pointer to that local array, so the
        // path has to be copied into the string.
        path = mkdtemp(pattern);
    }
    ~TemporaryDirectory() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string path;
};

// Pixels as renderRgb gives them, from a PNG file.
std::vector<std::uint8_t> readPng(const std::string& path, int& width, int& height) {
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    // This check does not stop the function. After a failed load cairo gives a null data pointer
    // and zero sides, so the result is empty.
    EXPECT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS) << path;
    width = cairo_image_surface_get_width(surface);
    height = cairo_image_surface_get_height(surface);
    std::vector<std::uint8_t> rgb;
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height && data != nullptr; ++y) {
        // Rows are located by stride, which may be larger than width * 4. A pixel is one
        // native-endian 32-bit word with red in bits 16 to 23, so shifting works on either byte
        // order; the top byte is dropped.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        for (int x = 0; x < width; ++x) {
            rgb.push_back(static_cast<std::uint8_t>(row[x] >> 16));
            rgb.push_back(static_cast<std::uint8_t>(row[x] >> 8));
            rgb.push_back(static_cast<std::uint8_t>(row[x]));
        }
    }
    cairo_surface_destroy(surface);
    return rgb;
}

// Gives the share of pixels whose three channels each differ by at most levels; one channel beyond
// that rules out the whole pixel. Buffers that are empty or differ in size give 0.0, so a failed
// load cannot pass as a match.
double shareWithin(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int levels) {
    if (a.size() != b.size() || a.empty()) return 0.0;
    std::size_t close = 0;
    for (std::size_t i = 0; i < a.size(); i += 3) {
        bool near = true;
        for (std::size_t c = 0; c < 3; ++c) near = near && std::abs(a[i + c] - b[i + c]) <= levels;
        close += near ? 1 : 0;
    }
    return static_cast<double>(close) / static_cast<double>(a.size() / 3);
}

struct Scene {
    Scene() : world(std::make_unique<RandomWalkController>(35, 5, 4)) {
        // The status test expects the text "Step: 200", so this count and that text must change
        // together.
        for (int i = 0; i < 200; ++i) world.step();
    }
    OrbilonWorld world;
};

}  // namespace

TEST(CairoPictureTest, RgbRowsRunFromTheTopWithWorldYUp) {
    // A filled square in the box's bottom-left quarter only.
    struct Square : World {
        void draw(Painter& p) override {
            // A visible outline would straddle the square's edge and could colour column 100,
            // which the test expects to be white.
            p.setPenColour(transparentColour);
            p.setBrushColour(Colour("red"));
            p.drawRectangle(0.0f, 0.0f, 1.0f, 1.0f);
        }
    } square;
    const CairoPicture picture(300, 200, 100.0f);
    const std::vector<std::uint8_t> rgb = picture.renderRgb(square);
    ASSERT_EQ(rgb.size(), 300u * 200u * 3u);
    const auto at = [&rgb](int x, int y) {
        const std::size_t i = (static_cast<std::size_t>(y) * 300 + x) * 3;
        return std::vector<int>{rgb[i], rgb[i + 1], rgb[i + 2]};
    };
    // At 100 pixels per unit the square covers columns 0 to 99 and, with y upwards, rows 100 to
    // 199 of 200. The last two checks sit on either side of its right edge.
    EXPECT_EQ(at(50, 150), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(at(50, 50), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(at(150, 150), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(at(99, 199), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(at(100, 199), (std::vector<int>{255, 255, 255}));
}

TEST(CairoPictureTest, PngHoldsTheRenderedPixels) {
    Scene scene;
    TemporaryDirectory dir;
    const CairoPicture picture(600, 400, 100.0f);
    picture.savePng(scene.world, dir.path + "/scene.png");
    int width = 0;
    int height = 0;
    const auto fromFile = readPng(dir.path + "/scene.png", width, height);
    EXPECT_EQ(width, 600);
    EXPECT_EQ(height, 400);
    // PNG is lossless and the world is not stepped between the two renderings, so exact equality
    // is right here.
    EXPECT_EQ(fromFile, picture.renderRgb(scene.world));
}

TEST(CairoPictureTest, SvgParsesAndRendersAsThePicture) {
    Scene scene;
    TemporaryDirectory dir;
    const CairoPicture picture(600, 400, 100.0f);
    picture.saveSvg(scene.world, dir.path + "/scene.svg");
    std::ifstream svg(dir.path + "/scene.svg");
    std::stringstream text;
    text << svg.rdbuf();
    EXPECT_NE(text.str().find("<svg"), std::string::npos);

    // readPng drops alpha, and transparent pixels are stored as black, so the converter has to lay
    // white beneath the drawing. The test needs rsvg-convert on the path.
    const std::string command = "rsvg-convert --background-color=white -o '" + dir.path +
                                "/from-svg.png' '" + dir.path + "/scene.svg'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    int width = 0;
    int height = 0;
    const auto fromSvg = readPng(dir.path + "/from-svg.png", width, height);
    EXPECT_EQ(width, 600);
    EXPECT_EQ(height, 400);
    // Two renderers smooth edges differently, hence the tolerance. Of 240000 pixels, up to 2400
    // may be off by more than 48 in some channel.
    EXPECT_GE(shareWithin(fromSvg, picture.renderRgb(scene.world), 48), 0.99);
}

TEST(CairoPictureTest, FilesThatCannotBeWrittenAreNamed) {
    Scene scene;
    const CairoPicture picture(60, 40, 10.0f);
    // Both members have the same signature, so one loop covers them through a member pointer.
    for (const auto save : {&CairoPicture::savePng, &CairoPicture::saveSvg}) {
        try {
            (picture.*save)(scene.world, "/no-such-directory/picture");
            ADD_FAILURE() << "wrote into a missing directory";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("/no-such-directory/picture"), std::string::npos)
                << e.what();
        }
    }
}

TEST(CairoPictureTest, SidesMustBePositiveAndBounded) {
    EXPECT_THROW(CairoPicture(0, 400, 100.0f), std::invalid_argument);
    EXPECT_THROW(CairoPicture(600, -1, 100.0f), std::invalid_argument);
    EXPECT_THROW(CairoPicture(CairoPicture::maxSide + 1, 10, 100.0f), std::invalid_argument);
    EXPECT_NO_THROW(CairoPicture(1, 1, 100.0f));
}

TEST(CairoPainterTest, KeepsTheStatusTextOfEachField) {
    CairoPainter painter(0, 400, 100.0f);
    EXPECT_EQ(painter.status(0), "");
    Scene scene;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 60, 40);
    cairo_t* context = cairo_create(surface);
    // The painter was built without a context and needs one before the world can draw with it.
    painter.setContext(context);
    scene.world.draw(painter);
    EXPECT_EQ(painter.status(0), "Step: 200");
    painter.showStatus("other", 2);
    EXPECT_EQ(painter.status(2), "other");
    // Fields that were not written read as empty, even next to one that was.
    EXPECT_EQ(painter.status(1), "");
    EXPECT_EQ(painter.status(7), "");
    cairo_destroy(context);
    cairo_surface_destroy(surface);
}

}  // namespace orbilon
