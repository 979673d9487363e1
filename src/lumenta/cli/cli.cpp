#include "lumenta/cli/cli.h"

namespace lumenta::cli {

int cli(const std::vector<std::string>&) { return 0; }

}  // namespace lumenta::cli
