#include "lumenta/extract/readers.h"

namespace lumenta::extract::detail {

ExtractedDocument extract_doc(const std::filesystem::path&, std::string_view) {
    throw ExtractError("DOC-Dokumente koennen in dieser Version noch nicht gelesen werden.");
}

}  // namespace lumenta::extract::detail
