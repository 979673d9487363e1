// The desktop window as a module of its own, loaded by the program only when it starts without
// arguments (see window_loader.h). Its one exported symbol is the entry below.

#include <type_traits>

#include "lumenta/gui/app.h"
#include "window_loader.h"

extern "C" __attribute__((visibility("default"))) int paraloom_window_main(int argc, char** argv) {
    return lumenta::gui::run(argc, argv);
}

static_assert(std::is_same_v<decltype(&paraloom_window_main), paraloom::WindowEntry>);
