#include <string>
#include <vector>

#include "lumenta/cli/cli.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return lumenta::cli::cli(args);
}
