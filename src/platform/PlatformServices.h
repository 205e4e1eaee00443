// The platform services the shell reaches: handed over as one bundle, never looked up as singletons.
#pragma once

namespace qv {

class Alerts;
class Clipboard;
class FilePanels;
class InputForm;
class LinkOpener;
class MainThread;
class ModelDialogs;
class Timers;

// References to services that outlive every user of the bundle.
struct PlatformServices {
    Alerts& alerts;
    InputForm& form;
    ModelDialogs& dialogs;
    FilePanels& panels;
    Timers& timers;
    MainThread& mainThread;
    Clipboard& clipboard;
    LinkOpener& links;
};

}  // namespace qv
