// Round-trip comparisons: the Hausdorff distance of point lists, project reports and the kit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "interchange/RoundTrip.h"

namespace qv {
namespace {

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

TEST(Hausdorff, EmptyFarAndNonFiniteLists) {
    EXPECT_EQ(RoundTrip::hausdorff({}, {}), 0);
    EXPECT_TRUE(std::isinf(RoundTrip::hausdorff({V(0, 0)}, {})));
    EXPECT_TRUE(std::isinf(RoundTrip::hausdorff({}, {V(0, 0)})));
    // A far point of one list is measured to the nearest point of the other, however far that is.
    EXPECT_DOUBLE_EQ(RoundTrip::hausdorff({V(0, 0), V(1, 0)}, {V(0.5, 0), V(40, 30)}), std::hypot(39, 30));
    EXPECT_DOUBLE_EQ(RoundTrip::hausdorff({V(0, 0)}, {V(3.5, 4.5)}), std::hypot(3.5, 4.5));
    EXPECT_DOUBLE_EQ(RoundTrip::hausdorff({V(-0.2, -0.2), V(NAN, 1)}, {V(0.1, -0.2), V(INFINITY, 0)}), 0.3);
}

// The distance on lists where most points share one spot, as the samples of many tiny arcs do, and
// on spread lists with far stragglers, against the distance measured pair by pair.
TEST(Hausdorff, EqualsThePairwiseDistanceOnPiledAndSpreadPoints) {
    const auto pairwise = [](const std::vector<V>& p, const std::vector<V>& q) {
        const auto directed = [](const std::vector<V>& from, const std::vector<V>& to) {
            double worst = 0;
            for (const V& a : from) {
                double best = INFINITY;
                for (const V& b : to) best = std::min(best, std::hypot(a.x - b.x, a.y - b.y));
                worst = std::max(worst, best);
            }
            return worst;
        };
        return std::max(directed(p, q), directed(q, p));
    };
    std::vector<V> piled, spread, other;
    for (int i = 0; i < 1500; ++i) {
        piled.push_back(i % 3 ? V(5, 5) : V(5 + 1e-4 * (i % 7), 5 - 1e-4 * (i % 5)));
        spread.emplace_back(std::fmod(i * 7.31, 40.0), std::fmod(i * 3.17, 25.0));
        other.emplace_back(std::fmod(i * 5.77, 40.0) + 0.01, std::fmod(i * 2.93, 25.0) - 0.02);
    }
    spread.emplace_back(300, -200);
    piled.emplace_back(5.3, 4.9);
    for (const auto& [p, q] : std::vector<std::pair<std::vector<V>, std::vector<V>>>{
             {piled, spread}, {spread, other}, {piled, piled}, {other, piled}})
        EXPECT_DOUBLE_EQ(RoundTrip::hausdorff(p, q), pairwise(p, q));
}

// A project of two rectangles with one profile operation on the first.
Project withOperation(const std::string& depth, const std::string& name = "Profil") {
    Project project = Project::blank();
    project.addRect(V(0, 0), 10, 10);
    project.addRect(V(20, 0), 10, 10);
    xmlNode* part = ensure(ensure(project.root(), "parts"), "part");
    xmlNode* op = appendElement(ensure(part, "machineops"), "profile");
    put(op, "Name", name);
    setText(appendElement(appendElement(op, "primitive"), "prim"), "1");
    put(op, "TargetDepth", depth);
    put(op, "CutWidth", "1.5");
    project.setChanged(true);
    project.reload();
    return project;
}

TEST(CompareProjects, ParameterTextsAndNumbers) {
    EXPECT_EQ(RoundTrip::compareProjects(withOperation("-6"), withOperation("-6.0")).problems, 0);
    Project comma = withOperation("-6");
    put(comma.operations().front().node(), "CutWidth", "1,5");
    const RoundTripReport report = RoundTrip::compareProjects(withOperation("-6"), comma);
    EXPECT_EQ(report.problems, 1);
    EXPECT_TRUE(contains(report.text(), "UWAGA   „Profil”: parametry różne:\n        CutWidth: 1.5→1,5")) << report.text();
}

TEST(CompareProjects, OperationsPairedBySourcesAndKindWhenRenamed) {
    const RoundTripReport report = RoundTrip::compareProjects(withOperation("-6"), withOperation("-5", "Inna nazwa"));
    EXPECT_TRUE(contains(report.text(), "„Profil”: parametry różne:\n        TargetDepth: -6→-5")) << report.text();
    EXPECT_FALSE(contains(report.text(), "Brak operacji"));
}

TEST(CompareProjects, MissingIdsAreListedInIdOrderAndCut) {
    Project a = Project::blank();
    for (int i = 0; i < 15; ++i) a.addCircle(V(i * 10, 0), 2);
    Project b = Project::blank();
    b.addCircle(V(0, 0), 2);
    const RoundTripReport report = RoundTrip::compareProjects(a, b);
    EXPECT_EQ(report.lines.front(), "UWAGA   Obiekty: 15 → 1; brakuje: 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13; nowe: ");
}

TEST(CompareProjects, ShapesWithoutPointsAreNotCompared) {
    Project a = Project::blank();
    a.addCircle(V(0, 0), 2);
    Project b(a.data());
    setAttr(b.shapes().front().node(), "d", "x");
    b.setChanged(true);
    b.reload();
    const RoundTripReport report = RoundTrip::compareProjects(a, b);
    EXPECT_EQ(report.problems, 0) << report.text();
    EXPECT_TRUE(contains(report.text(), "OK      Geometria zgodna (odchyłka ≤ 0,001 mm)"));
}

TEST(RoundTripKit, RerunKeepsBackupsAndTheInstructions) {
    const test::TempFolder folder;
    const std::filesystem::path kit = folder / "a" / "b";
    const std::vector<std::string> names = RoundTrip::buildKit(kit, sampleTools());
    EXPECT_EQ(names, (std::vector<std::string>{"01-szkic.cb", "02-obrobka.cb", "02-op1-Quorvane.nc", "02-op2-Quorvane.nc",
                                               "02-op3-Quorvane.nc", "02-op4-Quorvane.nc", "02-op5-Quorvane.nc",
                                               "03-vorel.cb", "INSTRUKCJA-CamBam-Windows.txt"}));
    // The instructions' sample project is the keyboard plate the program ships.
    EXPECT_EQ(test::readAll(kit / "03-vorel.cb"), test::readAll(RoundTrip::sampleProject()));
    EXPECT_FALSE(std::filesystem::exists(kit / "01-szkic.cb.bak"));
    RoundTrip::buildKit(kit, sampleTools());
    EXPECT_TRUE(std::filesystem::exists(kit / "01-szkic.cb.bak"));
    EXPECT_TRUE(std::filesystem::exists(kit / "02-obrobka.cb.bak"));

    const std::string text = test::readAll(kit / "INSTRUKCJA-CamBam-Windows.txt");
    EXPECT_EQ(text, RoundTrip::instructions);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 26);
    EXPECT_FALSE(text.ends_with("\n"));
    EXPECT_FALSE(contains(text, "Quorvane.app"));
    EXPECT_TRUE(contains(text, "\n    quorvane --compare 02-obrobka.cb 02-obrobka-z-CamBam.cb\n"));

