// Speed of 3D models: a 40 MB binary STL (a surface, and one of a closed solid, also wound inside out)
// parsed, placed and rasterised; an ASCII STL whose name holds a vertex's words over and over; the model
// list of a project holding the surface; a 6000 × 4000 JPEG decoded and turned into a relief.
#include <benchmark/benchmark.h>

#include <jpeglib.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "document/Project.h"
#include "platform/Image.h"
#include "threed/MeshPlacement.h"
#include "threed/Models3D.h"
#include "threed/Relief.h"
#include "threed/ReliefCache.h"
#include "threed/STLFile.h"
#include "threed/ThreeDTestSupport.h"

namespace {

// 799,998 triangles (40,000,000 bytes): a wavy surface of 399,999 quads over 633 × 632 mm.
const std::string& largeSTL() {
    static const std::string bytes = [] {
        std::vector<qv::Tri3> mesh;
        constexpr int columns = 633, rows = 632;
        const auto p = [](int i, int j) { return qv::V(i, j, 5 * std::sin(i * 0.05) * std::cos(j * 0.07)); };
        for (int j = 0; j < rows && mesh.size() < 799'998; ++j)
            for (int i = 0; i < columns && mesh.size() < 799'998; ++i) {
                mesh.push_back({p(i, j), p(i + 1, j), p(i + 1, j + 1)});
                mesh.push_back({p(i, j), p(i + 1, j + 1), p(i, j + 1)});
            }
        return qv::STLFile::binary(mesh);
    }();
    return bytes;
}

// 799,232 triangles: a wave over 447 × 447 cells of 1 mm closed by walls and a bottom into a solid, so
// the grid sees the bottom's back under the top everywhere and looks for holes through the solid.
const std::string& largeSolidSTL() {
    static const std::string bytes = [] {
        qv::Relief wave{0, 0, 1, 447, 447, {}};
        for (int r = 0; r < wave.ny; ++r)
            for (int c = 0; c < wave.nx; ++c) wave.z.push_back(static_cast<float>(5 * std::sin(c * 0.05) * std::cos(r * 0.07)));
        return qv::STLFile::binary(wave.triangles(-10));
    }();
    return bytes;
}

// The closed solid with every triangle wound the other way: the grid sees the back of the top everywhere.
const std::string& largeInsideOutSTL() {
    static const std::string bytes = [] {
        std::vector<qv::Tri3> mesh = qv::STLFile::parse(largeSolidSTL());
        for (qv::Tri3& t : mesh) std::swap(t.b, t.c);
        return qv::STLFile::binary(mesh);
    }();
    return bytes;
}

void BM_STLParsePlaceRasterise(benchmark::State& state, const std::string& (*stl)()) {
    const std::string& bytes = stl();
    for (auto _ : state) {
        auto mesh = qv::STLFile::parse(bytes);
        const auto relief = qv::Relief::fromMesh(qv::MeshPlacement().apply(std::move(mesh)), std::nullopt);
        benchmark::DoNotOptimize(relief.z.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK_CAPTURE(BM_STLParsePlaceRasterise, surface, &largeSTL)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_STLParsePlaceRasterise, solid, &largeSolidSTL)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_STLParsePlaceRasterise, insideOut, &largeInsideOutSTL)->Unit(benchmark::kMillisecond);

// A 1.8 MB ASCII file whose "solid" line names it with 200,000 times "vertex 1" (no facet follows them on
// that line), then holds one facet: the name is passed in one look through it.
void BM_STLNameOfVertexWords(benchmark::State& state) {
    std::string text = "solid a";
    for (int k = 0; k < 200'000; ++k) text += " vertex 1";
    text += "\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\nendsolid a\n";
    for (auto _ : state) benchmark::DoNotOptimize(qv::STLFile::parse(text).size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_STLNameOfVertexWords)->Unit(benchmark::kMillisecond);

void BM_Models3DOfLargeModel(benchmark::State& state) {
    qv::Project project = qv::Project::blank();
    qv::ReliefCache reliefs;
    qv::addModel3D(project, reliefs, "stl", "duży", largeSTL(), qv::test::stlParams());
    for (auto _ : state) {
        project.reload();  // drops the decoded list
        const auto models = qv::models3D(project);
        benchmark::DoNotOptimize(models.front().checksum);
    }
}
BENCHMARK(BM_Models3DOfLargeModel)->Unit(benchmark::kMillisecond);

// A 6000 × 4000 colour photograph-like picture at quality 90.
const std::string& largeJPEG() {
    static const std::string bytes = [] {
        constexpr int width = 6000, height = 4000;
        jpeg_compress_struct info;
        jpeg_error_mgr errors;
        info.err = jpeg_std_error(&errors);
        jpeg_create_compress(&info);
        unsigned char* out = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest(&info, &out, &size);
        info.image_width = width;
        info.image_height = height;
        info.input_components = 3;
        info.in_color_space = JCS_RGB;
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, 90, TRUE);
        jpeg_start_compress(&info, TRUE);
        std::vector<unsigned char> row(width * 3);
        while (info.next_scanline < height) {
            const int y = static_cast<int>(info.next_scanline);
            for (int x = 0; x < width; ++x) {
                const double v = 0.5 + 0.25 * std::sin(x * 0.01) + 0.25 * std::cos(y * 0.013 + x * 0.002);
                row[3 * x] = static_cast<unsigned char>(255 * v);
                row[3 * x + 1] = static_cast<unsigned char>(200 * v + (x ^ y) % 40);
                row[3 * x + 2] = static_cast<unsigned char>(180 * (1 - v));
            }
            JSAMPROW pointer = row.data();
            jpeg_write_scanlines(&info, &pointer, 1);
        }
        jpeg_finish_compress(&info);
        std::string bytes(reinterpret_cast<char*>(out), size);
        jpeg_destroy_compress(&info);
        std::free(out);
        return bytes;
    }();
    return bytes;
}

void BM_JPEGDecode(benchmark::State& state) {
    const std::string& bytes = largeJPEG();
    for (auto _ : state) benchmark::DoNotOptimize(qv::ImageDecoder::decode(bytes).rgba.data());
}
BENCHMARK(BM_JPEGDecode)->Unit(benchmark::kMillisecond);

void BM_JPEGDecodeAndRelief(benchmark::State& state) {
    const std::string& bytes = largeJPEG();
    for (auto _ : state) {
        const qv::Image image = qv::ImageDecoder::decode(bytes);
        const auto relief = qv::Relief::fromImage(image, 300, 5, false, 1, 0, 0, 0);
        benchmark::DoNotOptimize(relief.z.data());
    }
}
BENCHMARK(BM_JPEGDecodeAndRelief)->Unit(benchmark::kMillisecond);

}  // namespace
