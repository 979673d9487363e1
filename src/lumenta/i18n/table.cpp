/*
 * Joins the separate groups of entries into one index by key, which find() and size() share. The
 * index is built on first use and only read afterwards. It holds views and pointers into the
 * groups, so their entries must live as long as the program.
 */
#include "lumenta/i18n/table.h"

#include <string>
#include <unordered_map>

namespace lumenta::i18n::detail {

namespace {

using Index = std::unordered_map<std::string_view, const Texts*>;

Index build_index() {
    Index index;
    for (const auto group :
         {window_entries(), run_entries(), update_entries(), document_entries(), proof_entries()}) {
        for (const Entry& entry : group) {
            // emplace() keeps the first entry when a key occurs twice.
            index.emplace(entry.key, &entry.texts);
        }
    }
    return index;
}

const Index& index() {
    static const Index built = build_index();
    return built;
}

}  // namespace

std::string_view text_for(const Texts& texts, std::string_view lang) {
    if (lang == "de")
        return texts.de;
    if (lang == "en")
        return texts.en;
    if (lang == "fr")
        return texts.fr;
    if (lang == "it")
        return texts.it;
    if (lang == "es")
        return texts.es;
    if (lang == "pt")
        return texts.pt;
    if (lang == "nl")
        return texts.nl;
    if (lang == "pl")
        return texts.pl;
    if (lang == "tr")
        return texts.tr;
    // An unknown code gives an empty text, which makes choose_text() try the next language.
    return {};
}

const Texts* find(std::string_view key) {
    const Index& idx = index();
    const auto it = idx.find(key);
    return it == idx.end() ? nullptr : it->second;
}

std::size_t size() {
    return index().size();
}

}  // namespace lumenta::i18n::detail
