/*
 * Builds by hand one fixed comparison result that exercises replaced, inserted, deleted, moved and
 * formatted text together with inserted and deleted paragraph breaks. Segments, change list and
 * word counts are typed in separately, so an edit to one has to be carried into the others.
 */
#include "support_results.h"

namespace docx_test {

lumenta::engine::CompareResult sample_result() {
    using lumenta::engine::DiffParagraph;
    lumenta::engine::CompareResult r;

    DiffParagraph heading;
    heading.fmt = lumenta::formats::ParaFormat{};
    heading.fmt->heading = 1;
    heading.segments = {{"equal", "The "},
                        {"delete", "quick"},
                        {"insert", "slow"},
                        {"equal", " brown fox."},
                        {"move_from", " Moved words.", 1}};

    DiffParagraph inserted;
    inserted.break_op = "insert";
    inserted.segments = {{"insert", "Brand new paragraph."}};

    DiffParagraph body;
    body.segments = {{"equal", "It jumps over the "},
                     {"insert", "lazy "},
                     {"equal", "dog."},
                     {"move_to", " Moved words.", 1}};

    DiffParagraph removed;
    removed.break_op = "delete";
    removed.segments = {{"delete", "Removed paragraph here."}};

    DiffParagraph formatted;
    formatted.fmt = lumenta::formats::ParaFormat{};
    formatted.fmt->font = "Arial";
    formatted.fmt->italic = true;
    formatted.fmt->underline = true;
    formatted.fmt->size_halfpt = 24;
    formatted.fmt->indent_twips = 720;
    formatted.fmt->align = "both";
    // Ampersand, angle brackets and quotes test XML escaping, and the trailing space must survive
    // next to the deleted run.
    formatted.segments = {{"equal", "Tail & <end> \"q\" it's "}, {"delete", "gone"}};

    // The last paragraph has no segments, which covers the empty case.
    r.paragraphs = {heading, inserted, body, removed, formatted, DiffParagraph{}};
    r.changes = {
        {1, "repl", "quick", "slow", 1, "The", 0},
        {2, "pbreak_ins", "", "", 2, "fox.", 0},
        {3, "ins", "", "Brand new paragraph.", 2, "fox.", 0},
        {4, "ins", "", "lazy", 3, "over the", 0},
        {5, "move", "Moved words.", "Moved words.", 3, "dog.", 1},
        {6, "del", "Removed paragraph here.", "", 4, "dog.", 0},
        {7, "del", "gone", "", 5, "it's", 0},
    };
    // Adds up as slow, the three words of the new paragraph, and lazy: 1 + 3 + 1.
    r.words_inserted = 5;
    r.words_deleted = 5;
    r.words_moved = 2;
    r.words_total_old = 19;
    r.words_total_new = 21;
    r.format_changes = 1;
    return r;
}

}  // namespace docx_test
