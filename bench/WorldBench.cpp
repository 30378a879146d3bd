/*
 * Measures the time of a world step as the number of free discs grows. Each run builds a bordered
 * box, fills it with randomly placed discs, then alternates between setting new random forces and
 * stepping the world. Setting the forces is inside the timed loop, so its cost is part of the
 * result.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include <orbilon/model/ContactList.h>
#include <orbilon/model/BorderBody.h>
#include <orbilon/model/DiscBody.h>
#include <orbilon/model/World.h>

using namespace orbilon;

namespace {

constexpr double discRadius = 0.1;
constexpr double pi = 3.141592653589793;

// `count` discs scattered without overlap over about a fifth of a box with the
// scene's 3:2 shape, enlarged as needed.
struct ScatteredDiscs {
    // Seeding with the count gives each size the same layout and forces on every run.
    explicit ScatteredDiscs(int count) : random(static_cast<unsigned>(count)) {
        const double discArea = count * pi * discRadius * discRadius;
        // The base box has area 24, so five times the disc area fits once the scale reaches sqrt(5
        // * discArea / 24). 50 discs keep scale 1; 200 discs cover about 6.28, giving scale 1.14
        // and a box of about 6.9 by 4.6.
        const double scale = std::fmax(1.0, std::sqrt(5.0 * discArea / 24.0));
        width = 6.0 * scale;
        height = 4.0 * scale;
        world.addBody(std::make_unique<BorderBody>(0.0, 0.0, 1.0, 0.0, "left border"));
        world.addBody(std::make_unique<BorderBody>(width, 0.0, -1.0, 0.0, "right border"));
        world.addBody(std::make_unique<BorderBody>(0.0, 0.0, 0.0, 1.0, "bottom border"));
        world.addBody(std::make_unique<BorderBody>(0.0, height, 0.0, -1.0, "upper border"));
        std::uniform_real_distribution<double> x(discRadius, width - discRadius);
        std::uniform_real_distribution<double> y(discRadius, height - discRadius);
        while (static_cast<int>(discs.size()) < count) {
            const Vector2 c(x(random), y(random));
            bool clear = true;
            // A candidate touching an earlier disc is dropped and drawn again; the low density
            // keeps this loop short.
            for (const Body* d : discs) clear = clear && (d->position - c).length() > 2 * discRadius;
            if (!clear) continue;
            auto disc = std::make_unique<DiscBody>(discRadius, c.x, c.y, "", 0, 0.0, 1.0,
                                                   blackColour, whiteColour);
            // The pointer must be taken before the move empties disc.
            discs.push_back(disc.get());
            world.addBody(std::move(disc));
        }
    }

    // Forces of up to about one unit of speed, like the agent's drives.
    void push() {
        std::uniform_real_distribution<double> unit(-1.0, 1.0);
        // Scaling by mass makes the acceleration independent of it.
        for (Body* d : discs) d->force = Vector2(unit(random), unit(random)) * d->mass();
    }

    std::mt19937 random;
    World world;
    std::vector<Body*> discs;
    double width = 0.0;
    double height = 0.0;
};

void BM_WorldStep(benchmark::State& state) {
    ScatteredDiscs scene(static_cast<int>(state.range(0)));
    double contacts = 0.0;
    for (auto _ : state) {
        scene.push();
        scene.world.step();
        contacts += static_cast<double>(scene.world.contacts().size());
    }
    state.counters["steps/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
    state.counters["contacts/step"] = contacts / static_cast<double>(state.iterations());
}

BENCHMARK(BM_WorldStep)->Arg(10)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
