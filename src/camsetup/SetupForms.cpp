// The text dialog and the library tool choice.
#include "camsetup/SetupForms.h"

#include "camsetup/FontFaces.h"
#include "camsetup/FontFamilies.h"
#include "document/DisplayUnit.h"
#include "document/NumberText.h"
#include "platform/CAMError.h"

namespace qv {

// Fills two dialogs and turns the text dialog's entries into a request. The constructor shows
// lengths through shown_ under a key, and apply() reads them back under the same keys, so the two
// must stay in step. The tool choice keeps its tools beside the option labels, tied together by
// index.
TextOutlineForm::TextOutlineForm(std::vector<std::string> families, const std::string& family,
                                 const std::optional<std::string>& matched, double heightMillimetres) {
    height = shown_.length("height", heightMillimetres);
    x = shown_.length("x", 0);
    y = shown_.length("y", 0);
    const std::optional<size_t> chosen = preferredFontFamily(families, family, matched);
    font.options = families.empty() ? std::vector<std::string>{"Helvetica"} : std::move(families);
    font.index = static_cast<int>(chosen.value_or(0));
}

void TextOutlineForm::fields(DialogFields& visit) {
    visit.text("text", text);
    visit.choice("font", font);
    visit.text("height", height);
    visit.text("x", x);
    visit.text("y", y);
}

TextOutlineRequest TextOutlineForm::apply() const {
    TextOutlineRequest request;
    request.height = shown_.readLength("height", height);
    request.family = font.chosen();
    // A family the system no longer has (or only the stand-in "Helvetica" of an empty list that nothing
    // maps) is refused by name, never outlined in a default font.
    if (!resolveFont(request.family)) throw CAMError(unknownFontMessage(request.family));
    // The typed text is kept unchanged beside the converted one.
    request.typed = text;
    // A typed backslash followed by n becomes one line break, and the extra step skips the n: the
    // four characters A\nB give A, a break and B. A backslash before another character or at the
    // end stays as it is.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            request.text += '\n';
            ++i;
        } else request.text += text[i];
    }
    request.origin = V(shown_.readLength("x", x), shown_.readLength("y", y));
    return request;
}

LibraryToolChoice::LibraryToolChoice(const std::string& operationName, const std::string& toolNumber,
                                     std::vector<ToolEntry> tools)
    : title_("Narzędzie dla „" + operationName + "”"), tools_(std::move(tools)) {
    // Text that is not an integer matches no tool and leaves the index at its initial value.
    const std::optional<long long> number = parseInteger(toolNumber);
    // Reads the member tools_, since the parameter has been moved from. If several tools share the
    // number, the last one is selected.
    for (size_t i = 0; i < tools_.size(); ++i) {
        tool.options.push_back(tools_[i].label());
        tool.names.push_back(tools_[i].name);
        if (number && tools_[i].number == *number)
            tool.index = static_cast<int>(i);
    }
}

}  // namespace qv
