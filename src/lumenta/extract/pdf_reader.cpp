#include "lumenta/extract/readers.h"

namespace lumenta::extract::detail {

ExtractedDocument extract_pdf(const std::filesystem::path&) {
    throw ExtractError("PDF-Dokumente koennen in dieser Version noch nicht gelesen werden.");
}

}  // namespace lumenta::extract::detail
