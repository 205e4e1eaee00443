// Starting the graphical application.
#pragma once

namespace qv {

// Runs the GUI's event loop and returns the process exit status.
int startGui(int argc, char** argv);

}  // namespace qv
