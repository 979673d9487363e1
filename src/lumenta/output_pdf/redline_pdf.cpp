#include "lumenta/output_pdf/redline_pdf.h"

#include <stdexcept>

namespace lumenta::output_pdf {

std::filesystem::path build_redline_pdf(const engine::CompareResult&, const std::filesystem::path&,
                                        const std::filesystem::path&,
                                        const std::filesystem::path&, std::string_view,
                                        std::string_view, bool,
                                        const std::optional<engine::CompareOptions>&) {
    throw std::runtime_error("PDF-Ergebnis noch nicht verfuegbar.");
}

}  // namespace lumenta::output_pdf
