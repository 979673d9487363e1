#include "lumenta/verify/check.h"

#include <algorithm>
#include <set>

#include "lumenta/branding/branding.h"
#include "lumenta/extract/extract.h"
#include "lumenta/i18n/i18n.h"
#include "lumenta/output_pdf/redline_parts.h"
#include "lumenta/text/unicode.h"
#include "lumenta/verify/readback.h"
#include "lumenta/verify/words.h"

namespace lumenta::verify {

namespace {

using appendix::Check;
using appendix::CheckResult;
using appendix::Difference;

// The paragraphs a view must give, in the redline's order, each with whether it is excepted.
struct Slots {
    std::vector<std::string> texts;
    std::vector<bool> excepted;

    void add(std::string text, bool skip) {
        texts.push_back(std::move(text));
        excepted.push_back(skip);
    }
};

const std::string& at(const std::vector<std::string>& list, std::size_t i) {
    static const std::string none;
    return i < list.size() ? list[i] : none;
}

// Accepting: one paragraph per result paragraph that the new document has.
Slots accept_slots(const DocxExpectation& e, const std::set<std::size_t>& unmarked) {
    Slots slots;
    std::size_t j = 0;
    // A native result goes on with the paragraphs of headers, footers and notes after the
    // body's: the slots end with the new document's paragraphs.
    for (std::size_t i = 0; i < e.result->paragraphs.size() && j < e.new_paragraphs->size(); ++i) {
        if (e.result->paragraphs[i].break_op != engine::OP_DELETE) {
            slots.add(at(*e.new_paragraphs, j++), unmarked.contains(i));
        }
    }
    // Paragraphs the result does not account for still have to be there.
    for (; j < e.new_paragraphs->size(); ++j) {
        slots.add((*e.new_paragraphs)[j], false);
    }
    return slots;
}

// Rejecting: one per result paragraph that the old document has, plus inserted paragraphs
// left unmarked (they stay when everything is rejected).
Slots reject_slots(const DocxExpectation& e, const std::set<std::size_t>& unmarked) {
    Slots slots;
    std::size_t k = 0;
    for (std::size_t i = 0; i < e.result->paragraphs.size() && k < e.old_paragraphs->size(); ++i) {
        const bool skip = unmarked.contains(i);
        if (e.result->paragraphs[i].break_op != engine::OP_INSERT) {
            slots.add(at(*e.old_paragraphs, k++), skip);
        } else if (skip) {
            slots.add({}, true);
        }
    }
    for (; k < e.old_paragraphs->size(); ++k) {
        slots.add((*e.old_paragraphs)[k], false);
    }
    return slots;
}

// The paragraphs' words as the options see them, sorted: equal for two lists that hold the
// same paragraphs in any order.
std::vector<std::vector<std::string>> sorted_words(const std::vector<std::string>& paragraphs,
                                                   const engine::CompareOptions& options) {
    std::vector<std::vector<std::string>> words;
    for (const auto& p : paragraphs) {
        words.push_back(option_words(p, options));
    }
    std::sort(words.begin(), words.end());
    return words;
}

CheckResult view_check(Check check, const std::vector<std::string>& found, const Slots& slots,
                       const engine::CompareOptions& options) {
    CheckResult result{check, first_difference(found, slots.texts, slots.excepted, options)};
    if (result.difference &&
        std::find(slots.excepted.begin(), slots.excepted.end(), true) == slots.excepted.end()) {
        result.difference->reordered =
            sorted_words(found, options) == sorted_words(slots.texts, options);
    }
    return result;
}

// The page footer of the redline PDF, as words: drawn on every page, read between the pages'
// text when the reader keeps it.
std::vector<std::string> footer_words() {
    return text::split_words(output_pdf::detail::footer_maker_line());
}

bool footer_at(const std::vector<std::string>& found, std::size_t at_word,
               const std::vector<std::string>& footer, const std::string& page_word) {
    if (at_word + footer.size() + 2 > found.size() ||
        !std::equal(footer.begin(), footer.end(), found.begin() + static_cast<long>(at_word))) {
        return false;
    }
    const std::string& number = found[at_word + footer.size() + 1];
    return found[at_word + footer.size()] == page_word && !number.empty() &&
           std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::optional<Difference> first_difference(const std::vector<std::string>& found,
                                           const std::vector<std::string>& expected,
                                           const std::vector<bool>& excepted,
                                           const engine::CompareOptions& options) {
    const std::size_t n = std::max(found.size(), expected.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (i < excepted.size() && excepted[i] && i < found.size()) {
            continue;
        }
        const bool both = i < found.size() && i < expected.size();
        if (both && option_words(found[i], options) == option_words(expected[i], options)) {
            continue;
        }
        Difference d{i + 1, i < expected.size() ? excerpt(expected[i]) : std::string(),
                     i < found.size() ? excerpt(found[i]) : std::string()};
        d.expected_missing = i >= expected.size();
        d.found_missing = i >= found.size();
        return d;
    }
    return std::nullopt;
}

appendix::Verification verify_docx(const std::filesystem::path& redline, const DocxExpectation& e) {
    appendix::Verification v;
    const std::set<std::size_t> unmarked(e.unmarked.begin(), e.unmarked.end());
    v.excepted = unmarked.size();
    const Slots accept = accept_slots(e, unmarked);
    const Slots reject = reject_slots(e, unmarked);
    try {
        const ReadBack back = read_back_docx(redline);
        v.checks.push_back(view_check(Check::accept_all, back.accepted, accept, e.options));
        v.checks.push_back(view_check(Check::reject_all, back.rejected, reject, e.options));
    } catch (const std::exception&) {
        const auto unreadable = [](const Slots& s) {
            Difference d{1, s.texts.empty() ? std::string() : excerpt(s.texts.front()), {}};
            d.expected_missing = s.texts.empty();
            d.found_missing = true;
            return d;
        };
        v.checks.push_back({Check::accept_all, unreadable(accept)});
        v.checks.push_back({Check::reject_all, unreadable(reject)});
    }
    return v;
}

std::vector<std::string> redline_words(const engine::CompareResult& result, std::string_view lang) {
    std::vector<std::string> words;
    const auto add = [&](std::string_view text) {
        for (std::string& w : text::split_words(text)) {
            words.push_back(std::move(w));
        }
    };
    for (const auto& p : result.paragraphs) {
        std::string line;
        for (const auto& s : p.segments) {
            line += s.text;
        }
        add(line);
        if (p.break_op == engine::OP_INSERT) {
            add(i18n::tr("pbreak_ins_marker", lang));
        } else if (p.break_op == engine::OP_DELETE) {
            add(i18n::tr("pbreak_del_marker", lang));
        }
    }
    return words;
}

appendix::Verification verify_pdf(const std::filesystem::path& pdf,
                                  const engine::CompareResult& result, std::string_view lang) {
    const std::vector<std::string> expected = redline_words(result, lang);
    std::vector<std::string> found;
    try {
        for (const auto& paragraph : extract::extract(pdf).paragraphs) {
            for (std::string& w : text::split_words(paragraph)) {
                found.push_back(std::move(w));
            }
        }
    } catch (const std::exception&) {
        found.clear();
    }
    const std::vector<std::string> footer = footer_words();
    const std::string page_word = i18n::tr("page", lang);
    std::size_t f = 0;
    appendix::Verification v;
    CheckResult check{Check::pdf_text, std::nullopt};
    for (std::size_t e = 0; e < expected.size(); ++e) {
        while (f < found.size() && found[f] != expected[e] &&
               footer_at(found, f, footer, page_word)) {
            f += footer.size() + 2;
        }
        if (f >= found.size() || found[f] != expected[e]) {
            check.difference = Difference{e + 1, expected[e], f < found.size() ? found[f] : ""};
            check.difference->found_missing = f >= found.size();
            break;
        }
        ++f;
    }
    v.checks.push_back(std::move(check));
    return v;
}

}  // namespace lumenta::verify
