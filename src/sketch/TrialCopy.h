// Edits that are confirmed on a trial copy of the document and then carried into the open project.
#pragma once

#include <string>
#include <string_view>

namespace qv {

class Project;

// A scratch project from the bytes of the open one, without a file path; its loader errors pass through.
Project trialCopy(const Project& project);

// Puts a deep copy of the copy's element of the shape `id` in the place of the open project's element
// (same parent, same child position), then marks the open project changed and reloads it. Throws
// CAMError(missingMessage) when either shape is missing or the open element has no parent.
void copyShapeBack(Project& project, const Project& copy, const std::string& id, std::string_view missingMessage);

}  // namespace qv
