#include "lumenta/output_docx/trackchanges.h"

#include <stdexcept>

namespace lumenta::output_docx {

std::filesystem::path build_trackchanges_docx(const engine::CompareResult&,
                                              const std::filesystem::path&,
                                              const std::filesystem::path&,
                                              const std::filesystem::path&, std::string_view,
                                              std::string_view, bool,
                                              const std::optional<engine::CompareOptions>&) {
    throw std::runtime_error("Word-Ergebnis noch nicht verfuegbar.");
}

}  // namespace lumenta::output_docx
