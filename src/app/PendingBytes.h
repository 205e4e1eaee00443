// The bytes of one state of the open document, at hand or still being serialised on a worker.
#pragma once

#include <future>
#include <memory>
#include <string>

namespace qv {

// DocumentSession::documentBytes of one state of the tree: get() returns them on any thread, waiting while
// they are serialised elsewhere, and rethrows a serialisation's failure. Shared by every reader of that state.
using PendingBytes = std::shared_future<std::shared_ptr<const std::string>>;

// Bytes already at hand, as PendingBytes.
inline PendingBytes readyBytes(std::shared_ptr<const std::string> bytes) {
    std::promise<std::shared_ptr<const std::string>> made;
    made.set_value(std::move(bytes));
    return made.get_future().share();
}

}  // namespace qv
