/*
 * Times the contact tests of capsules against a capsule, a disc and a floor, and the sightings of
 * an eye, each at fixed poses. Where contacts are recorded, one list with room reserved ahead
 * serves all rounds, and the list and both bodies are emptied after each, so that contacts do not
 * pile up from round to round. This clearing is inside the timed loop and counts in the figures.
 */
#include <benchmark/benchmark.h>

#include <orbilon/model/ContactList.h>
#include <orbilon/model/BorderBody.h>
#include <orbilon/model/CapsuleBody.h>
#include <orbilon/model/DiscBody.h>
#include <orbilon/model/EyeBody.h>

using namespace orbilon;

namespace {

constexpr double pi = 3.141592653589793;

// The shape arguments are the same for all capsules here, so capsule cases differ only in pose.
CapsuleBody makeCapsule(double x, double y, double angle) {
    return CapsuleBody(0.3, 0.1, x, y, angle, "", 3, 3, 0.5, blackColour, whiteColour);
}

// The three capsule-capsule paths; argument: 0 side by side, 1 crossing, 2 end against side.
void BM_CapsuleCapsuleContact(benchmark::State& state) {
    CapsuleBody a = makeCapsule(0.0, 0.0, 0.0);
    // Each row is the x, y and angle of b, while a stays at the origin with angle 0. The benchmark
    // argument picks the row unchecked, so it must be 0, 1 or 2.
    const double poses[3][3] = {{0.1, 0.19, 0.0}, {0.1, 0.05, pi / 2}, {0.1, 0.49, pi / 2}};
    const double* pose = poses[state.range(0)];
    CapsuleBody b = makeCapsule(pose[0], pose[1], pose[2]);
    ContactList list;
    list.reserve(4);
    for (auto _ : state) {
        benchmark::DoNotOptimize(b.collideWithCapsule(a, &list));
        list.clear();
        a.clearContacts();
        b.clearContacts();
    }
}
BENCHMARK(BM_CapsuleCapsuleContact)->Arg(0)->Arg(1)->Arg(2);

// The answer alone, as asked without a list: no points are made.
void BM_CapsuleCapsuleAnswer(benchmark::State& state) {
    CapsuleBody a = makeCapsule(0.0, 0.0, 0.0);
    // The same pose as argument 2 above, so the two figures differ by the cost of making the
    // contacts and clearing them.
    CapsuleBody b = makeCapsule(0.1, 0.49, pi / 2);
    for (auto _ : state) benchmark::DoNotOptimize(b.collideWithCapsule(a, nullptr));
}
BENCHMARK(BM_CapsuleCapsuleAnswer);

void BM_CapsuleDiscContact(benchmark::State& state) {
    CapsuleBody capsule = makeCapsule(0.0, 0.0, 0.3);
    DiscBody disc(0.1, 0.05, 0.19, "", 8, 0.0, 0.1, blackColour, whiteColour);
    ContactList list;
    list.reserve(1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(capsule.collideWithDisc(disc, &list));
        list.clear();
        capsule.clearContacts();
        disc.clearContacts();
    }
}
BENCHMARK(BM_CapsuleDiscContact);

void BM_CapsuleFloorContact(benchmark::State& state) {
    CapsuleBody capsule = makeCapsule(1.0, 0.099, 0.0);
    BorderBody floor(0.0, 0.0, 0.0, 1.0, "bottom border");
    ContactList list;
    list.reserve(2);
    for (auto _ : state) {
        benchmark::DoNotOptimize(capsule.collideWithBorder(floor, &list));
        list.clear();
        capsule.clearContacts();
        floor.clearContacts();
    }
}
BENCHMARK(BM_CapsuleFloorContact);

// One eye sighting a capsule and a disc, as the agent's eyes do every step.
void BM_EyeSighting(benchmark::State& state) {
    // The eye is given a pointer to this disc, so the disc is declared first and outlives it.
    DiscBody parent(0.1, 3.0, 2.0, "left body", 8, 0.0, 0.1, blackColour, whiteColour);
    EyeBody eye(&parent, 0.0, 0.0, pi / 2, 1.832595714594046, 7, "");
    CapsuleBody capsule = makeCapsule(3.2, 3.0, 0.4);
    DiscBody disc(0.1, 2.7, 3.5, "", 0, 0.0, 0.5, blackColour, whiteColour);
    for (auto _ : state) {
        // Clearing comes first here, so that the results of both sightings are still in place when
        // the sensors are read.
        eye.clearContacts();
        eye.collideWithCapsule(capsule, nullptr);
        eye.collideWithDisc(disc, nullptr);
        benchmark::DoNotOptimize(eye.sensors().data());
    }
}
BENCHMARK(BM_EyeSighting);

}  // namespace
