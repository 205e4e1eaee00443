// The quorvane executable: a headless mode when the arguments name one, else the GUI.
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "shell/GuiStart.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv, argv + argc);
    if (auto status = qv::runHeadless(arguments)) return *status;
    return qv::startGui(argc, argv);
}
