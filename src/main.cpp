#include <string>
#include <vector>

#include "lumenta/cli/cli.h"
#include "window_loader.h"

// With arguments the command line, without any the desktop window.
int main(int argc, char** argv) {
    if (argc <= 1) {
        return paraloom::run_window(argc, argv);
    }
    std::vector<std::string> args(argv + 1, argv + argc);
    return lumenta::cli::cli(args);
}
