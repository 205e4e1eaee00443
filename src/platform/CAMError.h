// The error type of every user or data fault: a complete Polish message.
#pragma once

#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace qv {

// Thrown by nearly every failing operation; what() is the Polish text shown to the user. The names are
// those from the document or the user that the message holds (an operation's, a style library's): shown
// as stored in every language.
class CAMError : public std::exception {
public:
    explicit CAMError(std::string message) : message_(std::move(message)) {}
    CAMError(std::string message, std::vector<std::string> names) : message_(std::move(message)), names_(std::move(names)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& message() const noexcept { return message_; }
    const std::vector<std::string>& names() const noexcept { return names_; }

private:
    std::string message_;
    std::vector<std::string> names_;
};

// The names an error's message holds: a CAMError's, none for any other error.
inline std::vector<std::string> namesOf(const std::exception& error) {
    const auto* known = dynamic_cast<const CAMError*>(&error);
    return known ? known->names() : std::vector<std::string>{};
}

// The names of an error whose message is put after the given ones.
inline std::vector<std::string> namesWith(std::vector<std::string> names, const std::exception& error) {
    for (std::string& name : namesOf(error)) names.push_back(std::move(name));
    return names;
}

// An always-on assertion for broken invariants (bugs), never for user input.
[[noreturn]] void invariantFailed(const char* condition, const char* file, int line);

}  // namespace qv

#define QV_ASSERT(cond) ((cond) ? (void)0 : ::qv::invariantFailed(#cond, __FILE__, __LINE__))
