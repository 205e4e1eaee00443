// Starting the graphical application.
#include "app/gui/GuiStart.h"

#include <cstdio>

#include "platform/Loc.h"

namespace qv {

int startGui(int, char**) {
    // The windows are not part of this build yet; say so instead of failing silently.
    std::fprintf(stderr, "%s\n", Loc::t("Interfejs graficzny nie jest jeszcze dostępny w tej wersji.").c_str());
    return 1;
}

}  // namespace qv
