// The one reader of the JSON text the program reads: every fault the JSON library finds becomes the
// file's own Polish message.
#include "platform/JsonReader.h"

#include <algorithm>
#include <optional>

#include "platform/CAMError.h"

namespace qv {

namespace {

// Accepts every value and notes where the library first refused the text.
class FaultFinder final : public nlohmann::json_sax<nlohmann::json> {
public:
    std::optional<std::size_t> byte;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::json::exception&) override {
        byte = position;
        return false;
    }
};

// The byte where the library refuses the text; none for text it accepts. Reading is streamed, so the
// search costs no memory beyond the text.
std::optional<std::size_t> faultByte(std::string_view bytes) {
    FaultFinder finder;
    try {
        nlohmann::json::sax_parse(bytes.begin(), bytes.end(), &finder);
    } catch (const nlohmann::json::exception&) {
        return bytes.size();
    }
    return finder.byte;
}

// The byte (counted from 1) of the bracket that opens a level past maxJsonDepth; none when the text stays
// within it. Strings are skipped as the library reads them, so up to the library's first fault the levels
// counted here are the ones it would build; no recursion, whatever the depth.
std::optional<std::size_t> tooDeepByte(std::string_view bytes) {
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxJsonDepth) return i + 1;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return std::nullopt;
}

// Throws the file's message for text nested too deep, at the first fault the reader would meet.
void refuseTooDeep(std::string_view bytes, const JsonFault& fault) {
    const std::optional<std::size_t> deep = tooDeepByte(bytes);
    if (!deep) return;
    // The library's own reading is streamed and iterative: it finds an earlier fault at any depth.
    const std::optional<std::size_t> other = faultByte(bytes);
    throw CAMError(fault(other ? std::min(*other, *deep) : *deep));
}

}  // namespace

JsonFault invalidJsonFile(std::string what) {
    return [what = std::move(what)](std::size_t byte) {
        return what + " nie jest poprawnym plikiem JSON (błąd w bajcie " + std::to_string(byte) + ").";
    };
}

nlohmann::json readJson(std::string_view bytes, const JsonFault& fault) {
    refuseTooDeep(bytes, fault);
    try {
        // Without exceptions the library marks refused text as discarded; the byte is looked up only then.
        nlohmann::json document = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
        if (!document.is_discarded()) return document;
    } catch (const nlohmann::json::exception&) {
        // Falls through to the file's message.
    }
    throw CAMError(fault(faultByte(bytes).value_or(bytes.size())));
}

bool readJson(std::string_view bytes, nlohmann::json_sax<nlohmann::json>& sax, const JsonFault& fault) {
    refuseTooDeep(bytes, fault);
    bool read = false;
    try {
        read = nlohmann::json::sax_parse(bytes.begin(), bytes.end(), &sax);
    } catch (const nlohmann::json::exception&) {
        read = false;
    }
    if (read) return true;
    // The sax stopping on its own and the text being refused look alike; a second reading tells them apart.
    if (const std::optional<std::size_t> byte = faultByte(bytes)) throw CAMError(fault(*byte));
    return false;
}

}  // namespace qv