    if (std::system("xmllint --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "MISSING ORACLE: xmllint (libxml2-utils) is missing: the kit's .cb files were NOT checked";
    for (const char* name : {"01-szkic.cb", "02-obrobka.cb"})
        EXPECT_EQ(std::system(("xmllint --noout '" + (kit / name).string() + "'").c_str()), 0) << name;
}

TEST(RoundTripKit, SampleProjectCopyReplacesAFileButNeverAFolder) {
    const test::TempFolder folder;
    Project sample = Project::blank();
    sample.addCircle(V(1, 2), 3);
    sample.save(folder / "sample.cb");
    const std::filesystem::path kit = folder / "kit";
    std::filesystem::create_directories(kit);
    test::writeAll(kit / "03-vorel.cb", "old copy");
    const std::vector<std::string> names = RoundTrip::buildKit(kit, sampleTools(), folder / "sample.cb");
    ASSERT_EQ(names.size(), 9u);
    EXPECT_EQ(names[7], "03-vorel.cb");
    EXPECT_EQ(test::readAll(kit / "03-vorel.cb"), test::readAll(folder / "sample.cb"));

    // A folder of that name, with a file in it, is not deleted: the copy fails and the folder stays.
    const std::filesystem::path other = folder / "other";
    std::filesystem::create_directories(other / "03-vorel.cb");
    test::writeAll(other / "03-vorel.cb" / "keep.txt", "keep");
    EXPECT_EQ(test::thrownMessage([&] { RoundTrip::buildKit(other, sampleTools(), folder / "sample.cb"); }),
              "Nie można zapisać pliku: " + (other / "03-vorel.cb").string() + "\nPod tą nazwą jest folder.");
    EXPECT_EQ(test::readAll(other / "03-vorel.cb" / "keep.txt"), "keep");
    // Nothing else of the kit was written, and no temporary file is left.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(other), std::filesystem::directory_iterator()), 1);
}

// The kit is written whole or not at all; folders that cannot be made are named in Polish, with the reason.
TEST(RoundTripKit, AllFilesOrNoneAndFolderErrorsInPolish) {
    const test::TempFolder folder;
    test::writeAll(folder / "plik", "x");
    const std::vector<std::pair<std::filesystem::path, std::string>> refused = {
        {folder / "plik", "Pod tą nazwą jest już plik."},
        {folder / "plik" / "kit", "Część ścieżki nie jest folderem."},
    };
    for (const auto& [dir, reason] : refused) {
        EXPECT_EQ(test::thrownMessage([&, &dir = dir] { RoundTrip::buildKit(dir, sampleTools()); }),
                  "Nie można utworzyć folderu: " + dir.string() + "\n" + reason);
    }
    EXPECT_EQ(test::readAll(folder / "plik"), "x");
    // A place where no folder may be made (as root too): the reason is given, nothing is written.
    if (std::filesystem::is_directory("/sys/kernel")) {
        const std::string message = test::thrownMessage([&] { RoundTrip::buildKit("/sys/kernel/kit", sampleTools()); });
        EXPECT_TRUE(message == "Nie można utworzyć folderu: /sys/kernel/kit\nBrak uprawnień do zapisu w tym miejscu." ||
                    message == "Nie można utworzyć folderu: /sys/kernel/kit\nDysk lub folder jest tylko do odczytu.")
            << message;
        EXPECT_FALSE(std::filesystem::exists("/sys/kernel/kit"));
    }
    // A name written with a closing slash is the folder itself.
    EXPECT_EQ(RoundTrip::buildKit((folder / "ukośnik").string() + "/", sampleTools()).size(), 9u);
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "ukośnik" / "01-szkic.cb"));
    std::filesystem::remove_all(folder / "ukośnik");

    // A new folder appears with every file at once; nothing else is left beside it.
    const std::vector<std::string> names = RoundTrip::buildKit(folder / "nowy", sampleTools());
    EXPECT_EQ(names.size(), 9u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / "nowy"), std::filesystem::directory_iterator()), 9);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), std::filesystem::directory_iterator()), 2);
}

}  // namespace
}  // namespace qv
