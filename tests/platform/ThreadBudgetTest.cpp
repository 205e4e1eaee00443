// The one thread budget: leases keep to the run's limit and take threads beyond their callers only from
// idle cores, heavy runs going on at once keep to it with their single-thread results, and a run given one
// thread works on one.
#include "platform/ThreadBudget.h"

#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <latch>
#include <map>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "camsetup/VCarve.h"
#include "generators/Generators.h"
#include "geometry/Geometry.h"
#include "nc/StockSimulation.h"
#include "platform/Cores.h"
#include "platform/RunControl.h"
#include "threed/Machining3D.h"
#include "threed/MeshPlacement.h"
#include "threed/STLFile.h"
#include "threed/ThreeDTestSupport.h"

namespace qv {
namespace {

TEST(ThreadBudget, LeaseKeepsToTheRunLimitTheWantedCountAndTheCores) {
    const unsigned cores = usableCores();
    struct Case {
        unsigned limit;  // RunControl::threads; 0: every usable core
        size_t wanted;
        unsigned count;
    };
    const Case cases[] = {
        {1, 100000, 1},   {0, 1, 1},        {0, 0, 1}, {3, 100000, std::min(3u, cores)}, {0, 2, std::min(2u, cores)},
        {0, 100000, cores}, {cores + 5, 100000, cores}, {2, 1, 1},
    };
    for (const Case& c : cases) {
        const ThreadLease leased = lease(RunControl::limitedTo(c.limit), c.wanted);
        EXPECT_EQ(leased.count(), c.count) << "limit " << c.limit << ", wanted " << c.wanted;
        EXPECT_EQ(ThreadBudget::leased(), c.count);
    }
    EXPECT_EQ(ThreadBudget::leased(), 0u);
}

// Threads beyond a caller come only from idle cores; the caller itself always counts, so a lease that
// finds every core leased runs on its caller alone.
TEST(ThreadBudget, LeasesShareTheCoresAndEachKeepsItsCallingThread) {
    const unsigned cores = usableCores();
    ThreadBudget::takePeak();
    {
        const ThreadLease first = lease(RunControl(), 2 * cores);
        EXPECT_EQ(first.count(), cores);
        // Other threads' leases while every core is leased.
        std::latch leased(2), done(1);
        std::vector<unsigned> counts(2);
        std::vector<std::thread> others;
        for (unsigned k = 0; k < 2; ++k)
            others.emplace_back([&, k] {
                const ThreadLease more = lease(RunControl(), 8);
                counts[k] = more.count();
                leased.count_down();
                done.wait();
            });
        leased.wait();
        EXPECT_EQ(counts, (std::vector<unsigned>{1, 1}));
        EXPECT_EQ(ThreadBudget::leased(), cores + 2);
        done.count_down();
        for (std::thread& t : others) t.join();
    }
    EXPECT_EQ(ThreadBudget::leased(), 0u);
    EXPECT_EQ(ThreadBudget::takePeak(), cores + 2);
    EXPECT_EQ(ThreadBudget::takePeak(), 0u);  // a new peak starts from what is leased now

    // A one-thread run leaves the other cores to the next lease.
    std::latch leased(1), done(1);
    std::thread single([&] {
        const ThreadLease one = lease(RunControl::limitedTo(1), 100);
        leased.count_down();
        done.wait();
    });
    leased.wait();
    {
        const ThreadLease rest = lease(RunControl(), 100);
        EXPECT_EQ(rest.count(), std::max(cores - 1, 1u));
    }
    done.count_down();
    single.join();
    EXPECT_EQ(ThreadBudget::takePeak(), std::max(cores, 2u));
}

// A section run inside another on the same thread does not count that thread twice.
TEST(ThreadBudget, ANestedLeaseCountsItsThreadOnce) {
    const unsigned cores = usableCores();
    const ThreadLease outer = lease(RunControl::limitedTo(1), 100);
    {
        const ThreadLease inner = lease(RunControl::limitedTo(1), 100);
        EXPECT_EQ(inner.count(), 1u);
        EXPECT_EQ(ThreadBudget::leased(), 1u);
        const ThreadLease wide = lease(RunControl(), 100);
        EXPECT_EQ(wide.count(), cores);
        EXPECT_EQ(ThreadBudget::leased(), cores);
    }
    EXPECT_EQ(ThreadBudget::leased(), 1u);
}

// As many threads as cores take and drop leases of every size as fast as they can: each lease keeps to
// its limits, and every lease is returned.
TEST(ThreadBudget, LeasesFromEveryThreadAtOnceKeepToTheirLimits) {
    const unsigned cores = usableCores();
    ThreadBudget::takePeak();
    std::latch start(cores);
    std::vector<std::thread> threads;
    std::vector<int> faults(cores, 0);
    for (unsigned t = 0; t < cores; ++t)
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (unsigned i = 0; i < 20000; ++i) {
                const unsigned limit = (i + t) % 4, wanted = (i * 7 + t) % (2 * cores + 2);
                const ThreadLease leased = lease(RunControl::limitedTo(limit), wanted);
                const unsigned most = std::max(1u, std::min(wanted, limit == 0 ? cores : limit));
                if (leased.count() < 1 || leased.count() > most) ++faults[t];
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(std::count(faults.begin(), faults.end(), 0), static_cast<long>(cores));
    // Every thread's caller counts, and threads beyond callers never exceed the cores.
    EXPECT_LE(ThreadBudget::takePeak(), 2 * cores - 1);
    EXPECT_EQ(ThreadBudget::leased(), 0u);
}

// ---- Heavy runs of the parallel sections -------------------------------------------------------------

// A closed wavy contour around the origin: radius r + a sin(k t), n vertices, counter-clockwise.
std::vector<V> wavy(double r, double a, int k, int n) {
    std::vector<V> ring;
    for (int i = 0; i < n; ++i) {
        const double t = 2 * std::numbers::pi * i / n, rr = r + a * std::sin(k * t);
        ring.emplace_back(rr * std::cos(t), rr * std::sin(t));
    }
    return ring;
}

// 30 × 20 mm of waves 2 mm deep in 0.1 mm cells, with a groove the 3 mm finisher cannot reach.
Relief groovedWaves() {
    return test::grid(300, 200, 0.1, [](double x, double y) {
        return std::abs(x - 12) < 0.6 ? -3.5 : -2 + std::sin(x / 3) * std::cos(y / 4);
    });
}

template <class T>
void append(std::string& out, const T& value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void appendPoints(std::string& out, const std::vector<V>& points) {
    append(out, points.size());
    for (const V& p : points) append(out, p.x), append(out, p.y), append(out, p.z);
}

std::string textsOf(const std::vector<NCProgram>& programs) {
    std::string out;
    for (const NCProgram& program : programs) out += program.text;
    return out;
}

CAMRunContext contextOf(const RunControl& run) {
    CAMRunContext context;
    context.control = run;
    return context;
}

// A pocket of about forty passes.
std::string pocketRun(const RunControl& run) {
    std::string out;
    for (const GeometryRing& ring : Geometry::pocket({wavy(20, 1, 7, 800)}, 0.5, 0.5, run)) {
        append(out, ring.level);
        append(out, ring.parent);
        appendPoints(out, ring.points);
    }
    return out;
}

// Roughing and finishing of a wavy relief with a groove, rows along X, then along Y.
std::string machining3DRun(const RunControl& run) {
    Machining3DSettings s;
    s.finishDiameter = 6;
    s.finishStepOver = 0.1;
    s.direction = "XY";
    return textsOf(Machining3D::generate(groovedWaves(), s, "fale", {}, run));
}

// Rest machining of the groove after the finishing pass alone.
std::string restRun(const RunControl& run) {
    Machining3DSettings s;
    s.roughing = false;
    s.rest = true;
    s.restStepOver = 0.2;
    return textsOf(Machining3D::generate(groovedWaves(), s, "rowek", {}, run));
}

// A ball finishing raster of 0.1 mm moves cut into 200,000 cells, and the stock's mesh.
std::string stockRun(const RunControl& run) {
    NCProgram program;
    program.toolDiameter = 6;
    program.toolProfile = "BallNose";
    program.moves.push_back(Move{V(0, 0, 5), true, std::nullopt, std::nullopt});
    for (int row = 0; row < 60; ++row)
        for (int s = 0; s <= 500; ++s) {
            const double x = (row % 2 == 0 ? s : 500 - s) * 0.1, y = row * 0.5;
            program.moves.push_back(Move{V(x, y, -4 + std::sin(x / 7) + std::cos(y / 5)), false, std::nullopt, std::nullopt});
        }
    const StockHeightmap map =
        StockSimulation::run({program}, 10, 0, 90, contextOf(run), 200000, StockSimulation::Rect{0, 0, 50, 30});
    std::string out(reinterpret_cast<const char*>(map.h.data()), map.h.size() * sizeof(float));
    const StockMesh mesh = map.geometry(run);
    out.append(reinterpret_cast<const char*>(mesh.positions.data()), mesh.positions.size() * sizeof(double));
    return out;
}

// A wavy logo 24 mm across carved with a 90° bit 2 mm deep.
std::string vCarveRun(const RunControl& run) {
    VCarveSettings s;
    s.tool = 0;
    s.angle = 90;
    s.diameter = 20;
    s.maxDepth = 2;
    return VCarve::generate({wavy(12, 1, 7, 800)}, {"1"}, s, "logo", contextOf(run)).text;
}

// A binary STL of 120,000 triangles read and placed.
std::string meshRun(const RunControl& run) {
    std::vector<Tri3> triangles;
    for (int i = 0; i < 120000; ++i) {
        const double x = i % 400, y = i / 400;
        triangles.push_back({V(x, y, std::sin(x)), V(x + 1, y, 0), V(x, y + 1, std::cos(y))});
    }
    MeshPlacement placement;
    placement.up = "Y";
    placement.tiltX = 10;
    const std::vector<Tri3> placed = placement.apply(STLFile::parse(STLFile::binary(triangles), run), run);
    std::string out;
    for (const Tri3& t : placed) appendPoints(out, {t.a, t.b, t.c});
    return out;
}

std::string honeycombRun(const RunControl& run) {
    std::string out;
    for (const GeneratedShape& shape : Generators::honeycomb(400, 250, 7, 2, 5, false, run)) appendPoints(out, shape.points);
    return out;
}

struct HeavyRun {
    const char* name;
    std::string (*run)(const RunControl&);
};

// The four runs that go on at once, then the lighter parallel sections.
const HeavyRun heavyRuns[] = {{"pocket", pocketRun},   {"3D machining", machining3DRun}, {"stock", stockRun},
                              {"V-carve", vCarveRun}, {"rest machining", restRun},    {"STL mesh", meshRun},
                              {"honeycomb", honeycombRun}};
constexpr size_t concurrentRuns = 4;

// Each run's result on one thread, kept once computed.
std::map<size_t, std::string>& aloneResults() {
    static std::map<size_t, std::string> results;
    return results;
}

const std::string& alone(size_t index) {
    auto it = aloneResults().find(index);
    if (it == aloneResults().end()) it = aloneResults().emplace(index, heavyRuns[index].run(RunControl::limitedTo(1))).first;
    return it->second;
}

double cpuSeconds(clockid_t clock) {
    timespec now{};
    ::clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Waits (a few seconds at most) until the process's threads other than this one stop using the CPU: the
// runtime's idle workers spin a while after a parallel section before they sleep, and on a loaded machine
// that spinning can reach into the next measured run.
void waitForQuietThreads() {
    for (int round = 0; round < 200; ++round) {
        const double before = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const double after = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        if (after - before < 0.001) return;
    }
}

// Given one thread, every section of a run leases one and no other thread does any work: the CPU time
// of the whole process grows only by the calling thread's. Given every core, the same run leases more
// than one thread (its input is large enough to be shared) and gives the same result.
TEST(ThreadBudget, ARunGivenOneThreadWorksOnTheCallingThreadOnly) {
    for (size_t index = 0; index < std::size(heavyRuns); ++index) {
        const HeavyRun& heavy = heavyRuns[index];
        ThreadBudget::takePeak();
        waitForQuietThreads();
        const double process = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID), own = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const std::string result = heavy.run(RunControl::limitedTo(1));
        const double ownUsed = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - own;
        const double elsewhere = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process - ownUsed;
        EXPECT_EQ(ThreadBudget::takePeak(), 1u) << heavy.name;
#if defined(__SANITIZE_THREAD__)
        // ThreadSanitizer's own background thread adds a few percent of the instrumented run's time.
        constexpr double share = 0.06;
#else
        constexpr double share = 0.02;
#endif
        EXPECT_LT(elsewhere, 0.01 + share * ownUsed) << heavy.name << ": " << ownUsed << " s on the calling thread";
        EXPECT_FALSE(result.empty()) << heavy.name;
        aloneResults()[index] = result;

        EXPECT_TRUE(heavy.run(RunControl()) == result) << heavy.name;
        if (usableCores() > 1) {
            EXPECT_GT(ThreadBudget::takePeak(), 1u) << heavy.name;
        }
    }
    EXPECT_EQ(ThreadBudget::leased(), 0u);
}

// Four heavy runs started together, each free to use every core, start threads besides their own only
// from idle cores: together they lease at most the usable cores plus the runs' own threads that came
// while every core was leased (three at most). Each gives its single-thread result.
TEST(ThreadBudget, FourHeavyRunsAtOnceTakeThreadsOnlyFromIdleCores) {
    for (size_t index = 0; index < concurrentRuns; ++index) alone(index);
    ThreadBudget::takePeak();
    std::latch start(concurrentRuns);
    std::vector<std::string> results(concurrentRuns);
    std::vector<std::thread> threads;
    for (size_t index = 0; index < concurrentRuns; ++index)
        threads.emplace_back([&, index] {
            start.arrive_and_wait();
            results[index] = heavyRuns[index].run(RunControl());
        });
    for (std::thread& t : threads) t.join();
    const unsigned peak = ThreadBudget::takePeak();
    EXPECT_LE(peak, usableCores() + concurrentRuns - 1);
    EXPECT_GE(peak, std::min<unsigned>(usableCores(), 2));
    EXPECT_EQ(ThreadBudget::leased(), 0u);
    for (size_t index = 0; index < concurrentRuns; ++index)
        EXPECT_TRUE(results[index] == alone(index)) << heavyRuns[index].name;
}

}  // namespace
}  // namespace qv
