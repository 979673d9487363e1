/*
 * Forwards to the appendix's kind_text, so both functions give the same wording.
 */
#include "lumenta/output_docx/kind_text.h"

#include "lumenta/appendix/content.h"

namespace lumenta::output_docx {

std::string kind_text(const engine::ChangeRecord& change, std::string_view lang) {
    return appendix::kind_text(change, lang);
}

}  // namespace lumenta::output_docx
