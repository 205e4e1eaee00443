// The quorvane executable: a headless mode when the arguments name one, else the GUI.
#include <string>
#include <vector>

#include "shell/GuiStart.h"
#include "cli/CommandLine.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv, argv + argc);
    if (auto status = qv::runHeadless(arguments)) return *status;
    return qv::startGui(argc, argv);
}
