/*
 * Builds small live worlds for recording tests and reads their state out as recorded steps. Each
 * factory fills in the run's info beside the world, describing the scene and controllers as text.
 * The world owns the bodies, and agents holds plain pointers that are good only while it lives.
 * After stepping the world, a caller takes a snapshot with now, which lists poses in the order
 * fixed by rows.
 */
#include "recording/LiveRun.h"

#include <sstream>

#include <orbilon/model/CapsuleBody.h>
#include <orbilon/model/DiscBody.h>
#include <orbilon/model/EyeBody.h>
#include <orbilon/recording/WorldFrames.h>
#include <orbilon/scenario/Lesion.h>
#include <orbilon/scenario/OrbilonWorld.h>
#include <orbilon/scenario/ParametricController.h>
#include <orbilon/scenario/RandomWalkController.h>
#include <orbilon/scenario/SceneFile.h>

namespace orbilon {

LiveRun LiveRun::blindNetwork() {
    auto controller = ParametricController::load(ORBILON_SOURCE_DIR "/controllers/ctrnn-10.txt");
    controller->setLesion(Lesion::parse("eyes", ""));
    // Written out after the lesion is set and before the controller is moved into the scene, since
    // the pointer is empty from then on.
    std::ostringstream text;
    controller->write(text);
    LiveRun run;
    run.info.controllers = {text.str()};
    run.info.lesions = {controller->lesion().describe()};
    auto scene = std::make_unique<OrbilonWorld>(std::move(controller));
    // Taken while scene still has its concrete type. Moving the pointer into run.world leaves the
    // object where it is, so the agent's address stays good.
    run.agents = {&scene->agent()};
    run.world = std::move(scene);
    std::ostringstream sceneText;
    OrbilonWorld::scene().write(sceneText);
    run.info.scene = sceneText.str();
    run.info.task = "none";
    run.info.orbilonVersion = "test";
    return run;
}

LiveRun LiveRun::twoWalkers(std::uint32_t seed) {
    SceneFile scene(4.0, 3.0);
    scene.addAgent(1.0, 1.0, 0.3);
    scene.addDisc(0.2, 2.0, 2.0);
    scene.addAgent(3.0, 2.0, 2.0);
    scene.addCapsule(0.3, 0.1, 2.0, 0.5, 0.0);
    scene.addDisc(0.15, 3.2, 0.6);
    LiveRun run;
    std::vector<std::unique_ptr<Controller>> controllers;
    // One controller for each of the two addAgent calls above, with its own seed: 7 gives 7 and 8.
    // The info lists grow in step, so entry i describes controller i.
    for (std::uint32_t i = 0; i < 2; ++i) {
        controllers.push_back(std::make_unique<RandomWalkController>(Agent::inputCount, Agent::outputCount, seed + i));
        run.info.controllers.push_back(RunInfo::randomWalk(seed + i));
        run.info.lesions.push_back("");
    }
    run.world = std::make_unique<World>();
    run.agents = scene.build(*run.world, std::move(controllers));
    std::ostringstream text;
    scene.write(text);
    run.info.scene = text.str();
    run.info.seed = seed;
    run.info.orbilonVersion = "test";
    return run;
}

// Agents' discs come first, left then right, so two agents fill the first four rows. Then come
// DiscBody objects and after them CapsuleBody objects, each group in the world's order. Other
// bodies, unless they are an agent's disc, get no row.
std::vector<const Body*> LiveRun::rows() const {
    std::vector<const Body*> result;
    for (const Agent* a : agents) {
        result.push_back(&a->leftDisc());
        result.push_back(&a->rightDisc());
    }
    for (const auto& b : world->bodies())
        if (dynamic_cast<const DiscBody*>(b.get()) != nullptr) result.push_back(b.get());
    for (const auto& b : world->bodies())
        if (dynamic_cast<const CapsuleBody*>(b.get()) != nullptr) result.push_back(b.get());
    return result;
}

// Copies values into flat lists, so the snapshot does not change when the world steps on. Row r of
// the poses starts at index 3r.
RecordedStep LiveRun::now() const {
    RecordedStep s;
    s.step = world->stepCount();
    s.time = world->time();
    for (const Body* b : rows()) s.poses.insert(s.poses.end(), {b->position.x, b->position.y, b->angle});
    for (const Agent* a : agents) {
        s.inputs.insert(s.inputs.end(), a->inputs().begin(), a->inputs().end());
        s.sensed.insert(s.sensed.end(), a->sensed(), a->sensed() + Agent::inputCount);
        s.outputs.insert(s.outputs.end(), a->outputs(), a->outputs() + Agent::outputCount);
        // Four numbers per agent, so agent 1 starts at index 4.
        s.pushes.insert(s.pushes.end(),
                        {a->motorForce(0).x, a->motorForce(0).y, a->motorForce(1).x, a->motorForce(1).y});
        const Controller& c = a->decisionMaker();
        // Controllers may differ in neuron count, so splitting these lists by agent needs each
        // controller's count.
        s.neuronStates.insert(s.neuronStates.end(), c.neuronStates(), c.neuronStates() + c.neuronCount());
        s.neuronFiring.insert(s.neuronFiring.end(), c.neuronFiring(), c.neuronFiring() + c.neuronCount());
    }
    // Five numbers per contact; without contacts the list stays empty.
    for (const World::ContactView& v : world->contactViews())
        s.contacts.insert(s.contacts.end(), {v.point.x, v.point.y, v.normal.x, v.normal.y, v.force});
    return s;
}

}  // namespace orbilon
