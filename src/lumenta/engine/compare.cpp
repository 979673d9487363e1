/*
 * Runs a whole comparison in one call: both paragraph lists are size-checked, made valid,
 * collapsed and normalised, then diffed into a token stream that becomes paragraphs of runs. The
 * later steps rewrite those runs in place, so each depends on what the one before left. Texts are
 * passed on as views into earlier lists or the caller's strings, which have to outlive the steps.
 * Counts and the change list are read from the runs before these are moved into the result.
 */
#include "lumenta/engine/compare.h"

#include <algorithm>

#include "lumenta/engine/detail.h"
#include "lumenta/engine/parallel.h"
#include "lumenta/text/unicode.h"

namespace lumenta::engine {

namespace {

using detail::Op;
using detail::TextList;
using detail::Workers;

// `which` opens the message as its German subject, article included. Exactly MAX_PARAGRAPHS
// paragraphs still pass.
void check_size(const std::vector<std::string>& paragraphs, const char* which) {
    if (paragraphs.size() > MAX_PARAGRAPHS) {
        throw CompareLimitError(std::string(which) + " hat zu viele Absätze (" +
                                std::to_string(paragraphs.size()) + "; höchstens " +
                                std::to_string(MAX_PARAGRAPHS) +
                                " können verglichen werden). Vergleichen Sie bitte kleinere "
                                "Teile des Dokuments.");
    }
}

// The texts as the engine reads them: invalid UTF-8 bytes become U+FFFD, and a paragraph
// separator inside a text, which would end the paragraph early, reads as a space. Texts that
// need neither are not copied.
TextList engine_texts(const std::vector<std::string>& paragraphs) {
    const std::string_view mark = PARA_BREAK;
    TextList out;
    for (const std::string& p : paragraphs) {
        const bool valid = text::is_valid_utf8(p);
        if (valid && p.find(mark) == std::string::npos) {
            out.push_view(p);
            continue;
        }
        const std::string source = valid ? p : text::sanitize_utf8(p);
        std::string clean;
        clean.reserve(source.size());
        std::size_t from = 0;
        // With "a", a separator and "b", the first round appends "a" and a space and sets `from`
        // to 4, as the mark has 3 bytes; the tail "b" follows after the loop, giving "a b".
        for (auto at = source.find(mark); at != std::string::npos; at = source.find(mark, from)) {
            clean.append(source, from, at - from).push_back(' ');
            from = at + mark.size();
        }
        clean.append(source, from, std::string::npos);
        out.push_owned(std::move(clean));
    }
    return out;
}

// Each run is counted on its own; text spread over several runs is not joined first.
int count_words(const std::vector<detail::Paragraph>& paragraphs, Op op) {
    std::size_t n = 0;
    for (const auto& p : paragraphs) {
        for (const auto& r : p.runs) {
            if (r.op == op) {
                n += text::count_words(r.text);
            }
        }
    }
    return static_cast<int>(n);
}

int count_words(const TextList& paragraphs) {
    std::size_t n = 0;
    for (const std::string_view p : paragraphs.views()) {
        n += text::count_words(p);
    }
    return static_cast<int>(n);
}

}  // namespace

CompareResult compare(const std::vector<std::string>& old_paragraphs,
                      const std::vector<std::string>& new_paragraphs,
                      const std::optional<CompareOptions>& options,
                      const std::vector<ParaFormat>* old_formats,
                      const std::vector<ParaFormat>* new_formats) {
    using namespace detail;
    check_size(old_paragraphs, "Das Ursprungsdokument");
    check_size(new_paragraphs, "Das Vergleichsdokument");
    const CompareOptions opts = options.value_or(CompareOptions{});
    // One budget goes to both the diff and the move search, so their work adds up.
    WorkBudget budget;
    const TextList old_texts = engine_texts(old_paragraphs);
    const TextList new_texts = engine_texts(new_paragraphs);
    const TextList old_collapsed = collapse_all(old_texts.views());
    const TextList new_collapsed = collapse_all(new_texts.views());

    Workers workers;  // shared by the parallel searches, started by the first large one
    std::vector<Paragraph> paragraphs;
    {
        // The normalised texts serve only the diff, so this block frees them early; the collapsed
        // ones are needed again by assign_formats().
        const TextList old_norm = normalise_all(old_collapsed.views(), opts);
        const TextList new_norm = normalise_all(new_collapsed.views(), opts);
        paragraphs = stream_to_paragraphs(two_stage_stream(old_texts.views(), new_texts.views(),
                                                           old_norm.views(), new_norm.views(), opts,
                                                           &budget, &workers));
    }
    coalesce(paragraphs);
    refine_replacements(paragraphs);
    coalesce(paragraphs);
    // Runs after the refinement, because only runs still marked as deleted or inserted can become
    // moves; text already split off as unchanged stays out.
    detect_moves(paragraphs, &budget, &workers);
    coalesce(paragraphs);

    CompareResult result;
    result.format_changes =
        assign_formats(paragraphs, old_collapsed, old_formats, new_collapsed, new_formats);
    if (opts.ignore_formatting) {
        // The assignment above still has to run, since it also sets the paragraphs' formats.
        result.format_changes = 0;
    }
    result.changes = build_change_list(paragraphs);

    result.words_inserted = count_words(paragraphs, Op::insert);
    result.words_deleted = count_words(paragraphs, Op::del);
    // Only the destination is counted: a verbatim move of 5 words gives 5, not 10, and adds
    // nothing to the inserted or deleted words.
    result.words_moved = count_words(paragraphs, Op::move_to);
    result.words_total_old = count_words(old_texts);
    result.words_total_new = count_words(new_texts);
    // Has to come last, as it moves the texts out of the runs that the steps above read.
    result.paragraphs = to_model(std::move(paragraphs));
    return result;
}

}  // namespace lumenta::engine
