// Counted texts: plural blocks in table keys and translations, chosen by the number they count under the
// plural rules of the language (CLDR, through ICU).
//
// A plural block is "{form|form|…}": one form per plural category of the language, in the order zero, one,
// two, few, many, other (Polish: one, few, many, other; English: one, other; Chinese: other). Every form
// holds exactly one placeholder, the same in all of them ("%@" or "%2$@"): its value is the count. A block
// takes the place of one placeholder among the text's pieces. Braces whose forms do not each hold one
// placeholder are plain text.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Loc.h"

namespace qv::Loc {

// The plural categories of the language, in the order above; {"other"} for a language ICU does not know.
std::vector<std::string> pluralCategories(std::string_view code);
// The category of the number written as text (digits, a sign, a decimal comma or point, spaces between
// groups), as an index into pluralCategories(code); a text that is no number counts as "other".
std::size_t pluralForm(std::string_view code, std::string_view number);
// Whether the text is a number a block can count.
bool isCount(std::string_view text);

struct PluralBlock {
    std::size_t begin = 0, size = 0;  // bytes of the whole block in the text
    std::vector<std::string_view> forms;
    std::size_t piece = 0;  // the index of the value it counts (from 0)
};
// The blocks of the text, in order; a plain "%@" in a block counts as the placeholder of its place.
std::vector<PluralBlock> pluralBlocks(std::string_view text);
// The text with each block replaced by its form for the value it counts (`value(k)` gives value k).
std::string resolvePlurals(std::string_view text, std::string_view code,
                           const std::function<std::string_view(std::size_t)>& value);
// The text with each block replaced by its first form: the placeholders as a text without blocks has them.
std::string firstForms(std::string_view text);
// Every text the Polish forms of the key's blocks give, one per combination of forms (a block's equal
// forms give one text).
std::vector<std::string> pluralExpansions(std::string_view key);

// The Polish text of a key with plural blocks: each block in the Polish form of its count, the values put
// in as Loc::format does. Shown through Loc::t like any Polish text, which gives each block's count the
// form of the interface language.
std::string counted(std::string_view key, const std::vector<std::string>& values);
// The same with the values of a shown template (Loc::shown): each as its text.
std::string counted(std::string_view key, const std::vector<Value>& values);

}  // namespace qv::Loc
