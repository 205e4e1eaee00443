// The libxml2 document and node types by name only, and the owning document pointer, for headers that
// pass them around without calling libxml2.
#pragma once

#include <memory>

struct _xmlDoc;
struct _xmlNode;
typedef struct _xmlDoc xmlDoc;
typedef struct _xmlNode xmlNode;

namespace qv {

struct XmlDocFree {
    void operator()(xmlDoc* doc) const;
};
using XmlDocPtr = std::unique_ptr<xmlDoc, XmlDocFree>;

// A node that belongs to no tree yet, freed with its subtree unless it is released into one.
struct XmlNodeFree {
    void operator()(xmlNode* node) const;
};
using XmlNodePtr = std::unique_ptr<xmlNode, XmlNodeFree>;

}  // namespace qv
