// The small modal form that asks for a few texts: a title, a message and labelled fields.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qv {

struct FormField {
    std::string label;
    std::string text;  // what the field holds when the form opens
};

struct FormRequest {
    std::string title;
    std::string message;
    std::vector<FormField> fields;
};

// Implemented for the desktop (platform/qt) and headless (platform/headless).
class InputForm {
public:
    virtual ~InputForm() = default;
    // The texts of the fields in order when the user applies the form; none when cancelled.
    virtual std::optional<std::vector<std::string>> run(const FormRequest& request) = 0;
};

}  // namespace qv
