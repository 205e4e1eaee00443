// Speed of the document's hot helpers: bulge arc expansion and spline sampling.
#include <benchmark/benchmark.h>

#include <string>

#include "document/CamBamPrimitives.h"
#include "document/Matrix.h"
#include "document/Xml.h"

namespace {

void BM_ArcPointsLargeRadius(benchmark::State& state) {
    qv::V a(0, 0, 0, 1), b(2000, 0);
    for (auto _ : state) benchmark::DoNotOptimize(qv::arcPoints(a, b));
}
BENCHMARK(BM_ArcPointsLargeRadius);

// A cubic spline with the largest allowed control-point count samples in linear time.
void BM_SplineMaxControlPoints(benchmark::State& state) {
    const int n = 20000, p = 3;
    std::string xml = "<spline deg=\"3\"><knots>";
    for (int i = 0; i < n + p + 1; ++i) {
        int k = i <= p ? 0 : (i >= n ? n - p : i - p);
        xml += "<k>" + std::to_string(k) + "</k>";
    }
    xml += "</knots><ctrl>";
    for (int i = 0; i < n; ++i) xml += "<p>" + std::to_string(i) + "," + std::to_string(i % 7) + ",0</p>";
    xml += "</ctrl></spline>";
    auto doc = qv::parseXml(xml);
    xmlNode* spline = xmlDocGetRootElement(doc.get());
    for (auto _ : state) benchmark::DoNotOptimize(qv::camBamSplinePoints(spline));
}
BENCHMARK(BM_SplineMaxControlPoints)->Unit(benchmark::kMillisecond);

}  // namespace
