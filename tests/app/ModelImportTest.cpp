// The STL and picture relief imports: the forms' texts and parameters, the commands with their panels,
// refusals and undo steps, and an STL file opened as a document.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>

#include "SessionTestSupport.h"
#include "app/ModelImport.h"
#include "document/Xml.h"
#include "platform/PictureFiles.h"
#include "platform/CAMError.h"
#include "threed/Models3D.h"
#include "threed/STLFile.h"
#include "threed/DamagedSolids.h"
#include "threed/ThreeDTestSupport.h"

namespace qv::test {

namespace {

// A 30 × 30 × 10 mm box lying on its bottom: 12 triangles.
const std::string kBoxSTL = STLFile::binary(box(V(0, 0, 0), V(30, 30, 10)));
constexpr const char* kBottomFace = "Płaska ściana 1: 900 mm², 0° od spodu";

std::string fixture(const char* name) { return std::string(QUORVANE_FIXTURES) + "/" + name; }

struct ImportFixture : SessionFixture {
    ImportFixture() {
        openBlank();
        session.showModel3D = [this](std::int64_t id) { shownModels.push_back(id); };
    }
    std::filesystem::path write(const std::string& name, const std::string& bytes) {
        writeAll(folder / name, bytes);
        return folder / name;
    }
    void answer(ModelDialogAnswer fields) { platform.dialogs.answers.push_back(std::move(fields)); }
    std::vector<std::int64_t> shownModels;
};

}  // namespace

TEST(ModelImport, STLFormDescribesTheMeshAndItsFlatFaces) {
    TempFolder folder;
    writeAll(folder / "kostka.stl", kBoxSTL);
    const STLImportForm form(readSTLSource(folder / "kostka.stl"));
    EXPECT_EQ(form.title(), "Import STL: kostka.stl");
    EXPECT_EQ(form.informative().rfind("12 trójkątów. Wymiary w pliku: 30 × 30 × 10.\n", 0), 0u) << form.informative();
    ASSERT_EQ(form.face.options.size(), 6u);  // the axis item and the five largest faces
    EXPECT_EQ(form.face.options[0], "Według osi powyżej");
    EXPECT_EQ(form.face.options[1], kBottomFace);
    EXPECT_EQ(form.face.options[2], "Płaska ściana 2: 900 mm², 180° od spodu");
    EXPECT_EQ(form.face.options[3], "Płaska ściana 3: 300 mm², 90° od spodu");
    EXPECT_EQ(form.units.chosen(), "mm (bez skalowania)");
    EXPECT_EQ(form.up.chosen(), "Z do góry (typowo)");
    EXPECT_EQ((std::vector<std::string>{form.tiltX, form.tiltY, form.scale, form.x, form.y, form.top, form.cell}),
              (std::vector<std::string>{"0", "0", "100", "0", "0", "0", "0"}));
    // A mesh without a flat face offers only the up axis.
    STLSource faceless;
    faceless.file = "ostrze.stl";
    EXPECT_EQ(STLImportForm(faceless).face.options, (std::vector<std::string>{"Według osi powyżej"}));
}

// Triangles the reader leaves out (a coordinate that is not a finite number, a facet with two vertices)
// are counted in the form's text, binary and ASCII alike.
// A file with triangles that do not read is refused before its form, naming how many, where the first
// stands and why: its model would have a hole where they are.
TEST(ModelImport, STLWithTrianglesLeftOutIsRefusedBeforeItsForm) {
    TempFolder folder;
    std::vector<Tri3> mesh = box(V(0, 0, 0), V(30, 30, 10));
    mesh.push_back({V(NAN, 0, 0), V(1, 0, 0), V(0, 1, 0)});
    mesh.push_back({V(0, 0, 0), V(1, 0, INFINITY), V(0, 1, 0)});
    writeAll(folder / "binarny.stl", STLFile::binary(mesh));
    const auto facet = [](const std::string& vertices) {
        return "facet normal 0 0 1\nouter loop\n" + vertices + "endloop\nendfacet\n";
    };
    writeAll(folder / "tekst.stl", "solid t\n" + facet("vertex 0 0 0\nvertex 30 0 0\nvertex 0 30 0\n") +
                                       facet("vertex nan 0 0\nvertex 1 0 0\nvertex 0 1 0\n") +
                                       facet("vertex 0 0 0\nvertex 1 0 0\n") + "endsolid t\n");
    EXPECT_EQ(thrownMessage([&] { readSTLSource(folder / "binarny.stl"); }),
              binaryRefusal(2, 13, "współrzędna, która nie jest liczbą skończoną"));
    EXPECT_EQ(thrownMessage([&] { readSTLSource(folder / "tekst.stl"); }),
              textRefusal(2, 11, "współrzędna, która nie jest liczbą skończoną"));
    // A clean mesh reads whole.
    writeAll(folder / "kostka.stl", kBoxSTL);
    EXPECT_EQ(readSTLSource(folder / "kostka.stl").triangles, 12u);
}

TEST(ModelImport, STLFormParametersFromItsFields) {
    STLSource source;
    source.file = "kostka.stl";
    source.faces = {{V(0, 0, -1), 900}, {V(0.6, 0, 0.8), 10}};
    struct Case {
        const char* name;
        std::function<void(STLImportForm&)> edit;
        std::map<std::string, std::string> expected;  // the keys to compare; empty when refused
        const char* refusal;
    };
    const std::vector<Case> cases = {
        {"defaults", [](STLImportForm&) {},
         {{"scale", "1"}, {"up", "Z"}, {"x", "0"}, {"y", "0"}, {"top", "0"}, {"cell", "0"}, {"tiltX", "0"}, {"tiltY", "0"}},
         nullptr},
        {"inches at 50 %", [](STLImportForm& f) { f.units.index = 2; f.scale = "50"; }, {{"scale", "12.7"}}, nullptr},
        {"centimetres, Y up", [](STLImportForm& f) { f.units.index = 1; f.up.index = 1; }, {{"scale", "10"}, {"up", "Y"}}, nullptr},
        {"upside down", [](STLImportForm& f) { f.up.index = 3; }, {{"up", "-Z"}}, nullptr},
        {"top below zero", [](STLImportForm& f) { f.top = "-2,5"; f.x = "12,5"; f.tiltY = "-15"; },
         {{"top", "-2.5"}, {"x", "12.5"}, {"tiltY", "-15"}}, nullptr},
        {"face on the table", [](STLImportForm& f) { f.face.index = 1; }, {{"down", "0,0,-1"}}, nullptr},
        {"tilted face", [](STLImportForm& f) { f.face.index = 2; }, {{"down", "0.6,0,0.8"}}, nullptr},
        {"scale 0 passes the form", [](STLImportForm& f) { f.scale = "0"; }, {{"scale", "0"}}, nullptr},
        {"top above zero", [](STLImportForm& f) { f.top = "0,5"; }, {}, "Wierzch modelu musi być na Z 0 albo niżej."},
        {"scale before top", [](STLImportForm& f) { f.scale = "sto"; f.top = "1"; }, {}, "Nieprawidłowa liczba: sto"},
        {"corner", [](STLImportForm& f) { f.y = "abc"; f.cell = "x"; }, {}, "Nieprawidłowa liczba: abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        STLImportForm form(source);
        c.edit(form);
        if (c.refusal) {
            EXPECT_EQ(thrownMessage([&] { form.check(); }), c.refusal);
            continue;
        }
        const std::map<std::string, std::string> params = form.params();
        for (const auto& [key, value] : c.expected) EXPECT_EQ(params.at(key), value) << key;
        EXPECT_EQ(params.count("down"), form.face.index >= 1 ? 1u : 0u);
        EXPECT_EQ(params.size(), form.face.index >= 1 ? 9u : 8u);
    }
}

TEST(ModelImport, STLImportIsOneUndoStep) {
    ImportFixture f;
    const std::filesystem::path file = f.write("Pokrywa.stl", kBoxSTL);
    const std::string before = f.session.project()->data();
    // Cancelled panel, then a cancelled form: nothing changes.
    EXPECT_FALSE(importSTLFile(f.session));
    f.platform.panels.openAnswers.push_back(file);
    f.platform.dialogs.answers.push_back(std::nullopt);
    EXPECT_FALSE(importSTLFile(f.session));
    EXPECT_EQ(f.session.project()->data(), before);
    EXPECT_FALSE(f.session.history().canUndo());
    ASSERT_EQ(f.platform.panels.openShown.size(), 2u);
    EXPECT_EQ(f.platform.panels.openShown[0].extensions, (std::vector<std::string>{"stl"}));
    EXPECT_EQ(f.platform.panels.openShown[0].message,
              "Wybierz model STL (binarny lub tekstowy). Model 3D zostanie dodany do projektu.");

    // A refused top stands in the form until corrected.
    f.platform.panels.openAnswers.push_back(file);
    f.answer({{"top", "0,5"}});
    f.answer({{"top", "-2,5"}, {"face", kBottomFace}});
    const std::optional<std::int64_t> id = importSTLFile(f.session);
    ASSERT_EQ(id, 1);
    EXPECT_EQ(f.platform.dialogs.refusals, (std::vector<std::string>{"Wierzch modelu musi być na Z 0 albo niżej."}));
    EXPECT_EQ(f.shownModels, (std::vector<std::int64_t>{1}));
    const std::vector<ReliefModel> models = models3D(*f.session.project());
    ASSERT_EQ(models.size(), 1u);
    EXPECT_EQ(models[0].kind, "stl");
    EXPECT_EQ(models[0].name, "Pokrywa");
    EXPECT_EQ(*models[0].data, kBoxSTL);
    EXPECT_EQ(models[0].params.at("top"), "-2.5");
    EXPECT_EQ(models[0].params.at("down"), "0,0,-1");
    EXPECT_EQ(f.session.history().undoGroups(), 1u);
    EXPECT_EQ(f.session.history().undoName(), "Import STL");
    f.session.undo();
    EXPECT_EQ(f.session.project()->data(), before);
}

TEST(ModelImport, STLRefusalsChangeNothing) {
    ImportFixture f;
    const std::string before = f.session.project()->data();
    // An extra scale of 0 passes the form; the edit refuses it.
    f.answer({{"scale", "0"}});
    EXPECT_FALSE(importSTL(f.session, f.write("kostka.stl", kBoxSTL)));
    // Not a mesh: the parser's message and no form.
    EXPECT_FALSE(importSTL(f.session, f.write("notatka.stl", "zwykły tekst\n")));
    // Cut off: a text file before its "endsolid", a binary file a record short.
    const std::string text = "solid k\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\n";
    EXPECT_FALSE(importSTL(f.session, f.write("urwany.stl", text)));
    EXPECT_FALSE(importSTL(f.session, f.write("krotszy.stl", kBoxSTL.substr(0, kBoxSTL.size() - 50))));
    EXPECT_FALSE(importSTL(f.session, f.folder / "brak.stl"));
    ASSERT_EQ(f.alertTexts().size(), 5u);
    EXPECT_EQ(f.alertTexts()[0], "Nieprawidłowa liczba scale: 0 (dozwolone: więcej niż 0 i mniej niż 10000).");
    EXPECT_EQ(f.alertTexts()[1], "To nie jest poprawny plik STL (binarny ani tekstowy).");
    EXPECT_EQ(f.alertTexts()[2], "Plik STL kończy się przedwcześnie: brak „endsolid” na końcu.");
    EXPECT_EQ(f.alertTexts()[3],
              "Plik STL kończy się przedwcześnie: liczba trójkątów w nagłówku: 12 (684 B), rozmiar pliku: 634 B.");
    EXPECT_EQ(f.platform.dialogs.shown.size(), 1u);
    EXPECT_EQ(f.session.project()->data(), before);
    EXPECT_FALSE(f.session.history().canUndo());
    EXPECT_TRUE(f.shownModels.empty());
}

TEST(ModelImport, OpeningAnSTLFileImportsItIntoABlankProject) {
    ImportFixture f;
    ASSERT_TRUE(f.session.mutate("A", [](Project& p) { p.addCircle(V(0, 0), 1); }));
    const std::string before = f.session.project()->data();
    // Damaged or too large: refused before the open document is replaced.
    EXPECT_THROW(f.session.load(f.write("zepsuty.stl", std::string(84, '\0'))), CAMError);
    EXPECT_EQ(f.session.project()->data(), before);
    EXPECT_TRUE(f.session.history().canUndo());

    f.session.load(f.write("Pokrywa.STL", kBoxSTL));
    EXPECT_EQ(attr(f.session.project()->root(), "Name"), "Pokrywa");
    EXPECT_TRUE(models3D(*f.session.project()).empty());
    EXPECT_TRUE(f.platform.dialogs.shown.empty());  // the form comes once the blank project is open
    f.answer({{"units", "cale (× 25,4)"}, {"scale", "50"}});
    f.platform.mainThread.drain();
    ASSERT_EQ(f.platform.dialogs.shown, (std::vector<std::string>{"Import STL: Pokrywa.STL"}));
    const std::vector<ReliefModel> models = models3D(*f.session.project());
    ASSERT_EQ(models.size(), 1u);
    EXPECT_EQ(models[0].params.at("scale"), "12.7");
    EXPECT_EQ(f.session.history().undoName(), "Import STL");
    EXPECT_EQ(f.shownModels, (std::vector<std::int64_t>{1}));

    // Cancelled: the blank project named after the file stays, without a model.
    f.session.load(f.write("Druga.stl", kBoxSTL));
    f.platform.mainThread.drain();
    EXPECT_EQ(attr(f.session.project()->root(), "Name"), "Druga");
    EXPECT_TRUE(models3D(*f.session.project()).empty());
    EXPECT_FALSE(f.session.history().canUndo());

    // Refused by the edit (scale 0): the project keeps the file's name, in the title too, and is unchanged.
    f.session.load(f.write("Trzecia.stl", kBoxSTL));
    f.answer({{"scale", "0"}});
    f.platform.mainThread.drain();
    EXPECT_EQ(f.alertTexts().back(), "Nieprawidłowa liczba scale: 0 (dozwolone: więcej niż 0 i mniej niż 10000).");
    EXPECT_EQ(attr(f.session.project()->root(), "Name"), "Trzecia");
    EXPECT_EQ(f.session.windowTitle().rfind("Trzecia", 0), 0u) << f.session.windowTitle();
    EXPECT_FALSE(f.session.project()->changed());
    EXPECT_FALSE(f.session.history().canUndo());
}

TEST(ModelImport, TheWindowReadsTheMeshOnAWorker) {
    ImportFixture f;
    ModelImports imports(f.session);
    const std::filesystem::path file = f.write("Pokrywa.stl", kBoxSTL);
    f.platform.panels.openAnswers.push_back(file);
    imports.importFile();
    EXPECT_TRUE(imports.reading());
    EXPECT_EQ(f.session.loadingText(), "Import modelu 3D Pokrywa.stl…");
    imports.waitForWorker();
    EXPECT_TRUE(f.platform.dialogs.shown.empty());  // the form waits for the main thread
    f.answer({{"top", "-1"}});
    f.platform.mainThread.drain();
    // The grid is built on the worker before the edit.
    EXPECT_TRUE(imports.reading());
    EXPECT_TRUE(models3D(*f.session.project()).empty());
    imports.waitForWorker();
    f.platform.mainThread.drain();
    EXPECT_FALSE(imports.reading());
    EXPECT_FALSE(f.session.loading());
    ASSERT_EQ(models3D(*f.session.project()).size(), 1u);
    EXPECT_EQ(f.session.history().undoName(), "Import STL");

    // Cancelled from the progress line: no form, nothing changes.
    const std::string before = f.session.project()->data();
    imports.read(file);
    f.session.cancelLoad();
    imports.waitForWorker();
    f.platform.mainThread.drain();
    EXPECT_EQ(f.platform.dialogs.shown.size(), 1u);
    // A damaged file: its error once, no form.
    imports.read(f.write("zepsuty.stl", "solid\nendsolid\n"));
    imports.waitForWorker();
    f.platform.mainThread.drain();
    imports.read(f.write("urwany.stl", "solid u\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\n"));
    imports.waitForWorker();
    f.platform.mainThread.drain();
    EXPECT_EQ(f.alertTexts(), (std::vector<std::string>{"Plik STL nie zawiera trójkątów.",
                                                        "Plik STL kończy się przedwcześnie: brak „endsolid” na końcu."}));
    EXPECT_EQ(f.platform.dialogs.shown.size(), 1u);
    EXPECT_EQ(f.session.project()->data(), before);
    EXPECT_EQ(f.session.history().undoGroups(), 1u);

    // A picture likewise: its size known before the form.
    f.platform.panels.openAnswers.push_back(fixture("ramp.png"));
    imports.importImage();
    imports.waitForWorker();
    f.answer({{"depth", "2"}});
    f.platform.mainThread.drain();
    imports.waitForWorker();
    f.platform.mainThread.drain();
    EXPECT_EQ(f.platform.dialogs.log.back().rfind("DIALOG Płaskorzeźba z obrazu: ramp.png: ", 0), 0u);
    EXPECT_EQ(models3D(*f.session.project()).size(), 2u);
    // A model whose grid cannot be built is refused by the edit with the grid's message.
    f.platform.panels.openAnswers.push_back(fixture("ramp.png"));
    imports.importImage();
    imports.waitForWorker();
    f.answer({{"depth", "0"}});
    f.platform.mainThread.drain();
    imports.waitForWorker();
    f.platform.mainThread.drain();
    EXPECT_EQ(f.alertTexts().back(), "Nieprawidłowa liczba depth: 0 (dozwolone: więcej niż 0 i mniej niż 1000).");
    EXPECT_EQ(models3D(*f.session.project()).size(), 2u);
    EXPECT_EQ(f.session.history().undoName(), "Płaskorzeźba z obrazu");
}

TEST(ModelImport, ReliefFormTextsAndParameters) {
    const ReliefImageForm shown("rampa.png", 200, 100);
    EXPECT_EQ(shown.title(), "Płaskorzeźba z obrazu: rampa.png");
    EXPECT_EQ(shown.informative(), "Obraz 200 × 100 px. Wysokość płaskorzeźby wynika z proporcji obrazu. "
                                   "Przezroczyste tło = najniższy poziom.");
    EXPECT_EQ(shown.params(), (std::map<std::string, std::string>{{"width", "100"}, {"depth", "5"}, {"invert", "0"},
                                                                  {"smooth", "1"}, {"x", "0"}, {"y", "0"}, {"top", "0"}}));
    // Smoothing is taken to the nearest whole pass, halves away from zero, within 0...10.
    for (const auto& [typed, stored] : std::vector<std::pair<std::string, std::string>>{
             {"2,5", "3"}, {"-4", "0"}, {"12", "10"}, {"0,4", "0"}, {"-0,5", "0"}, {"9,5", "10"}}) {
        ReliefImageForm form = shown;
        form.smooth = typed;
        EXPECT_EQ(form.params().at("smooth"), stored) << typed;
    }
    ReliefImageForm sunken = shown;
    sunken.raised = false;
    sunken.top = "-1,25";
    EXPECT_EQ(sunken.params().at("invert"), "1");
    EXPECT_EQ(sunken.params().at("top"), "-1.25");
    // The top is read first; then the fields in order.
    ReliefImageForm refused = shown;
    refused.width = "szeroko";
    refused.top = "0,1";
    EXPECT_EQ(thrownMessage([&] { refused.check(); }), "Wierzch płaskorzeźby musi być na Z 0 albo niżej.");
    refused.top = "0";
    EXPECT_EQ(thrownMessage([&] { refused.check(); }), "Nieprawidłowa liczba: szeroko");
}

// A picture too narrow or too low for a relief (65,535 × 1 pixels) is refused when it is opened, before its
// form, with its size, the least a relief needs and what to do.
TEST(ModelImport, APictureOfOneRowIsRefusedWithItsSize) {
    const auto u32 = [](std::string& b, std::uint32_t v) {
        for (int k = 0; k < 4; ++k) b += static_cast<char>(v >> (24 - 8 * k));
    };
    const auto chunk = [&](std::string& png, const std::string& type, const std::string& data) {
        u32(png, static_cast<std::uint32_t>(data.size()));
        const std::string body = type + data;
        png += body;
        u32(png, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
    };
    std::string ihdr;
    u32(ihdr, 65535);
    u32(ihdr, 1);
    ihdr += std::string("\x08\x00\x00\x00\x00", 5);  // 8-bit grey
    const std::string row = std::string(1, '\0') + std::string(65535, '\x80');
    std::string packed(compressBound(static_cast<uLong>(row.size())), '\0');
    uLongf size = static_cast<uLongf>(packed.size());
    ASSERT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(row.data()),
                       static_cast<uLong>(row.size())),
              Z_OK);
    packed.resize(size);
    std::string png = "\x89PNG\r\n\x1a\n";
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", "");
    TempFolder folder;
    writeAll(folder / "linia.png", png);
    EXPECT_EQ(thrownMessage([&] { readImageSource(folder / "linia.png"); }),
              "Obraz ma 65535 × 1 pikseli, a płaskorzeźba potrzebuje co najmniej 2 × 2 — wybierz obraz szerszy i wyższy "
              "niż 1 piksel.");
}

// A picture that does not decode is refused before its form with the decoder's reason; a GIF whose
// one-pixel image lies on a 100 × 100 screen is read at the screen's size, which a relief takes.
TEST(ModelImport, APictureIsReadAtItsDecodedSizeOrRefusedWithTheReason) {
    TempFolder folder;
    const std::string ramp = test::readAll(fixture("ramp.png"));
    writeAll(folder / "polowa.png", ramp.substr(0, ramp.size() / 2));
    EXPECT_EQ(thrownMessage([&] { readImageSource(folder / "polowa.png"); }),
              "Nie można odczytać obrazu. Dane obrazu są uszkodzone lub niepełne.");
    writeAll(folder / "piksel.gif", test::gifOnScreen(100, 100, 10, 20, 1, 1));
    const ImageSource source = readImageSource(folder / "piksel.gif");
    EXPECT_EQ(source.width, 100);
    EXPECT_EQ(source.height, 100);
}

TEST(ModelImport, ReliefImportIsOneUndoStep) {
    ImportFixture f;
    const std::string before = f.session.project()->data();
    // Not a picture: refused before any form.
    f.platform.panels.openAnswers.push_back(fixture("not-an-image.png"));
    EXPECT_FALSE(importReliefImage(f.session));
    EXPECT_EQ(f.alertTexts(), (std::vector<std::string>{"Nie można odczytać obrazu."}));
    EXPECT_TRUE(f.platform.dialogs.shown.empty());
    ASSERT_EQ(f.platform.panels.openShown.size(), 1u);
    const std::vector<std::string>& types = f.platform.panels.openShown[0].extensions;
    for (const char* type : {"png", "jpg", "tif", "heic", "bmp", "gif", "webp"})
        EXPECT_NE(std::find(types.begin(), types.end(), type), types.end()) << type;
    EXPECT_EQ(f.platform.panels.openShown[0].message, "Wybierz obraz. Jasność piksela = wysokość płaskorzeźby.");

    // A depth of 0 passes the form; the edit refuses it.
    f.platform.panels.openAnswers.push_back(fixture("ramp.png"));
    f.answer({{"depth", "0"}});
    EXPECT_FALSE(importReliefImage(f.session));
    EXPECT_EQ(f.alertTexts().back(), "Nieprawidłowa liczba depth: 0 (dozwolone: więcej niż 0 i mniej niż 1000).");
    // Cancelled form.
    f.platform.panels.openAnswers.push_back(fixture("ramp.png"));
    EXPECT_FALSE(importReliefImage(f.session));
    EXPECT_EQ(f.session.project()->data(), before);
    EXPECT_FALSE(f.session.history().canUndo());

    f.platform.panels.openAnswers.push_back(fixture("ramp.png"));
    f.answer({{"raised", "nie"}, {"smooth", "2,5"}, {"width", "50"}});
    ASSERT_EQ(importReliefImage(f.session), 1);
    ASSERT_EQ(f.platform.dialogs.shown.size(), 3u);
    EXPECT_EQ(f.platform.dialogs.shown[2], "Płaskorzeźba z obrazu: ramp.png");
    const std::vector<ReliefModel> models = models3D(*f.session.project());
    ASSERT_EQ(models.size(), 1u);
    EXPECT_EQ(models[0].kind, "image");
    EXPECT_EQ(models[0].name, "ramp");
    EXPECT_EQ(*models[0].data, readAll(fixture("ramp.png")));
    EXPECT_EQ(models[0].params, (std::map<std::string, std::string>{{"width", "50"}, {"depth", "5"}, {"invert", "1"},
                                                                     {"smooth", "3"}, {"x", "0"}, {"y", "0"}, {"top", "0"}}));
    EXPECT_EQ(f.shownModels, (std::vector<std::int64_t>{1}));
    EXPECT_EQ(f.session.history().undoGroups(), 1u);
    EXPECT_EQ(f.session.history().undoName(), "Płaskorzeźba z obrazu");
    f.session.undo();
    EXPECT_EQ(f.session.project()->data(), before);
}

TEST(ModelImport, NothingWithoutAProject) {
    TempFolder folder;
    HeadlessPlatform platform;
    Settings settings{folder / "settings.json"};
    DocumentSession session(platform.services(), settings);
    platform.panels.openAnswers = {fixture("ramp.png"), fixture("ramp.png")};
    EXPECT_FALSE(importSTLFile(session));
    EXPECT_FALSE(importReliefImage(session));
    EXPECT_TRUE(platform.panels.openShown.empty());
}

}  // namespace qv::test
