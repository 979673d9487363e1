#include "lumenta/verify/check.h"

#include <algorithm>
#include <numeric>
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

const std::string& no_text() {
    static const std::string none;
    return none;
}

// The paragraphs a view must give, in the redline's order, each with whether it is excepted.
// The texts are the readings' own, not copies: they must outlive the slots.
struct Slots {
    std::vector<const std::string*> texts;
    std::vector<bool> excepted;

    void add(const std::string& text, bool skip) {
        texts.push_back(&text);
        excepted.push_back(skip);
    }
};

const std::string& at(const std::vector<std::string>& list, std::size_t i) {
    return i < list.size() ? list[i] : no_text();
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
            slots.add(no_text(), true);
        }
    }
    for (; k < e.old_paragraphs->size(); ++k) {
        slots.add((*e.old_paragraphs)[k], false);
    }
    return slots;
}

// The words of `paragraphs[0, count)` and of `more` as the options see them, one entry per
// paragraph, sorted: equal for two lists that hold the same paragraphs in any order.
std::vector<std::vector<std::string>> sorted_words(
    const std::vector<const std::string*>& paragraphs, std::size_t count,
    const std::vector<std::string>& more, const engine::CompareOptions& options) {
    std::vector<std::vector<std::string>> words;
    for (std::size_t i = 0; i < std::min(count, paragraphs.size()); ++i) {
        words.push_back(option_words(*paragraphs[i], options));
    }
    for (const auto& p : more) {
        words.push_back(option_words(p, options));
    }
    std::sort(words.begin(), words.end());
    return words;
}

// One view checked paragraph by paragraph as it is read back, nothing of it held while it
// agrees, word by word as the options see the words: the first paragraph (1-based) that
// departs from its slot; `excepted` positions match anything found there.
// With `keep_after_difference` the paragraphs found from the first difference on are kept, so
// that a view holding the expected paragraphs in another order can be named so.
class ViewCheck {
  public:
    ViewCheck(const std::vector<const std::string*>& expected, const std::vector<bool>& excepted,
              const engine::CompareOptions& options, bool keep_after_difference)
        : expected_(expected),
          excepted_(excepted),
          options_(options),
          keep_(keep_after_difference) {}

    void take(std::string found) {
        const std::size_t i = count_++;
        if (!difference_ && !agrees(i, found)) {
            difference_ = Difference{i + 1, i < expected_.size() ? excerpt(*expected_[i]) : "",
                                     excerpt(found)};
            difference_->expected_missing = i >= expected_.size();
        }
        if (difference_ && keep_) {
            after_.push_back(std::move(found));
        }
    }

    void restart() {
        count_ = 0;
        difference_.reset();
        after_.clear();
    }

    ParagraphSink sink() {
        return {[this](std::string p) { take(std::move(p)); }, [this] { restart(); }};
    }

    // The first difference, once every paragraph found was taken.
    std::optional<Difference> difference() const {
        if (difference_ || count_ >= expected_.size()) {
            return difference_;
        }
        Difference d{count_ + 1, excerpt(*expected_[count_]), {}};
        d.found_missing = true;
        return d;
    }

    // Every paragraph found is an expected one, in another order. Asks for
    // keep_after_difference and no excepted position: the paragraphs before the first
    // difference then agree with their slots word for word, so their slots stand for them.
    bool reordered() const {
        const std::optional<Difference> d = difference();
        const std::size_t agreed = d ? d->position - 1 : count_;
        return sorted_words(expected_, agreed, after_, options_) ==
               sorted_words(expected_, expected_.size(), {}, options_);
    }

  private:
    bool agrees(std::size_t i, const std::string& found) const {
        if (i < excepted_.size() && excepted_[i]) {
            return true;
        }
        return i < expected_.size() &&
               (found == *expected_[i] ||
                option_words(found, options_) == option_words(*expected_[i], options_));
    }

    const std::vector<const std::string*>& expected_;
    const std::vector<bool>& excepted_;
    const engine::CompareOptions& options_;
    bool keep_;
    std::size_t count_ = 0;
    std::optional<Difference> difference_;
    std::vector<std::string> after_;
};

