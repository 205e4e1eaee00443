// The interchange modes run as a separate process: output, files written and exit statuses.
#include <gtest/gtest.h>

#include <string>

#include "../interchange/DXFTestSupport.h"
#include "TestSupport.h"
#include "interchange/RoundTrip.h"

namespace qv {
namespace {

using test::DXFLines;
using test::operator+;
using test::runQuorvane;

std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

TEST(InterchangeModes, ImportDxfPrintsTheReportAndSavesWhenAsked) {
    const test::TempFolder folder;
    const DXFLines square = test::dxfLine(0, 0, 10, 0, "Rysunek") + test::dxfLine(10, 0, 10, 10, "Rysunek") +
                            test::dxfLine(10, 10, 0, 10, "Rysunek") + test::dxfLine(0, 10, 0, 0, "Rysunek");
    const DXFLines circle = {"0", "LWPOLYLINE", "8", "Rysunek", "70", "1", "10", "20", "20", "0", "42", "1",
                             "10", "30", "20", "0", "42", "1"};
    test::writeAll(folder / "rys.dxf", test::dxfFile(square + circle + test::dxfLine(-5, 5, 35, 5, "Osie")));

    const auto saved = runQuorvane("--import-dxf " + quoted(folder / "rys.dxf") + " " + quoted(folder / "out.cb"));
    EXPECT_EQ(saved.status, 0) << saved.out;
    EXPECT_EQ(saved.out,
              "Zaimportowano obiektów: 3\nPołączono w kontury: 1\nZamknięte kontury: 2, otwarte: 1, warstwy: Osie, Rysunek\n"
              "Zapisano .cb\n");
    EXPECT_NE(test::readAll(folder / "out.cb").find("<CADFile"), std::string::npos);

    const auto unsaved = runQuorvane("--import-dxf " + quoted(folder / "rys.dxf"));
    EXPECT_EQ(unsaved.status, 0);
    EXPECT_EQ(unsaved.out.find("Zapisano"), std::string::npos);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), std::filesystem::directory_iterator()), 2);

    // Points are no contours: a drawing of points says it holds them, one beside lines too.
    const DXFLines points = {"0", "POINT", "10", "1", "20", "2", "0", "POINT", "10", "3", "20", "4", "0", "POINT", "10", "5", "20", "6"};
    test::writeAll(folder / "punkty.dxf", test::dxfFile(points));
    const auto onlyPoints = runQuorvane("--import-dxf " + quoted(folder / "punkty.dxf"));
    EXPECT_EQ(onlyPoints.status, 0);
    EXPECT_EQ(onlyPoints.out, "Zaimportowano obiektów: 3\nZamknięte kontury: 0, otwarte: 0, punkty: 3, warstwy: 0\n");
    test::writeAll(folder / "punkty.dxf", test::dxfFile(points + test::dxfLine(0, 0, 10, 0)));
    const auto withLine = runQuorvane("--import-dxf " + quoted(folder / "punkty.dxf"));
    EXPECT_EQ(withLine.out, "Zaimportowano obiektów: 4\nZamknięte kontury: 0, otwarte: 1, punkty: 3, warstwy: 0\n");
}

