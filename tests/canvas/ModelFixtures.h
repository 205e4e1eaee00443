// Stored 3D models for the tests of models on the canvas and of the model commands: a height grid from a
// function and a stored model whose grid cannot be built.
#pragma once

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <libxml/tree.h>

#include "document/Project.h"
#include "platform/Base64.h"
#include "platform/RawDeflate.h"

namespace qv::test {

// The bytes and parameters of a "grid" model of nx × ny cells from (x, y), heights from f(column, row).
inline std::pair<std::string, std::map<std::string, std::string>> storedGridModel(
    int nx, int ny, const std::string& cell, const std::function<float(int, int)>& f, double x = 0, double y = 0) {
    std::vector<float> z;
    for (int row = 0; row < ny; ++row)
        for (int column = 0; column < nx; ++column) z.push_back(f(column, row));
    std::string bytes(z.size() * sizeof(float), '\0');
    std::memcpy(bytes.data(), z.data(), bytes.size());
    return {bytes,
            {{"nx", std::to_string(nx)}, {"ny", std::to_string(ny)}, {"cell", cell}, {"x", std::to_string(x)},
             {"y", std::to_string(y)}}};
}

// Appends a stored "grid" model whose bytes do not fit its size (its build fails) as the program writes
// model comments, as if read from a file.
inline void appendBrokenModel(Project& project, int id, const std::string& name) {
    const std::string text = "Quorvane.Model3D.v1 id=" + std::to_string(id) + ";kind=grid;name=" + name +
                             ";cell=1;nx=2;ny=2;x=0;y=0;data=" + Base64::encode(*RawDeflate::compress("abc"));
    xmlAddChild(project.root(), xmlNewDocComment(project.xml(), reinterpret_cast<const xmlChar*>(text.c_str())));
    project.setChanged(true);
    project.reload();
}

}  // namespace qv::test
