// A blank project whose cutters share tool number 42, for the tests of the clash question: profiles, drilling
// cycles, V-carve jobs and grid models with their 3D machining, each of its own shape.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "app/Machining3DController.h"
#include "app/Machining3DTestSupport.h"
#include "app/SessionTestSupport.h"
#include "cam/CreateOperation.h"
#include "camsetup/VCarveJobs.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "platform/WorkerPool.h"
#include "threed/Models3D.h"
#include "threed/ReliefCache.h"
#include "tools/ToolLibrary.h"
#include "tools/selftest/SampleTools.h"

namespace qv::test {

// Cutters under T42 (a number the library lacks) in a blank project, each one program: a profile of a
// rectangle of its own, a V-carve job of a triangle, the passes of a grid model of its own.
struct CutterProject : SessionFixture {
    ReliefCache adding;
    ReliefCache reliefs;
    ToolLibrary library{folder / "narzedzia.json"};
    WorkerPool pool{1};
    double at = 0;  // where the next rectangle, triangle or model goes

    CutterProject() { openBlank(); }
    // A drilling cycle of a circle.
    void drill(const std::string& name, const std::string& cutter, double diameter) {
        ASSERT_TRUE(session.mutate(name, [&](Project& project) {
            const std::string circle = project.addCircle(V(at + 10, 10), 8);
            put(createOperation(project, "drill", {circle}, {.toolProfile = cutter, .diameter = diameter, .tool = 42}, false,
                                sampleTools(), "CannedCycle")
                    .node(),
                "Name", name);
        }));
        at += 30;
    }
    void profile(const std::string& name, const std::string& cutter, double diameter, std::optional<double> angle = {}) {
        ASSERT_TRUE(session.mutate(name, [&](Project& project) {
            const std::string rect = project.addRect(V(at, 0), 20, 15);
            const Operation made = createOperation(project, "profile", {rect},
                                                   {.toolProfile = cutter, .diameter = diameter, .tool = 42}, false,
                                                   sampleTools());
            put(made.node(), "Name", name);
            if (angle) made.setVAngle(*angle);
        }));
        at += 30;
    }
    void job(const std::string& name, double diameter, double angle) {
        ASSERT_TRUE(session.mutate(name, [&](Project& project) {
            VCarveJob made;
            made.name = name;
            made.ids = {project.addPolyline({V(at, 0), V(at + 6, 12), V(at + 12, 0)}, true)};
            made.settings.tool = 42;
            made.settings.diameter = diameter;
            made.settings.angle = angle;
            saveVCarveJob(project, made);
        }));
        at += 30;
    }
    // A model whose roughing and finishing cut with the settings' cutters.
    std::int64_t model(const std::string& name, const Machining3DSettings& settings) {
        auto [bytes, params] = gridModel(20, 20, [](int ix, int iy) { return -0.5f * static_cast<float>((ix + iy) % 8); });
        params["x"] = std::to_string(static_cast<int>(at));
        std::int64_t id = 0;
        EXPECT_TRUE(session.mutate(name, [&](Project& project) {
            id = addModel3D(project, adding, "grid", name, bytes, params);
            setMachining3D(project, settings, id);
        }));
        at += 30;
        return id;
    }
    void settle() {
        if (!settleWorkers(pool, platform.mainThread, &reliefs)) FAIL() << "the workers never settled";
    }
};

// The 3D window's programs for the model from 5 mm stock, as the window computes them.
template <class Fixture>
void generateFrom5mmStock(Fixture& f, Machining3DController& controller, std::int64_t model) {
    controller.reloadModels(model);
    f.settle();
    controller.form.thickness = "5";
    controller.generate();
    f.settle();
}

// Passes of a model: roughing with T42 (its diameter, flat end) and the library's ball T8 finishing, or
// finishing with T42 (its diameter and end) after the library's T2 roughing.
inline Machining3DSettings roughingWith42(double diameter) {
    Machining3DSettings settings;
    settings.roughTool = 42;
    settings.roughDiameter = diameter;
    settings.roughStepOver = 1;
    return settings;
}
inline Machining3DSettings finishingWith42(double diameter, bool ball) {
    Machining3DSettings settings;
    settings.finishTool = 42;
    settings.finishDiameter = diameter;
    settings.finishBall = ball;
    settings.finishStepOver = 0.5;
    return settings;
}

}  // namespace qv::test