// A view's check of its slots; whether the paragraphs came in another order is asked only
// where nothing is excepted.
class SlotCheck {
  public:
    SlotCheck(Check check, const Slots& slots, const engine::CompareOptions& options)
        : check_(check),
          ask_order_(std::find(slots.excepted.begin(), slots.excepted.end(), true) ==
                     slots.excepted.end()),
          view_(slots.texts, slots.excepted, options, ask_order_) {}

    ParagraphSink sink() { return view_.sink(); }

    CheckResult result() const {
        CheckResult result{check_, view_.difference()};
        if (result.difference && ask_order_) {
            result.difference->reordered = view_.reordered();
        }
        return result;
    }

  private:
    Check check_;
    bool ask_order_;
    ViewCheck view_;
};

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

// The words of a PDF's text layer as the PDF reader gives them; none when it cannot be read.
std::vector<std::string> pdf_words(const std::filesystem::path& pdf) {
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
    return found;
}

// `found` is `expected`, or `expected` with a note mark set into it on the same line: a run
// of digits ("Vertrag1", "Recht2,") or of small Roman numerals, as endnotes are numbered by
// default ("Vertragii", never before the word); a mark does not follow a character of its
// own kind ("9001" is no "900" with a mark). Both case-folded.
bool same_or_marked(std::string_view found, std::string_view expected) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const auto roman = [](char c) { return c == 'i' || c == 'v' || c == 'x'; };
    constexpr std::size_t MAX_ROMAN = 4;  // "viii"
    const std::size_t common = static_cast<std::size_t>(
        std::mismatch(found.begin(), found.end(), expected.begin(), expected.end()).first -
        found.begin());
    if (common == found.size()) {
        return common == expected.size();
    }
    // A mark of `kind`, of at most `longest` characters, set in where the two part.
    const auto marked = [&](auto kind, std::size_t longest) {
        std::size_t mark = common;
        while (mark < found.size() && mark - common < longest && kind(found[mark])) {
            ++mark;
        }
        return mark > common && (common == 0 || !kind(found[common - 1])) &&
               found.substr(mark) == expected.substr(common);
    };
    // Letters before a word are no mark of it: they may be a word of their own ("i").
    return marked(digit, found.size()) || (common > 0 && marked(roman, MAX_ROMAN));
}

std::vector<std::string> folded(std::vector<std::string> words) {
    for (std::string& w : words) {
        w = text::to_lower(w);
    }
    return words;
}

// The words of a laid-out page matched against the words a document must show, in order but
// with room for what a layout adds and moves: each expected word is looked for among the
// found words not yet used, from NATIVE_PDF_MAX_GAP words before the furthest match to as far
// after it, the earliest first. A word that a layout moved ahead (a cell's last line printed
// beside the next cell's first, a float after its anchor) is taken there, and the words it
// passed over are found next, where they stand; one printed before its anchor is found behind.
// A word may be split into several found words (a format change inside it) and carry a note
// mark.
class LayoutMatch {
  public:
    explicit LayoutMatch(std::vector<std::string> found)
        : found_(folded(std::move(found))), skip_(found_.size() + 1) {
        std::iota(skip_.begin(), skip_.end(), std::size_t{0});
    }

    // Uses the found words of the next expected word; false when it is not there.
    bool take(const std::string& expected) {
        const std::size_t from = next_ - std::min(next_, NATIVE_PDF_MAX_GAP);
        const std::size_t to = std::min(found_.size(), next_ + NATIVE_PDF_MAX_GAP + 1);
        for (std::size_t at = unused_from(from); at < to; at = unused_from(at + 1)) {
            if (const std::size_t n = words_at(at, expected)) {
                use(at, n);
                next_ = std::max(next_, at + n);
                return true;
            }
        }
        return false;
    }

    // The found word where the search goes on, or nothing at the end.
    std::optional<std::string> next_word() const {
        return next_ < found_.size() ? std::optional(found_[next_]) : std::nullopt;
    }

