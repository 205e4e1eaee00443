// A test seam for the XML library running out of memory: one of its allocations fails on purpose.
#pragma once

#include <libxml/globals.h>
#include <libxml/xmlerror.h>

#include <cstddef>

#include "document/Xml.h"

namespace qv::test {

// While it lives, the allocation of the XML library numbered `failing` (from 0, counted from here) comes
// back empty, as it would when the memory runs out; every other one is served as before. The library's
// messages about the failure are silenced meanwhile. One at a time, on the test's thread.
class XmlAllocationFailure {
public:
    explicit XmlAllocationFailure(long failing) {
        count_ = 0;
        failing_ = failing;
        failed_ = false;
        before_ = exchangeXmlAllocator({fallibleAllocate, fallibleReallocate, fallibleDuplicate});
        genericContext_ = xmlGenericErrorContext;
        generic_ = xmlGenericError;
        xmlSetGenericErrorFunc(nullptr, silent);
    }
    ~XmlAllocationFailure() {
        exchangeXmlAllocator(before_);
        xmlSetGenericErrorFunc(genericContext_, generic_);
    }
    XmlAllocationFailure(const XmlAllocationFailure&) = delete;
    XmlAllocationFailure& operator=(const XmlAllocationFailure&) = delete;

    // Whether the failing allocation was asked for.
    static bool failed() { return failed_; }

private:
    static inline XmlAllocator before_{};
    static inline long count_ = 0, failing_ = -1;
    static inline bool failed_ = false;
    void* genericContext_ = nullptr;
    xmlGenericErrorFunc generic_ = nullptr;

    static bool fails() {
        if (count_++ != failing_) return false;
        failed_ = true;
        return true;
    }
    static void* fallibleAllocate(std::size_t bytes) { return fails() ? nullptr : before_.allocate(bytes); }
    static void* fallibleReallocate(void* block, std::size_t bytes) {
        return fails() ? nullptr : before_.reallocate(block, bytes);
    }
    static char* fallibleDuplicate(const char* text) { return fails() ? nullptr : before_.duplicate(text); }
    static void silent(void*, const char*, ...) {}
};

}  // namespace qv::test
