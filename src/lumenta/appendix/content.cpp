// The appendix record, section by section in reading order.

#include "lumenta/appendix/content.h"

#include <ctime>

#include "lumenta/branding/branding.h"
#include "lumenta/i18n/i18n.h"

namespace lumenta::appendix {

namespace {

using i18n::tr;

// Only the label is looked up; the value must come as finished text in the output language.
LabelValue line(std::string_view key, std::string_view lang, std::string value) {
    return {tr(key, lang), std::move(value)};
}

// Filled by position, so the order must follow the fields of Legend: the title, then a sample word
// and its explanation for each kind.
Legend legend(std::string_view lang) {
    return {tr("legend_title", lang),    tr("legend_word_deleted", lang),
            tr("legend_deleted", lang),  tr("legend_word_inserted", lang),
            tr("legend_inserted", lang), tr("legend_word_moved", lang),
            tr("legend_moved", lang)};
}

// Shows only the last component of each path, so the user's folders do not appear in the appendix.
std::vector<LabelValue> particulars(const AppendixInput& in) {
    return {
        line("doc_old", in.lang, in.file_old.filename().string()),
        line("doc_new", in.lang, in.file_new.filename().string()),
        line("doc_time", in.lang, time_text(in.time)),
        line("doc_version", in.lang, "ParaLoom " + std::string(PROGRAM_VERSION)),
    };
}

// The letters are the argument names the message refers to, so renaming one here means changing
// the message texts as well.
std::string maker_line(std::string_view lang) {
    return tr("doc_created", lang,
              {{"p", std::string(branding::PRODUCT)},
               {"c", std::string(branding::COMPANY)},
               {"a", std::string(branding::COMPANY_ADDRESS)},
               {"f", std::string(branding::COMPANY_FN)},
               {"g", std::string(branding::COMPANY_COURT)},
               {"w", std::string(branding::COMPANY_WEB)}});
}

// An empty author falls back to the product name, so the line always gets a name to show.
std::string author_line(std::string_view author, std::string_view lang) {
    const std::string name = author.empty() ? std::string(branding::PRODUCT) : std::string(author);
    return tr("doc_author_named", lang, {{"a", name}});
}

// Each value tells whether the difference is ignored: "on" beside the case option means that case
// did not count in the comparison.
OptionsBlock options_block(const engine::CompareOptions& options, std::string_view lang) {
    const auto on_off = [&](bool on) { return tr(on ? "opt_on" : "opt_off", lang); };
    return {tr("options_title", lang),
            {line("opt_case", lang, on_off(options.ignore_case)),
             line("opt_punct", lang, on_off(options.ignore_punctuation)),
             line("opt_format", lang, on_off(options.ignore_formatting))}};
}

// The first three counts are words, the fourth is a number of format changes, which has no
// revision mark of its own and stays plain. The similarity is formatted first and then set into a
// whole sentence.
Summary summary(const engine::CompareResult& r, std::string_view lang) {
    return {tr("summary_title", lang),
            {{r.words_inserted, tr("summary_inserted", lang), CountMark::inserted},
             {r.words_deleted, tr("summary_deleted", lang), CountMark::deleted},
             {r.words_moved, tr("summary_moved", lang), CountMark::moved},
             {r.format_changes, tr("summary_format", lang), CountMark::plain}},
            tr("summary_similarity", lang, {{"s", engine::format_similarity(r.similarity())}})};
}

Schedule schedule(const std::vector<engine::ChangeRecord>& changes, std::string_view lang) {
    Schedule s;
    s.heading = tr("doc_changes", lang);
    // The cells of each row below follow this order; a column moved here must be moved there too.
    s.columns = {tr("col_nr", lang), tr("col_kind", lang), tr("col_old", lang), tr("col_new", lang),
                 tr("col_par", lang)};
    s.rows.reserve(changes.size());
    for (const auto& change : changes) {
        s.rows.push_back({std::to_string(change.number), kind_text(change, lang), change.old_text,
                          change.new_text, std::to_string(change.paragraph_index)});
    }
    return s;
}

// --- proof -----------------------------------------------------------------------------

std::string side_name(Side side, std::string_view lang) {
    // Uses the same keys as the file names in the particulars, so a document is called the same in
    // the proof, the coverage block and there.
    return tr(side == Side::old_document ? "doc_old" : "doc_new", lang);
}

// Message arguments take numbers as long long, so sizes are converted here before they are passed
// on.
long long as_count(std::size_t n) {
    return static_cast<long long>(n);
}

// Keeps the order given and merges no ranges: pages 3, 4 and 7 give "3, 4, 7". An empty list gives
// an empty text, which item_text avoids by choosing another message.
std::string page_list(const std::vector<std::size_t>& pages) {
    std::string list;
    for (const std::size_t p : pages) {
        if (!list.empty()) {
            list += ", ";
        }
        list += std::to_string(p);
    }
    return list;
}

// One entry of a document's line, e.g. "Kommentare (2)".
std::string item_text(const CoverageItem& item, std::string_view lang) {
    const i18n::TrArgs n = {{"n", as_count(item.count)}};
    // There is no default branch, so a compiler that warns about unhandled enumerators points here
    // when a kind is added. The return after the switch serves values outside the enumeration.
    switch (item.kind) {
        case Omission::headers_footers:
            return tr("cov_headers_footers", lang, n);
        case Omission::notes:
            return tr("cov_notes", lang, n);
        case Omission::comments:
            return tr("cov_comments", lang, n);
        case Omission::text_boxes:
            return tr("cov_text_boxes", lang, n);
        case Omission::images:
            return tr("cov_images", lang, n);
        case Omission::charts:
            return tr("cov_charts", lang, n);
        case Omission::embedded_objects:
            return tr("cov_objects", lang, n);
        case Omission::formulas:
            return tr("cov_formulas", lang, n);
        case Omission::unmarked_fields:
            return tr("cov_unmarked", lang, n);
        case Omission::pdf_pages_without_text:
            // When only the number of pages is known, the wording without a page list is used.
            if (item.pages.empty()) {
                return tr("cov_pdf_pages_count", lang, n);
            }
            return tr("cov_pdf_pages", lang,
                      {{"n", as_count(item.count)}, {"p", page_list(item.pages)}});
        case Omission::pdf_repeated_lines:
            return tr("cov_pdf_repeated", lang);
        // The reader's own text is shown as it stands, without translation. Notes have a case here
        // for completeness, but coverage_block filters them out before calling.
        case Omission::reader_item:
        case Omission::reader_note:
            return item.text;
    }
    return item.text;
}

// Words the difference a check found: its position and the expected and found texts. The caller
// picks the key, so one function serves all checks.
std::string difference_text(std::string_view key, const Difference& d, std::string_view lang) {
    const auto shown = [&](const std::string& text, bool missing) {
        // Missing is tested before empty, so that a text which is not there at all reads
        // differently from one that is there but blank.
        return missing ? tr("verify_end", lang) : text.empty() ? tr("verify_empty", lang) : text;
    };
    return tr(key, lang,
              {{"n", as_count(d.position)},
               {"e", shown(d.expected, d.expected_missing)},
               {"f", shown(d.found, d.found_missing)}});
}

// The failure branches dereference c.difference without a test, so a result that is not ok must
// carry one. Accept and reject have a separate wording for texts that differ only in order; the
// PDF check has one failure wording.
std::string check_text(const CheckResult& c, std::string_view lang) {
    switch (c.check) {
        case Check::accept_all:
            return c.ok() ? tr("verify_accept_ok", lang)
                          : difference_text(c.difference->reordered ? "verify_accept_order"
                                                                    : "verify_accept_bad",
                                            *c.difference, lang);
        case Check::reject_all:
            return c.ok() ? tr("verify_reject_ok", lang)
                          : difference_text(c.difference->reordered ? "verify_reject_order"
                                                                    : "verify_reject_bad",
                                            *c.difference, lang);
        case Check::pdf_text:
            return c.ok() ? tr("verify_pdf_ok", lang)
                          : difference_text("verify_pdf_bad", *c.difference, lang);
    }
    return {};
}

// Builds one line from up to three checks. The label gives the overall outcome, the value the
// sentences for the single checks.
LabelValue verification_line(const Verification& v, std::string_view lang) {
    if (!v.performed()) {
        return line("verify_label", lang, tr("verify_none", lang));
    }
    std::string value;
    const CheckResult* accept = v.find(Check::accept_all);
    const CheckResult* reject = v.find(Check::reject_all);
    // Two passed checks share one sentence. If either failed or was not made, those present are
    // worded one by one, accept before reject.
    if (accept != nullptr && reject != nullptr && accept->ok() && reject->ok()) {
        value = tr("verify_both_ok", lang);
    } else {
        for (const CheckResult* c : {accept, reject}) {
            if (c != nullptr) {
                value += (value.empty() ? "" : " ") + check_text(*c, lang);
            }
        }
    }
    // The PDF sentence is added in either case; the joint sentence above does not cover it.
    if (const CheckResult* pdf = v.find(Check::pdf_text)) {
        value += (value.empty() ? "" : " ") + check_text(*pdf, lang);
    }
    // Exceptions are only reported. They do not change the label, which rests on the checks.
    if (v.excepted > 0) {
        value += " " + tr("verify_excepted", lang, {{"n", as_count(v.excepted)}});
    }
    // One failed check is enough for the failed label, even though the value may also hold
    // sentences for checks that passed.
    return line(v.passed() ? "verify_done" : "verify_failed", lang, std::move(value));
}

}  // namespace

std::vector<LabelValue> proof_lines(const Proof& proof, std::string_view lang) {
    std::vector<LabelValue> lines{verification_line(proof.verification, lang)};
    for (std::size_t i = 0; i < proof.inputs.size(); ++i) {
        const InputEvidence& e = proof.inputs[i];
        // Position decides the side: the first input is the old document and any later one the
        // new, so whoever fills proof.inputs must put the old document first.
        const Side side = i == 0 ? Side::old_document : Side::new_document;
        lines.push_back(
            {tr("evidence_label", lang, {{"d", side_name(side, lang)}}),
             tr("evidence_value", lang,
                {{"h", e.sha256}, {"b", static_cast<long long>(e.bytes)}, {"f", e.format}})});
    }
    return lines;
}

// An absent list gives no block at all, while an empty one gives a block saying that nothing was
// left out. Callers must keep "not determined" and "nothing found" apart.
std::optional<CoverageBlock> coverage_block(const Proof& proof, std::string_view lang) {
    if (!proof.coverage) {
        return std::nullopt;
    }
    CoverageBlock block;
    block.title = tr("cov_title", lang);
    // One pass per side puts the old document's line first, however the items are mixed in the
    // list. A side without items gets no line.
    for (const Side side : {Side::old_document, Side::new_document}) {
        std::string items;
        for (const CoverageItem& item : *proof.coverage) {
            // Notes are held back here because each gets a line of its own after both documents.
            if (item.side == side && item.kind != Omission::reader_note) {
                items += (items.empty() ? "" : "; ") + item_text(item, lang);
            }
        }
        if (!items.empty()) {
            block.lines.push_back(
                tr("cov_side", lang, {{"d", side_name(side, lang)}, {"l", items}}));
        }
    }
    for (const CoverageItem& item : *proof.coverage) {
        if (item.kind == Omission::reader_note) {
            block.lines.push_back(
                tr("cov_note", lang, {{"d", side_name(item.side, lang)}, {"t", item.text}}));
        }
    }
    // Notes do not count as omissions: a list holding only notes still opens with "nothing left
    // out", followed by the notes. For an empty list this is the only line, which keeps the block
    // from being empty.
    if (!leaves_something_out(*proof.coverage)) {
        block.lines.insert(block.lines.begin(), tr("cov_none", lang));
    }
    return block;
}

// in.result is dereferenced at once and must not be null. Parts that do not apply stay unset, and
// the renderers can tell from that what to leave away.
AppendixContent build_appendix(const AppendixInput& in) {
    const engine::CompareResult& result = *in.result;
    AppendixContent c;
    c.heading = tr("doc_appendix", in.lang);
    c.legend = legend(in.lang);
    c.particulars = particulars(in);
    c.proof = proof_lines(in.proof, in.lang);
    c.maker_line = maker_line(in.lang);
    c.author_line = author_line(in.author, in.lang);
    if (in.options) {
        c.options = options_block(*in.options, in.lang);
    }
    // Exactly one of the note and the summary is set. The schedule needs both a difference and
    // in.detail.
    if (result.identical()) {
        c.identical_note = tr("doc_scope_identical", in.lang);
    } else {
        c.summary = summary(result, in.lang);
        if (in.detail) {
            c.schedule = schedule(result.changes, in.lang);
        }
    }
    // Set for identical results too, since equal texts say nothing about the parts that were not
    // compared.
    c.coverage = coverage_block(in.proof, in.lang);
    c.disclaimer_title = tr("disclaimer_title", in.lang);
    c.disclaimer = tr("disclaimer", in.lang);
    return c;
}

// Any kind but "move" is appended to "kind_" to form the message key, so a new kind needs a
// message of that name.
std::string kind_text(const engine::ChangeRecord& change, std::string_view lang) {
    if (change.kind == "move") {
        // Paragraph 0 means the source is not known and shows as "?". Both branches are wrapped in
        // TrValue because the conditional needs one common type for text and number.
        i18n::TrValue from = change.move_from_par == 0
                                 ? i18n::TrValue(std::string("?"))
                                 : i18n::TrValue(static_cast<long long>(change.move_from_par));
        return tr("kind_move", lang, {{"p", from}});
    }
    return tr("kind_" + change.kind, lang);
}

// localtime_r fills the caller's own struct, whereas localtime shares a static one between
// threads. With a four-digit year the text has 17 characters and fits the buffer; strftime returns
// 0 for one that does not fit, which would give an empty string.
std::string time_text(std::chrono::system_clock::time_point when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&t, &local);
    char buffer[32];
    const std::size_t n = std::strftime(buffer, sizeof buffer, "%d.%m.%Y, %H:%M", &local);
    return std::string(buffer, n);
}

// Sets every field by name, so the defaults of AppendixInput do not apply: an empty lang is passed
// on as empty, not as "de". The result is held by pointer only for the length of the call.
AppendixContent build_appendix(const engine::CompareResult& result,
                               const std::filesystem::path& file_old,
                               const std::filesystem::path& file_new, std::string_view author,
                               std::string_view lang, bool detail,
                               const std::optional<engine::CompareOptions>& options,
                               std::chrono::system_clock::time_point time) {
    return build_appendix(AppendixInput{.result = &result,
                                        .file_old = file_old,
                                        .file_new = file_new,
                                        .author = std::string(author),
                                        .lang = std::string(lang),
                                        .detail = detail,
                                        .options = options,
                                        .time = time,
                                        .proof = {}});
}

}  // namespace lumenta::appendix
