#pragma once

#include <vector>

#include <orbilon/model/CapsuleBody.h>
#include <orbilon/model/DiscBody.h>
#include <orbilon/model/World.h>

namespace orbilon {

// Small worlds for tests. A disc without cells and a capsule with three cells
// per side and cap, added to any world:
DiscBody* addDisc(World& world, double radius, double x, double y);
CapsuleBody* addCapsule(World& world, double halfLength, double radius, double x, double y,
                        double angle);

// A closed 6 x 4 box of walls; free discs and capsules are added by the test.
class BoxWorld : public World {
public:
    static constexpr double width = 6.0;
    static constexpr double height = 4.0;

    BoxWorld();

    DiscBody* addDisc(double radius, double x, double y);
    CapsuleBody* addCapsule(double halfLength, double radius, double x, double y, double angle);

    // How far the disc reaches past the nearest wall (negative when clear).
    static double penetration(const DiscBody& d);

    std::vector<DiscBody*> discs;
    std::vector<CapsuleBody*> capsules;
};

}  // namespace orbilon
