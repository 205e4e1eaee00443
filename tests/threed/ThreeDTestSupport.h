// Meshes and project comments shared by the 3D model tests.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "document/Model3DMarker.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "threed/Machining3DSettings.h"
#include "threed/Models3D.h"
#include "threed/ReliefCache.h"
#include "threed/Relief.h"

#include "threed/Tri3.h"

namespace qv::test {

// The texts of the project root's comments, in order.
inline std::vector<std::string> rootComments(const Project& project) {
    std::vector<std::string> texts;
    for (xmlNode* node = project.root()->children; node; node = node->next)
        if (node->type == XML_COMMENT_NODE) texts.emplace_back(commentText(node));
    return texts;
}

// The setting a refusal of a 3D run lies in (its key in the settings record), "model" for a refusal that
// names none, "" when nothing is thrown.
inline std::string refusedSetting(const std::function<void()>& run) {
    try {
        run();
    } catch (const Machining3DRefusal& refusal) {
        return refusal.setting();
    } catch (const CAMError&) {
        return "model";
    }
    return "";
}

// Appends a comment with the text as the root's last child.
inline void appendRootComment(Project& project, const std::string& text) {
    xmlAddChild(project.root(), xmlNewDocComment(project.xml(), reinterpret_cast<const xmlChar*>(text.c_str())));
}

// A whole 3D machining settings record of the model, as the default settings are written, with the
// ";"-joined fields given put in place of the written ones (a field of another key, or a piece without
// "=", is added at the end).
inline std::string settingsRecord(std::int64_t model, const std::string& fields) {
    std::string body = machining3DComment(Machining3DSettings{}, model).substr(Model3DMarker::machining.size());
    std::size_t start = 0;
    while (start < fields.size()) {
        const std::size_t end = std::min(fields.find(';', start), fields.size());
        const std::string piece = fields.substr(start, end - start);
        const std::size_t equals = piece.find('=');
        if (equals == std::string::npos) {
            body += ";" + piece;
        } else {
            const std::string key = piece.substr(0, equals + 1);  // "key="
            const std::size_t at = (";" + body).find(";" + key);
            if (at == std::string::npos) {
                body += ";" + piece;
            } else {
                const std::size_t stop = std::min(body.find(';', at), body.size());
                body.replace(at, stop - at, piece);
            }
        }
        start = end + 1;
    }
    return std::string(Model3DMarker::machining) + body;
}

// The parameters of an STL model as --machine-3d stores one (placed as it lies, corner at 0, 0, top at
// Z 0), with `more` put over them.
inline std::map<std::string, std::string> stlParams(const std::map<std::string, std::string>& more = {}) {
    std::map<std::string, std::string> params = {{"scale", "1"}, {"up", "Z"}, {"x", "0"}, {"y", "0"}, {"top", "0"},
                                                 {"cell", "0"}, {"tiltX", "0"}, {"tiltY", "0"}};
    for (const auto& [key, value] : more) params[key] = value;
    return params;
}

// The parameters of a picture relief 100 mm wide and 5 mm deep, white highest (not inverted), smoothed
// once, corner at 0, 0, white at Z 0, with `more` put over them.
inline std::map<std::string, std::string> imageParams(const std::map<std::string, std::string>& more = {}) {
    std::map<std::string, std::string> params = {{"width", "100"}, {"depth", "5"}, {"invert", "0"}, {"smooth", "1"},
                                                 {"x", "0"},       {"y", "0"},     {"top", "0"}};
    for (const auto& [key, value] : more) params[key] = value;
    return params;
}

// A 3D machining value at the floor G-code keeps apart from 0: the fields under their stored keys (the
// comment's and the form's), set together (a step-over never wider than its tool), refused at `refused`
// with `message` (which names the pass, the field, the value and what is allowed) and accepted at
// `accepted`; with `rest` the rest pass is on.
struct SettingsFloor {
    std::vector<std::string> keys;
    bool rest = false;
    double refused = 0.0029, accepted = 0.003;
    std::string message;
};

// Every diameter, step, step-over and the clearance at 0.0029 and 0.003 mm; spindles at 0.99 and 1 rpm.
inline const std::vector<SettingsFloor>& machining3DFloors() {
    static const std::vector<SettingsFloor> floors = {
        {{"rD", "rOver"}, false, 0.0029, 0.003,
         "Zgrubna, średnica frezu: 0,0029 mm — dozwolone od 0,003 mm do mniej niż 100 mm."},
        {{"down"}, false, 0.0029, 0.003,
         "Zgrubna, zejście na warstwę: 0,0029 mm — dozwolone od 0,003 mm do mniej niż 100 mm."},
        {{"rOver"}, false, 0.0029, 0.003,
         "Zgrubna, krok boczny: 0,0029 mm — dozwolone od 0,003 mm do średnicy frezu (6 mm)."},
        {{"fD", "fOver"}, false, 0.0029, 0.003,
         "Wykańczająca, średnica frezu: 0,0029 mm — dozwolone od 0,003 mm do mniej niż 100 mm."},
        {{"fOver"}, false, 0.0029, 0.003,
         "Wykańczająca, krok boczny: 0,0029 mm — dozwolone od 0,003 mm do średnicy frezu (3 mm)."},
        {{"clear"}, false, 0.0029, 0.003,
         "Obróbka 3D, wysokość bezpieczna: 0,0029 mm — dozwolone od 0,003 mm do mniej niż 500 mm."},
        {{"xD", "xOver"}, true, 0.0029, 0.003,
         "Resztki, średnica frezu: 0,0029 mm — dozwolone od 0,003 mm do mniej niż 100 mm."},
        {{"xOver"}, true, 0.0029, 0.003,
         "Resztki, krok boczny: 0,0029 mm — dozwolone od 0,003 mm do średnicy frezu (1 mm)."},
        {{"xDown"}, true, 0.0029, 0.003,
         "Resztki, zejście na warstwę: 0,0029 mm — dozwolone 0 (jedna warstwa) albo od 0,003 mm do mniej niż "
         "100 mm."},
        {{"rS"}, false, 0.99, 1, "Zgrubna, obroty: 0,99 obr/min — dozwolone od 1 obr/min."},
        {{"fS"}, false, 0.99, 1, "Wykańczająca, obroty: 0,99 obr/min — dozwolone od 1 obr/min."},
        {{"xS"}, true, 0.99, 1, "Resztki, obroty: 0,99 obr/min — dozwolone od 1 obr/min."},
    };
    return floors;
}

// Adds a grid model of a bowl 20 × 20 mm with its corner at x, y, 2 mm deep at the middle of its sides and
// 4 mm at its middle, named; returns its id.
inline std::int64_t addBowl(Project& project, const std::string& name, double x, double y) {
    constexpr int n = 21;
    std::vector<float> heights;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            heights.push_back(-2.0f - static_cast<float>((i - 10) * (i - 10) + (j - 10) * (j - 10)) / 100);
    std::string data(heights.size() * sizeof(float), '\0');
    std::memcpy(data.data(), heights.data(), data.size());
    ReliefCache reliefs;
    return addModel3D(project, reliefs, "grid", name, data,
                      {{"nx", std::to_string(n)}, {"ny", std::to_string(n)}, {"cell", "1"}, {"x", std::to_string(x)},
                       {"y", std::to_string(y)}});
}

// A closed box of 12 triangles from lo to hi, wound counter-clockwise seen from outside.
inline std::vector<Tri3> box(V lo, V hi) {
    const V p000(lo.x, lo.y, lo.z), p100(hi.x, lo.y, lo.z), p110(hi.x, hi.y, lo.z), p010(lo.x, hi.y, lo.z);
    const V p001(lo.x, lo.y, hi.z), p101(hi.x, lo.y, hi.z), p111(hi.x, hi.y, hi.z), p011(lo.x, hi.y, hi.z);
    return {{p000, p010, p110}, {p000, p110, p100}, {p001, p101, p111}, {p001, p111, p011},
            {p000, p100, p101}, {p000, p101, p001}, {p100, p110, p111}, {p100, p111, p101},
            {p110, p010, p011}, {p110, p011, p111}, {p010, p000, p001}, {p010, p001, p011}};
}

// The step: a 30 × 30 × 1 mm plate from (100, 100, 0) under a 10 × 10 × 5 mm block from (110, 110, 1).
inline std::vector<Tri3> step() {
    std::vector<Tri3> mesh = box(V(100, 100, 0), V(130, 130, 1));
    const std::vector<Tri3> block = box(V(110, 110, 1), V(120, 120, 6));
    mesh.insert(mesh.end(), block.begin(), block.end());
    return mesh;
}

// A relief of nx × ny cells of the given size from minX = minY = 0, heights from f(centre x, centre y).
inline Relief grid(int nx, int ny, double cell, const std::function<double(double, double)>& f) {
    Relief r;
    r.cell = cell;
    r.nx = nx;
    r.ny = ny;
    r.z.resize(static_cast<std::size_t>(nx) * ny);
    for (int iy = 0; iy < ny; ++iy)
        for (int ix = 0; ix < nx; ++ix)
            r.z[static_cast<std::size_t>(iy) * nx + ix] = static_cast<float>(f(cell * (ix + 0.5), cell * (iy + 0.5)));
    return r;
}

}  // namespace qv::test