  private:
    // How many unused found words from `at` on make up `expected`; 0 when they do not.
    std::size_t words_at(std::size_t at, const std::string& expected) const {
        std::string joined;
        for (std::size_t k = at;
             k < found_.size() && skip_[k] == k && joined.size() < expected.size(); ++k) {
            joined += found_[k];
            if (same_or_marked(joined, expected)) {
                return k - at + 1;
            }
        }
        return 0;
    }

    void use(std::size_t at, std::size_t n) {
        for (std::size_t k = at; k < at + n; ++k) {
            skip_[k] = k + 1;
        }
    }

    // The first unused found word at or after `at` (found_.size() when none is left).
    std::size_t unused_from(std::size_t at) {
        while (skip_[at] != at) {
            skip_[at] = skip_[skip_[at]];  // halves the path for later searches
            at = skip_[at];
        }
        return at;
    }

    std::vector<std::string> found_;
    // Per found word, itself while unused; once used, a later index towards the next unused one.
    std::vector<std::size_t> skip_;
    std::size_t next_ = 0;  // after the furthest match
};

}  // namespace

appendix::Verification verify_docx(const std::filesystem::path& redline, const DocxExpectation& e) {
    appendix::Verification v;
    const std::set<std::size_t> unmarked(e.unmarked.begin(), e.unmarked.end());
    v.excepted = unmarked.size();
    const Slots accept = accept_slots(e, unmarked);
    const Slots reject = reject_slots(e, unmarked);
    try {
        // Each view is checked as it is read back (the two on the read-back's two threads):
        // its paragraphs are never held.
        SlotCheck accepted(Check::accept_all, accept, e.options);
        SlotCheck rejected(Check::reject_all, reject, e.options);
        read_back_docx(redline, accepted.sink(), rejected.sink());
        v.checks.push_back(accepted.result());
        v.checks.push_back(rejected.result());
    } catch (const std::exception&) {
        const auto unreadable = [](const Slots& s) {
            Difference d{1, s.texts.empty() ? std::string() : excerpt(*s.texts.front()), {}};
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
    const std::vector<std::string> found = pdf_words(pdf);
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

appendix::Verification verify_native_pdf(const std::filesystem::path& pdf,
                                         const engine::CompareResult& result,
                                         const std::vector<std::vector<std::size_t>>& body_shown,
                                         const std::vector<std::size_t>& unmarked,
                                         std::string_view lang) {
    const std::set<std::size_t> skipped(unmarked.begin(), unmarked.end());
    std::vector<std::string> expected;
    appendix::Verification v;
    for (const auto& shown : body_shown) {
        std::string line;
        for (const std::size_t i : shown) {
            if (i >= result.paragraphs.size()) {
                continue;
            }
            if (skipped.contains(i)) {
                ++v.excepted;
                continue;
            }
            for (const auto& s : result.paragraphs[i].segments) {
                line += s.text;
            }
        }
        for (std::string& w : text::split_words(line)) {
            expected.push_back(std::move(w));
        }
    }
    // The appendix quotes the document's words: the search never reaches it.
    std::vector<std::string> found = pdf_words(pdf);
    const std::vector<std::string> title = text::split_words(i18n::tr("doc_appendix", lang));
    if (const auto at = std::find_end(found.begin(), found.end(), title.begin(), title.end());
        !title.empty() && at != found.end()) {
        found.erase(at, found.end());
    }
    LayoutMatch match(std::move(found));
    CheckResult check{Check::pdf_text, std::nullopt};
    const std::vector<std::string> wanted = folded(expected);
    for (std::size_t e = 0; e < wanted.size(); ++e) {
        if (!match.take(wanted[e])) {
            const auto next = match.next_word();
            check.difference = Difference{e + 1, expected[e], next.value_or("")};
            check.difference->found_missing = !next;
            break;
        }
    }
    v.checks.push_back(std::move(check));
    return v;
}

}  // namespace lumenta::verify
