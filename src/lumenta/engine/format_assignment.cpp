// Paragraph formats for the result paragraphs, and the count of format changes.

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "lumenta/engine/detail.h"
#include "lumenta/text/unicode.h"

namespace lumenta::engine::detail {

namespace {

// Finds, from a cursor onwards, the first paragraph whose normalised text equals a given one.
class ForwardFinder {
  public:
    // `normalised` must outlive the finder.
    explicit ForwardFinder(const std::vector<std::string>& normalised) {
        for (std::size_t k = 0; k < normalised.size(); ++k) {
            positions_[normalised[k]].push_back(k);
        }
    }

    // Position of the first match at or after the cursor; moves the cursor past it.
    std::optional<std::size_t> find(const std::string& normalised) {
        const auto it = positions_.find(normalised);
        if (it == positions_.end()) {
            return std::nullopt;
        }
        const auto& list = it->second;
        const auto at = std::lower_bound(list.begin(), list.end(), cursor_);
        if (at == list.end()) {
            return std::nullopt;
        }
        cursor_ = *at + 1;
        return *at;
    }

  private:
    std::unordered_map<std::string_view, std::vector<std::size_t>> positions_;
    std::size_t cursor_ = 0;
};

}  // namespace

int assign_formats(std::vector<DiffParagraph>& paragraphs,
                   const std::vector<std::string>& old_collapsed,
                   const std::vector<ParaFormat>* old_formats,
                   const std::vector<std::string>& new_collapsed,
                   const std::vector<ParaFormat>* new_formats) {
    const bool use_new = new_formats != nullptr && !new_formats->empty();
    const bool use_old = old_formats != nullptr && !old_formats->empty();
    if (!use_new && !use_old) {
        return 0;
    }
    const std::vector<std::string> none;
    ForwardFinder new_finder(use_new ? new_collapsed : none);
    ForwardFinder old_finder(use_old ? old_collapsed : none);
    int changes = 0;
    for (DiffParagraph& p : paragraphs) {
        const std::string new_text = use_new ? text::collapse_spaces(p.plain_new()) : "";
        const std::string old_text = use_old ? text::collapse_spaces(p.plain_old()) : "";
        std::optional<ParaFormat> new_fmt;
        std::optional<ParaFormat> old_fmt;
        if (!new_text.empty() && use_new) {
            if (const auto k = new_finder.find(new_text); k && *k < new_formats->size()) {
                new_fmt = (*new_formats)[*k];
                p.fmt = new_fmt;
            }
        }
        if (!old_text.empty() && use_old) {
            if (const auto k = old_finder.find(old_text); k && *k < old_formats->size()) {
                old_fmt = (*old_formats)[*k];
                if (!p.fmt) {
                    p.fmt = old_fmt;
                }
            }
        }
        if (new_fmt && old_fmt && !(*new_fmt == *old_fmt)) {
            ++changes;
        }
    }
    return changes;
}

}  // namespace lumenta::engine::detail
