// The Cairo picture against the window's: the same world drawn through the
// window's painter on a toolkit bitmap and through the Cairo painter.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <orbilon/app/DcPainter.h>
#include <orbilon/cairo/CairoPicture.h>
#include <orbilon/model/CapsuleBody.h>
#include <orbilon/model/DiscBody.h>
#include <orbilon/model/World.h>
#include <orbilon/scenario/Agent.h>
#include <orbilon/scenario/OrbilonWorld.h>
#include <orbilon/scenario/RandomWalkController.h>
#include <orbilon/scenario/SceneFile.h>

namespace orbilon {

namespace {

constexpr int width = 600;
constexpr int height = 400;
constexpr float scale = 100.0f;

struct Rgb {
    std::uint8_t r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
}

class Picture {
public:
    explicit Picture(std::vector<std::uint8_t> rgb) : bytes(std::move(rgb)) {}
    Rgb at(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
        return {bytes[i], bytes[i + 1], bytes[i + 2]};
    }
    std::vector<std::uint8_t> bytes;
};

// As the window draws its picture: a screen-deep bitmap cleared to white.
std::vector<std::uint8_t> windowRgb(SimulationWorld& world, int w, int h, float pixelsPerUnit) {
    wxBitmap bitmap(w, h, wxBITMAP_SCREEN_DEPTH);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        DcPainter painter(0, h, pixelsPerUnit, nullptr);
        painter.setDC(&dc);
        dc.Clear();
        world.draw(painter);
    }
    const wxImage image = bitmap.ConvertToImage();
    const unsigned char* data = image.GetData();
    return std::vector<std::uint8_t>(data, data + w * h * 3);
}

Picture windowPicture(SimulationWorld& world) {
    return Picture(windowRgb(world, width, height, scale));
}

Picture cairoPicture(SimulationWorld& world) {
    return Picture(CairoPicture(width, height, scale).renderRgb(world));
}

// Share of pixels whose channels all lie within `levels` of each other.
double shareWithin(const Picture& a, const Picture& b, int levels) {
    std::size_t close = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb p = a.at(x, y);
            const Rgb q = b.at(x, y);
            if (std::abs(p.r - q.r) <= levels && std::abs(p.g - q.g) <= levels &&
                std::abs(p.b - q.b) <= levels)
                ++close;
        }
    }
    return static_cast<double>(close) / (width * height);
}

Rgb rgbOf(const Colour& c) { return c.transparent ? Rgb{255, 255, 255} : Rgb{c.red, c.green, c.blue}; }

Rgb pixelAt(const Picture& picture, const Body& body) {
    const int x = static_cast<int>(body.position.x * scale);
    const int y = static_cast<int>(body.position.y * -scale + height);
    return picture.at(x, y);
}

// The two pictures agree on all but a few edge pixels, and every body from
// index `first` on shows its fill colour at its centre in both.
void expectAlike(SimulationWorld& simulation, World& world, std::size_t first, const char* name) {
    const Picture window = windowPicture(simulation);
    const Picture cairo = cairoPicture(simulation);
    EXPECT_GE(shareWithin(window, cairo, 48), 0.99);
    std::printf("%s: pixels different %.0f, more than 48 levels apart %.0f\n", name,
                (1.0 - shareWithin(window, cairo, 0)) * width * height,
                (1.0 - shareWithin(window, cairo, 48)) * width * height);
    for (std::size_t i = first; i < world.bodies().size(); ++i) {
        const Rgb fill = rgbOf(world.bodies()[i]->fillColour);
        EXPECT_EQ(pixelAt(cairo, *world.bodies()[i]), fill) << "body " << i;
        EXPECT_EQ(pixelAt(window, *world.bodies()[i]), fill) << "body " << i;
    }
    if (std::getenv("ORBILON_KEEP_PICTURES") != nullptr) {
        for (const auto& [picture, kind] : {std::pair{&window, "window"}, std::pair{&cairo, "cairo"}}) {
            std::ofstream out(std::string("/tmp/") + name + "-" + kind + ".ppm", std::ios::binary);
            out << "P6 " << width << " " << height << " 255\n";
            out.write(reinterpret_cast<const char*>(picture->bytes.data()),
                      static_cast<std::streamsize>(picture->bytes.size()));
        }
    }
}

}  // namespace

TEST(CairoPictureMatch, TheSceneLooksAsInTheWindow) {
    OrbilonWorld world(std::make_unique<RandomWalkController>(35, 5, 11));
    for (int i = 0; i < 400; ++i) world.step();
    expectAlike(world, world, world.bodies().size(), "scene");
    // Filled, the free bodies cover the eyes' rays and show their colour at
    // their centres (the agent's axis line crosses its discs' centres).
    const char* fills[] = {"gold", "teal", "salmon", "navy", "lime", "peru", "indigo"};
    for (std::size_t i = OrbilonWorld::agentIndex + 1; i < world.bodies().size(); ++i)
        world.bodies()[i]->setFillColour(Colour(fills[i % 7]));
    expectAlike(world, world, OrbilonWorld::agentIndex + 1, "scene-filled");
}

