// The error type of every user or data fault: a complete Polish message.
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace qv {

// Thrown by nearly every failing operation; what() is the Polish text shown to the user.
class CAMError : public std::exception {
public:
    explicit CAMError(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& message() const noexcept { return message_; }

private:
    std::string message_;
};

// An always-on assertion for broken invariants (bugs), never for user input.
[[noreturn]] void invariantFailed(const char* condition, const char* file, int line);

}  // namespace qv

#define QV_ASSERT(cond) ((cond) ? (void)0 : ::qv::invariantFailed(#cond, __FILE__, __LINE__))