TEST(InterchangeModes, ImportDxfErrorsEndWithStatusOneAndSaveNothing) {
    const test::TempFolder folder;
    test::writeAll(folder / "bin.dxf", "AutoCAD Binary DXF\r\n");
    const auto binary = runQuorvane("--import-dxf " + quoted(folder / "bin.dxf") + " " + quoted(folder / "out.cb"));
    EXPECT_EQ(binary.status, 1);
    EXPECT_EQ(binary.out, "Binarny DXF nie jest obsługiwany — zapisz plik jako DXF ASCII.\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "out.cb"));
    EXPECT_EQ(runQuorvane("--import-dxf " + quoted(folder / "missing.dxf")).status, 1);
}

// A drawing from which nothing is imported is refused like one lost to damage: status 1, the message
// names what was left out, nothing is written.
TEST(InterchangeModes, ImportDxfRefusesADrawingThatGivesNothing) {
    const test::TempFolder folder;
    // An empty block, and a block of a line.
    const DXFLines emptyBlock = {"0", "BLOCK", "2", "E", "10", "0", "20", "0", "0", "ENDBLK"};
    const DXFLines lineBlock = DXFLines{"0", "BLOCK", "2", "L", "10", "0", "20", "0"} + test::dxfLine(0, 0, 5, 0) + DXFLines{"0", "ENDBLK"};
    const struct {
        DXFLines entities;
        const char* message;
        DXFLines blocks;
    } cases[] = {
        {{"0", "CIRCLE", "10", "0", "20", "0", "40", "5", "210", "1", "220", "0", "230", "0"},
         "W pliku DXF nie ma nic do zaimportowania.\nPominięto: CIRCLE poza płaszczyzną rysunku ×1\n", {}},
        {{"0", "CIRCLE", "10", "0", "20", "0", "40", "-5"}, "W pliku DXF nie ma nic do zaimportowania.\nPominięto: CIRCLE bez rozmiaru ×1\n", {}},
        {{}, "Plik nie zawiera geometrii (tylko nagłówek i tabele).\n", {}},
        {{"0", "INSERT", "2", "E", "10", "0", "20", "0", "70", "1000", "71", "1000"},
         "W pliku DXF nie ma nic do zaimportowania.\nPominięto: INSERT pustego bloku ×1\n", emptyBlock},
        {{}, "Plik nie zawiera geometrii (tylko nagłówek, tabele i bloki, których rysunek nie wstawia: 1).\n",
         emptyBlock + lineBlock},
        // A title frame in paper space alone.
        {{"0", "LWPOLYLINE", "67", "1", "8", "RAMKA", "70", "1", "10", "0", "20", "0", "10", "297", "20", "0", "10", "297",
          "20", "210", "10", "0", "20", "210"},
         "Obszar modelu jest pusty: rysunek ma obiekty tylko w obszarze papieru.\nPominięto obszar papieru: LWPOLYLINE ×1 "
         "(import czyta tylko obszar modelu)\n", {}},
        // A LINE without handles whose end Y traded places with the code 0 of the CIRCLE after it: the LINE
        // would run to Y 0.
        {{"0", "LINE", "8", "L", "10", "0", "20", "0", "11", "100", "21", "0", "8", "CIRCLE", "8", "L", "10", "50", "20",
          "50", "40", "10"},
         "Plik DXF jest uszkodzony i nie zostało z niego nic do zaimportowania: LINE z powtórzonym kodem 8 ×1, dane bez "
         "początku rekordu ×1.\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        test::writeAll(folder / "rys.dxf", test::dxfFile(c.entities, 4, c.blocks));
        const auto run = runQuorvane("--import-dxf " + quoted(folder / "rys.dxf") + " " + quoted(folder / "out.cb"));
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, c.message);
        EXPECT_FALSE(std::filesystem::exists(folder / "out.cb"));
    }
    // Header variables standing outside any section hold no object: the drawing holds none, the data is
    // counted.
    const auto headerOnly = runQuorvane("--import-dxf " + quoted(std::filesystem::path(QUORVANE_FIXTURES) /
                                                               "header-variables-outside-sections.dxf") +
                                       " " + quoted(folder / "out.cb"));
    EXPECT_EQ(headerOnly.status, 1);
    EXPECT_EQ(headerOnly.out, "Plik nie zawiera geometrii (tylko nagłówek i tabele).\nPominięto: dane bez początku rekordu ×1\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "out.cb"));
    test::writeAll(folder / "rys.dxf", "0\nSECTION\n2\nENTITIEF\n0\nLINE\n10\n0\n20\n0\n11\n10\n21\n0\n0\nENDSEC\n0\nEOF\n");
    const auto section = runQuorvane("--import-dxf " + quoted(folder / "rys.dxf") + " " + quoted(folder / "out.cb"));
    EXPECT_EQ(section.status, 1);
    EXPECT_EQ(section.out,
              "Plik DXF jest uszkodzony i nie zostało z niego nic do zaimportowania: SECTION ENTITIEF o nieznanej nazwie ×1.\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "out.cb"));
}

TEST(InterchangeModes, KitAndComparisons) {
    const test::TempFolder folder;
    const auto kit = runQuorvane("--roundtrip-kit " + quoted(folder / "kit"));
    EXPECT_EQ(kit.status, 0) << kit.out;
    EXPECT_EQ(kit.out,
              "01-szkic.cb\n02-obrobka.cb\n02-op1-Quorvane.nc\n02-op2-Quorvane.nc\n02-op3-Quorvane.nc\n02-op4-Quorvane.nc\n"
              "02-op5-Quorvane.nc\n03-vorel.cb\nINSTRUKCJA-CamBam-Windows.txt\n");

    const std::filesystem::path cb = folder / "kit" / "02-obrobka.cb";
    const auto same = runQuorvane("--compare " + quoted(cb) + " " + quoted(cb));
    EXPECT_EQ(same.status, 0) << same.out;
    EXPECT_NE(same.out.find("OK      „Wiercenie z odwiertami”: parametry zgodne\n"), std::string::npos);

    std::string edited = test::readAll(cb);
    const size_t depth = edited.find("<TargetDepth");
    ASSERT_NE(depth, std::string::npos);
    const size_t value = edited.find(">-6<", depth);
    ASSERT_NE(value, std::string::npos);
    edited.replace(value, 4, ">-5<");
    test::writeAll(folder / "B.cb", edited);
    const auto differing = runQuorvane("--compare " + quoted(cb) + " " + quoted(folder / "B.cb"));
    EXPECT_EQ(differing.status, 2);
    EXPECT_NE(differing.out.find("TargetDepth: -6→-5"), std::string::npos) << differing.out;

    // B may be ISO Latin-1: bytes above 127 that are not UTF-8.
    const std::filesystem::path nc = folder / "kit" / "02-op1-Quorvane.nc";
    test::writeAll(folder / "latin.nc", test::readAll(nc) + "(Kiesze\xf1 \xb3uk)\n");
    const auto latin = runQuorvane("--compare-nc " + quoted(nc) + " " + quoted(folder / "latin.nc"));
    EXPECT_EQ(latin.status, 0) << latin.out;
    EXPECT_NE(latin.out.find("Ścieżki na dnie pokrywają się"), std::string::npos) << latin.out;
    // A must be UTF-8.
    EXPECT_EQ(runQuorvane("--compare-nc " + quoted(folder / "latin.nc") + " " + quoted(nc)).status, 1);
    // A coordinate that does not read refuses the comparison instead of being skipped; so does a file that
    // is no G-code (a project's first line is longer than a controller reads), named.
    // (Within the program: nothing after its M30 is read.)
    std::string unreadable = test::readAll(nc);
    const size_t end = unreadable.rfind("M30");
    ASSERT_NE(end, std::string::npos);
    unreadable.insert(end, "G1 Xnan\n");
    test::writeAll(folder / "nan.nc", unreadable);
    const auto unread = runQuorvane("--compare-nc " + quoted(nc) + " " + quoted(folder / "nan.nc"));
    EXPECT_EQ(unread.status, 1) << unread.out;
    EXPECT_NE(unread.out.find("Nieprawidłowa liczba w wierszu "), std::string::npos) << unread.out;
    const auto project = runQuorvane("--compare-nc " + quoted(nc) + " " + quoted(folder / "kit" / "01-szkic.cb"));
    EXPECT_EQ(project.status, 1) << project.out;
    EXPECT_EQ(project.out, "Plik " + (folder / "kit" / "01-szkic.cb").string() +
                               ": Linia 1: wiersz dłuższy niż 252 bajty — sterownik nie wykona tego wiersza.\n");

    test::writeAll(folder / "rapids.nc", "G0 X5 Y5\nG0 Z-3\nM30\n");
    const auto rapids = runQuorvane("--compare-nc " + quoted(nc) + " " + quoted(folder / "rapids.nc"));
    EXPECT_EQ(rapids.status, 2);
    EXPECT_EQ(rapids.out, "UWAGA   Brak ruchów skrawania w jednym z plików\n");
    EXPECT_EQ(runQuorvane("--compare " + quoted(cb) + " " + quoted(nc)).status, 1);
}

// The comparison reads inches, incremental moves and words after a comment as a controller does, and
// ends with status 1 on a number it cannot read.
TEST(InterchangeModes, CompareNcReadsProgramsAsAControllerDoes) {
    const test::TempFolder folder;
    test::writeAll(folder / "a.nc", "G21 G90\nG0 X0 Y0 Z1\nG1 Z-1 F100\nG1 X20 Y0\nG1 X20 Y10\nG0 Z5\nM30\n");
    // 1 mm is 0.03937007874015748 in, 20 mm 0.7874015748031497 in and 10 mm 0.3937007874015748 in.
    test::writeAll(folder / "b.nc",
                   "G20 G91 (inches, incremental)\nG0 Z0.03937007874015748\nG1 Z-0.07874015748031496 F4\n"
                   "G1 X0.7874015748031497 (c) Y0\nG1 X0 (c) Y0.3937007874015748\nG90 G0 Z0.2\nM30\n");
    const auto same = runQuorvane("--compare-nc " + quoted(folder / "a.nc") + " " + quoted(folder / "b.nc"));
    EXPECT_EQ(same.status, 0) << same.out;
    EXPECT_NE(same.out.find("OK      Ścieżki na dnie pokrywają się (odchyłka 0 mm)\n"), std::string::npos) << same.out;

    test::writeAll(folder / "comma.nc", "G21 G90\nG0 X0 Y0 Z1\nG1 Z-1 F100\nG1 X20,0 Y0\nG1 X20 Y10\n");
    const auto comma = runQuorvane("--compare-nc " + quoted(folder / "a.nc") + " " + quoted(folder / "comma.nc"));
    EXPECT_EQ(comma.status, 1) << comma.out;
    EXPECT_EQ(comma.out, "Plik " + (folder / "comma.nc").string() + ": Nieprawidłowa liczba w wierszu 4.\n");

    // The program ends at M2, M30 or a closing percent sign; an arc turns in the plane selected.
    struct Case {
        const char* name;
        std::string program;
        int status;
        std::string line;  // a line of the report
        const char* reference;
    };
    test::writeAll(folder / "xy.nc", "G21 G90\nG0 X0 Y0 Z1\nG1 Z-1 F100\nG1 X20 Y0\nG2 X30 Y0 I5 J0\nG0 Z5\nM2\n");
    const std::string body = "G21 G90\nG0 X0 Y0 Z1\nG1 Z-1 F100\nG1 X20 Y0\nG1 X20 Y10\nG0 Z5\n";
    const std::string away = "G1 X50 Y50 Z-3\n";
    const std::vector<Case> cases = {
        {"m30.nc", body + "M30\n" + away, 0, "OK      Ścieżki na dnie pokrywają się (odchyłka 0 mm)\n", "a.nc"},
        {"m2.nc", body + "M2\n" + away + "M2\n", 0, "OK      Ścieżki na dnie pokrywają się (odchyłka 0 mm)\n", "a.nc"},
        {"percent.nc", "%\n" + body + "%\n" + away, 0, "OK      Ścieżki na dnie pokrywają się (odchyłka 0 mm)\n", "a.nc"},
        {"pause.nc", body + "M0\n" + away + "M2\n", 2, "UWAGA   Najniższe Z różne: -1 / -3 mm\n", "a.nc"},
        {"zx.nc", "G21 G90\nG0 X0 Y0 Z1\nG1 Z-1 F100\nG1 X20 Y0\nG18 G2 X30 Y0 I5 K0\nG0 Z5\nM2\n", 2,
         "UWAGA   Najniższe Z różne: -1 / -6 mm\n", "xy.nc"},
        {"yz.nc", "G21 G90\nG0 X0 Y0 Z1\nG1 Z-1 F100\nG1 X20 Y0\nG19 G3 X30 Y0 J5 K0\nG0 Z5\nM2\n", 2,
         "UWAGA   Ścieżki na dnie różnią się o ", "xy.nc"},
        {"uvw.nc", "G17.1\n" + body + "G2 X20 Y0 I0 J-5\n", 1,
         "Łuk w płaszczyźnie G17.1 w wierszu 8: porównanie czyta łuki tylko w płaszczyznach G17, G18 i G19.\n", "a.nc"},
    };
    for (const Case& c : cases) {
        test::writeAll(folder / c.name, c.program);
        const auto run = runQuorvane("--compare-nc " + quoted(folder / c.reference) + " " + quoted(folder / c.name));
        EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.out;
        EXPECT_NE(run.out.find(c.line), std::string::npos) << c.name << "\n" << run.out;
    }
}

// A program is compared or refused at once: a lowest level of more moves than the comparison keeps (named
// with its file and the cap), two programs without a cut, a subroutine; each ends with its message and
// status 1. Paths of any length a machine holds are compared.
TEST(InterchangeModes, CompareNcRefusesWhatItCannotCompare) {
    const test::TempFolder folder;
    test::writeAll(folder / "a.nc", "G21 G90\nG0 X0 Y0 Z1\nG1 Z-1 F100\nG1 X20 Y0\nG1 X20 Y10\nG0 Z5\nM30\n");
    struct Case {
        const char* name;
        std::string first, second;
        std::string message;
    };
    std::string many = "G21 G90\nG0 X0 Y0 Z1\nG1 Z-1 F100\n";
    for (size_t i = 0; i < RoundTrip::maxNCLevelPieces; ++i) many += i % 2 ? "X0\n" : "X1\n";
    const std::vector<Case> cases = {
        {"many.nc", many + "M2\n", "", "Plik " + (folder / "many.nc").string() + ": " + RoundTrip::tooLongNCMessage() + "\n"},
        {"rapids.nc", "G0 X5 Y5\nG0 Z-3\nM30\n", "M2\n", "Żaden z programów nie ma ruchów skrawania — nie ma czego porównać.\n"},
        {"sub.nc", "o100 if [#1 GT 2]\nG1 X5 F100\no100 endif\n", "a.nc",
         "Plik " + (folder / "sub.nc").string() +
             ": Linia 1: O100 if (podprogram lub sterowanie przebiegiem) — porównanie nie obsługuje tego słowa.\n"},
    };
    for (const Case& c : cases) {
        test::writeAll(folder / c.name, c.first);
        const std::filesystem::path other = c.second == "a.nc" ? folder / "a.nc" : folder / (std::string("b-") + c.name);
        if (c.second != "a.nc") test::writeAll(other, c.second);
        const auto run = runQuorvane("--compare-nc " + quoted(folder / c.name) + " " + quoted(other));
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_EQ(run.out, c.message) << c.name;
    }
    // A line and a circle of hundreds of metres are compared, not refused.
    test::writeAll(folder / "line.nc", "G0 X0 Y0\nG1 X999000 Z-1 F100\nM2\n");
    test::writeAll(folder / "circle.nc", "G0 X150000 Y0\nG2 I-150000 Z-1 F100\nM2\n");
    for (const char* name : {"line.nc", "circle.nc"})
        EXPECT_EQ(runQuorvane("--compare-nc " + quoted(folder / name) + " " + quoted(folder / name)).status, 0) << name;
}

}  // namespace
}  // namespace qv
