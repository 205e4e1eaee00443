// Every key of a stored record set to values no saved record holds: each is used exactly as stored or
// refused with a message that names the key, never dropped or replaced by a default.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "document/Model3DMarker.h"

namespace qv::test {

// Not a number, infinity either way, text and the empty value.
inline const std::vector<std::string>& hostileFieldValues() {
    static const std::vector<std::string> values = {"nan", "NaN", "inf", "-inf", "abc", ""};
    return values;
}

// A marker body ("k=v;k=v") with the key's value replaced, in place (appended when the key is absent).
inline std::string withField(const std::string& body, const std::string& key, const std::string& value) {
    std::string out;
    bool replaced = false;
    size_t start = 0;
    while (start <= body.size()) {
        size_t end = body.find(';', start);
        if (end == std::string::npos) end = body.size();
        std::string piece = body.substr(start, end - start);
        if (piece.starts_with(key + "=")) {
            piece = key + "=" + value;
            replaced = true;
        }
        out += (out.empty() ? "" : ";") + piece;
        start = end + 1;
    }
    return replaced ? out : out + ";" + key + "=" + value;
}

// The keys of a marker body in their written order.
inline std::vector<std::string> writtenKeys(const std::string& body) {
    std::vector<std::string> keys;
    size_t start = 0;
    while (start < body.size()) {
        size_t end = body.find(';', start);
        if (end == std::string::npos) end = body.size();
        const std::string piece = body.substr(start, end - start);
        keys.push_back(piece.substr(0, piece.find('=')));
        start = end + 1;
    }
    return keys;
}

// What a reader made of one record: the refusal every use of it gives (empty when none) and otherwise
// the key's value as the record is written back (the field coding undone).
struct FieldOutcome {
    std::string refusal;
    std::string used;
};

// The message names the key as a word of its own.
inline bool namesKey(const std::string& message, const std::string& key) {
    return std::regex_search(message, std::regex("(^|[^A-Za-z0-9])" + key + "([^A-Za-z0-9]|$)"));
}

// Reads the record with every key set to every value and expects each outcome to be the value used
// exactly or a refusal naming the key.
inline void expectEveryKeyUsedOrRefused(const std::vector<std::string>& keys, const std::vector<std::string>& values,
                                        const std::function<FieldOutcome(const std::string&, const std::string&)>& read) {
    ASSERT_FALSE(keys.empty());
    for (const std::string& key : keys)
        for (const std::string& value : values) {
            const FieldOutcome outcome = read(key, value);
            if (!outcome.refusal.empty())
                EXPECT_TRUE(namesKey(outcome.refusal, key)) << key << "=" << value << ": " << outcome.refusal;
            else
                EXPECT_EQ(outcome.used, value) << key << "=" << value << " was not used as stored";
        }
}

// Reads the record with each key given a second time, with the value it holds (or "1" when the record has
// none), and expects the reader's refusal (read gives it; empty when it read the record) to say that the
// key stands twice: one record says one thing of a setting or nothing at all.
inline void expectRepeatedKeysRefused(std::string_view marker, const std::vector<std::string>& keys,
                                      const std::string& body,
                                      const std::function<std::string(const std::string&)>& read) {
    ASSERT_FALSE(keys.empty());
    const Model3DMarker::Fields written = Model3DMarker::fields(body);
    for (const std::string& key : keys) {
        const auto field = written.find(key);
        const std::string value = field != written.end() ? Model3DMarker::esc(field->second) : "1";
        const std::string twice = field != written.end() ? body + ";" + key + "=" + value
                                                         : body + ";" + key + "=1;" + key + "=1";
        EXPECT_NE(read(twice).find(Model3DMarker::repeatedKeyMessage(marker, key)), std::string::npos) << key;
    }
}

}  // namespace qv::test
