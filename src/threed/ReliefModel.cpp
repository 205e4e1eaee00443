// A stored 3D model record.
#include "threed/ReliefModel.h"

#include <cmath>

#include "document/Model3DMarker.h"
#include "document/NumberText.h"
#include "platform/CAMError.h"

namespace qv {

// Holds a model's text parameters and source bytes and derives values from them on demand: make
// computes the checksum once, cacheKey builds on it, and checkedNumber hands unusable text to
// refuseParameter, which words the error by the stored flag.
ReliefModel ReliefModel::make(std::int64_t id, std::string kind, std::string name,
                              std::map<std::string, std::string> params, SharedBytes data) {
    ReliefModel model;
    model.id = id;
    model.kind = std::move(kind);
    model.name = std::move(name);
    model.params = std::move(params);
    // Null becomes an empty string, since the checksum below, bytes() and cacheKey() dereference
    // data without a test.
    model.data = data ? std::move(data) : std::make_shared<const std::string>();
    model.checksum = Model3DMarker::fnv(*model.data);
    return model;
}

// Leaves out id and name, so renaming a model keeps its key; values compare as text, so "1" and
// "1.0" give different keys.
std::string ReliefModel::cacheKey() const {
    std::string key = kind + "|";
    bool first = true;
    for (const auto& [k, v] : params) {
        if (!first) key += ';';
        first = false;
        key += k + "=" + v;
    }
    return key + "|" + std::to_string(data->size()) + "|" + std::to_string(checksum);
}

std::string ReliefModel::kindLabel() const {
    if (kind == "stl") return "STL";
    if (kind == "image") return "płaskorzeźba z obrazu";
    if (kind == "grid") return "powierzchnia ze skryptu";
    return kind;
}

double ReliefModel::number(const std::string& key, double fallback) const {
    const auto it = params.find(key);
    if (it == params.end()) return fallback;
    return parseDouble(it->second).value_or(fallback);
}

double ReliefModel::checkedNumber(const std::string& key, double fallback) const {
    const auto it = params.find(key);
    if (it == params.end()) return fallback;
    const std::optional<double> value = parseDouble(it->second);
    // parseDouble lets infinity and NaN through, hence the second test; refuseParameter never
    // returns, so value is set below.
    if (!value || !std::isfinite(*value)) refuseParameter(key, badNumberMessage(key, it->second));
    return *value;
}

void ReliefModel::refuseParameter(const std::string& key, const std::string& reason) const {
    if (!stored) throw CAMError(reason);
    const auto it = params.find(key);
    // A key not in params, such as "data", is reported with empty text.
    throw CAMError(Model3DMarker::fieldRefusal(Model3DMarker::model, key, it != params.end() ? it->second : "", reason));
}

}  // namespace qv
