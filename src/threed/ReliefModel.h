// A stored 3D model: an STL mesh, a grey image or a height grid, with its text parameters and source bytes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace qv {

// Bytes shared between copies without copying them; never changed once made.
using SharedBytes = std::shared_ptr<const std::string>;

struct ReliefModel {
    std::int64_t id = 0;                        // 1 for the first model of a project
    std::string kind;                           // "stl", "image" or "grid"
    std::string name;                           // display name
    std::map<std::string, std::string> params;  // the kind's parameters as text
    SharedBytes data = std::make_shared<const std::string>();  // uncompressed source bytes, never null
    std::uint64_t checksum = 0;                 // FNV-1a 64 of data; computed, never stored
    // Read from the project's record (not a model about to be added): a parameter it cannot be built
    // with is the record's refusal, naming the record and the key.
    bool stored = false;

    // A model with the checksum of its bytes.
    static ReliefModel make(std::int64_t id, std::string kind, std::string name, std::map<std::string, std::string> params,
                            SharedBytes data);

    std::string_view bytes() const { return *data; }

    // kind|key=value;key=value (keys ascending, raw values)|byte count|checksum: equal models share it.
    std::string cacheKey() const;
    // "STL", "płaskorzeźba z obrazu", "powierzchnia ze skryptu", else the kind itself.
    std::string kindLabel() const;
    // The parameter as a plain number (decimal point, optional sign and exponent, no white space); the
    // fallback when it is missing or not such a number. Infinity and NaN read as written.
    double number(const std::string& key, double fallback) const;
    // The parameter as number() reads it, the fallback when it is missing; a stored value that is not a
    // finite number is refused (refuseParameter with "Nieprawidłowa liczba <key>: <text>."), so a damaged
    // model is never placed or sized with a default in its place.
    double checkedNumber(const std::string& key, double fallback) const;
    // Throws the refusal of a parameter (or "data") the model cannot be built with, for the reason given:
    // for a stored model the record's refusal, naming the record, the key and its stored text; for one
    // about to be added (an import's fields) the reason as it stands.
    [[noreturn]] void refuseParameter(const std::string& key, const std::string& reason) const;
};

}  // namespace qv
