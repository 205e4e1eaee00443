// The GUI start of a headless-only build: there is no window to open.
#include <cstdio>

#include "shell/GuiStart.h"

namespace qv {

int startGui(int, char**) {
    std::fputs("Ta kompilacja Quorvane nie ma interfejsu graficznego; dostępne są tylko tryby wiersza poleceń.\n", stderr);
    return 1;
}

}  // namespace qv
