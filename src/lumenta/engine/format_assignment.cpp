// Paragraph formats for the result paragraphs, and the count of format changes.

#include <algorithm>
#include <cstdint>
#include <optional>

#include "lumenta/engine/detail.h"
#include "lumenta/text/unicode.h"

namespace lumenta::engine::detail {

namespace {

// Finds, from a cursor onwards, the first paragraph whose normalised text equals a given one.
// The positions are kept sorted by (text, position): 4 bytes a paragraph.
class ForwardFinder {
  public:
    // `normalised` must outlive the finder.
    explicit ForwardFinder(std::span<const std::string_view> normalised) : texts_(normalised) {
        order_.resize(normalised.size());
        for (std::size_t k = 0; k < order_.size(); ++k) {
            order_[k] = static_cast<std::uint32_t>(k);
        }
        std::sort(order_.begin(), order_.end(), [&](std::uint32_t x, std::uint32_t y) {
            return texts_[x] != texts_[y] ? texts_[x] < texts_[y] : x < y;
        });
    }

    // Position of the first match at or after the cursor; moves the cursor past it.
    std::optional<std::size_t> find(std::string_view normalised) {
        const auto at = std::lower_bound(order_.begin(), order_.end(), normalised,
                                         [&](std::uint32_t k, std::string_view t) {
                                             return texts_[k] != t ? texts_[k] < t : k < cursor_;
                                         });
        if (at == order_.end() || texts_[*at] != normalised) {
            return std::nullopt;
        }
        cursor_ = *at + 1;
        return *at;
    }

  private:
    std::span<const std::string_view> texts_;
    std::vector<std::uint32_t> order_;
    std::size_t cursor_ = 0;
};

// collapse_spaces of the paragraph's text on one side, without a copy when it is one
// collapsed run (an equal or a whole inserted or deleted paragraph).
std::string_view side_text(const Paragraph& p, bool new_side, std::string& buffer) {
    const auto on_side = [&](Op op) {
        return op == Op::equal || op == (new_side ? Op::insert : Op::del) ||
               op == (new_side ? Op::move_to : Op::move_from);
    };
    const Run* only = nullptr;
    std::size_t count = 0;
    for (const Run& r : p.runs) {
        if (on_side(r.op)) {
            only = &r;
            ++count;
        }
    }
    if (count == 1 && text::is_collapsed(only->text)) {
        return only->text;
    }
    buffer = text::collapse_spaces(new_side ? p.plain_new() : p.plain_old());
    return buffer;
}

}  // namespace

int assign_formats(std::vector<Paragraph>& paragraphs, const TextList& old_collapsed,
                   const std::vector<ParaFormat>* old_formats, const TextList& new_collapsed,
                   const std::vector<ParaFormat>* new_formats) {
    const bool use_new = new_formats != nullptr && !new_formats->empty();
    const bool use_old = old_formats != nullptr && !old_formats->empty();
    if (!use_new && !use_old) {
        return 0;
    }
    ForwardFinder new_finder(use_new ? new_collapsed.views() : std::span<const std::string_view>{});
    ForwardFinder old_finder(use_old ? old_collapsed.views() : std::span<const std::string_view>{});
    int changes = 0;
    std::string new_buffer;
    std::string old_buffer;
    for (Paragraph& p : paragraphs) {
        const ParaFormat* new_fmt = nullptr;
        const ParaFormat* old_fmt = nullptr;
        if (use_new) {
            const std::string_view new_text = side_text(p, true, new_buffer);
            if (!new_text.empty()) {
                if (const auto k = new_finder.find(new_text); k && *k < new_formats->size()) {
                    new_fmt = &(*new_formats)[*k];
                    p.fmt = new_fmt;
                }
            }
        }
        if (use_old) {
            const std::string_view old_text = side_text(p, false, old_buffer);
            if (!old_text.empty()) {
                if (const auto k = old_finder.find(old_text); k && *k < old_formats->size()) {
                    old_fmt = &(*old_formats)[*k];
                    if (p.fmt == nullptr) {
                        p.fmt = old_fmt;
                    }
                }
            }
        }
        if (new_fmt != nullptr && old_fmt != nullptr && !(*new_fmt == *old_fmt)) {
            ++changes;
        }
    }
    return changes;
}

}  // namespace lumenta::engine::detail