// Filled bodies of many sizes and angles, so that fills and outlines count.
TEST(CairoPictureMatch, FilledBodiesLookAsInTheWindow) {
    SceneFile scene(6, 4);
    scene.addAgent(3, 3.3, 0.4);
    const char* fills[] = {"gold", "teal", "salmon", "navy", "lime", "peru"};
    for (int i = 0; i < 6; ++i) scene.addDisc(0.05 + 0.07 * i, 0.5 + 0.9 * i, 1.0 + 0.05 * i);
    for (int i = 0; i < 4; ++i) scene.addCapsule(0.1 + 0.1 * i, 0.06 + 0.03 * i, 0.8 + 1.4 * i, 2.4, 0.7 * i);
    World world;
    scene.build(world);
    for (std::size_t i = 5; i < world.bodies().size(); ++i) {
        world.bodies()[i]->setFillColour(Colour(fills[i % 6]));
        world.bodies()[i]->setLineColour(Colour(i % 2 ? "maroon" : "black"));
    }
    expectAlike(world, world, 5, "filled");
}

namespace {

// Every drawing operation, including those the scene does not use.
class EveryOperation : public World {
public:
    void draw(Painter& p) override {
        p.setPenColour(Colour("navy"));
        p.setBrushColour(Colour("khaki"));
        p.drawRectangle(0.5f, 0.5f, 1.2f, 0.7f);
        p.drawRectangle(2.0f, 1.0f, 0.33f, -0.41f);
        p.setBrushColour(transparentColour);
        p.drawRectangle(3.2f, 0.2f, -0.4f, 0.6f);
        p.drawRectangle(3.6f, 1.9f, -0.3f, -0.5f);
        p.drawTorque(Vector2(4.0, 1.0), 0.3, 0.06);
        p.drawTorque(Vector2(5.0, 1.0), 1.0, -10.0);
        p.drawTorque(Vector2(5.0, 3.0), 1.0, 0.01);
        p.setPenColour(Colour("crimson"));
        p.drawArrow(0.2f, 3.0f, 1.5f, 3.7f);
        p.drawArrow(2.0f, 3.0f, 2.05f, 3.02f);
        p.drawVector(Vector2(3.0, 3.0), Vector2(0.4, -0.3));
        p.drawLine(0.0f, 0.0f, 6.0f, 4.0f);
        p.setPenColour(transparentColour);
        p.setBrushColour(Colour("olive"));
        p.drawCapsule(3.0f, 2.0f, 0.5f, 0.1f, 0.0f);
        p.drawCircle(1.0f, 2.0f, 0.3f);
        p.setPenColour(blackColour);
        p.drawCircle(1.0f, 1.0f, 0.004f);
        p.showStatus("Step: 3");
    }
};

}  // namespace

TEST(CairoPictureMatch, EveryOperationLooksAsInTheWindow) {
    EveryOperation world;
    expectAlike(world, world, 0, "operations");
}


namespace {

// One capsule, filled, without outline: lying along x, its far end's tip
// at world (1.0, 0.5).
class OneCapsule : public World {
public:
    void draw(Painter& p) override {
        p.setPenColour(transparentColour);
        p.setBrushColour(Colour("olive"));
        p.drawCapsule(0.5f, 0.5f, 0.2f, 0.3f, 0.0f);
    }
};

}  // namespace

// Enlarged, both painters draw the capsule smooth: 3 pixels inside its tip
// lies outside the classic polygon, whose flat end there is 6 pixels inside.
TEST(CairoPictureMatch, EnlargedCapsuleIsSmoothInBothPictures) {
    constexpr int side = 400;
    constexpr float enlarged = 400.0f;
    OneCapsule world;
    const std::vector<std::uint8_t> window = windowRgb(world, side, side, enlarged);
    const std::vector<std::uint8_t> cairo = CairoPicture(side, side, enlarged).renderRgb(world);
    const auto at = [](const std::vector<std::uint8_t>& rgb, int x, int y) {
        const std::size_t i = (static_cast<std::size_t>(y) * side + x) * 3;
        return Rgb{rgb[i], rgb[i + 1], rgb[i + 2]};
    };
    const Rgb olive = rgbOf(Colour("olive"));
    const Rgb white{255, 255, 255};
    std::size_t apart = 0;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const Rgb p = at(window, x, y);
            const Rgb q = at(cairo, x, y);
            if (std::abs(p.r - q.r) > 48 || std::abs(p.g - q.g) > 48 || std::abs(p.b - q.b) > 48) ++apart;
        }
    }
    EXPECT_LE(apart, static_cast<std::size_t>(side * side / 100));
    for (const auto* picture : {&window, &cairo}) {
        EXPECT_EQ(at(*picture, 397, 200), olive);
        EXPECT_EQ(at(*picture, 200, 200), olive);
        EXPECT_EQ(at(*picture, 200, 50), white);
    }
}

}  // namespace orbilon
