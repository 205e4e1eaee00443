// The structural check of a resolved machining operation before any toolpath is built, and the names of
// the fields it allows.
#pragma once

#include <libxml/tree.h>

#include <set>
#include <string>
#include <string_view>

namespace qv {

class Operation;
class Project;

// Whatever the generator cannot honour exactly is refused with a message instead of being ignored:
// unknown CamBam fields, saved tabs on contours the operation does not machine, machining-origin
// offsets, custom header texts, other post-processors and incremental distance mode.
namespace CAMValidation {

// Checks the operation (the resolved copy the generator works on) with its stock surface Z and target
// depth Z; throws CAMError at the first violated rule. Only reads the document.
void validate(const Operation& operation, const Project& project, double stock, double target);

// Throws CAMError "Nieznane pola <element>: <names>." naming, in document order, every child element
// whose name is not allowed. Attributes are not examined.
void children(const xmlNode* element, const std::set<std::string, std::less<>>& allowed);

// Throws CAMError "Nieobsługiwane parametry: <names>." naming, in document order, every child element of
// the resolved operation element that is not one of the parameters the generator knows.
void parameters(const xmlNode* resolved);

// The names those checks allow: an operation's parameters, and the children of the project's machining
// options (a part's children are checked against the same names).
const std::set<std::string, std::less<>>& operationParameters();
const std::set<std::string, std::less<>>& optionChildren();
// The holding-tab settings an operation's HoldingTabs may hold.
const std::set<std::string, std::less<>>& tabSettings();

}  // namespace CAMValidation

}  // namespace qv
