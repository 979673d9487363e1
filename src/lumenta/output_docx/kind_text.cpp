#include "lumenta/output_docx/kind_text.h"

#include "lumenta/i18n/i18n.h"

namespace lumenta::output_docx {

std::string kind_text(const engine::ChangeRecord& change, std::string_view lang) {
    if (change.kind == "move") {
        i18n::TrValue from = change.move_from_par == 0
                                 ? i18n::TrValue(std::string("?"))
                                 : i18n::TrValue(static_cast<long long>(change.move_from_par));
        return i18n::tr("kind_move", lang, {{"p", from}});
    }
    return i18n::tr("kind_" + change.kind, lang);
}

}  // namespace lumenta::output_docx
