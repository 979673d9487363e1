/*
 * Holds what one run knows about its inputs and results, so that reading and fingerprinting are
 * repeated as little as possible, and turns it into notes and JSON. Readings come from the
 * background task, the caller or a direct read, and the first to fill readings_ stays. Base proofs
 * are built from them, and the checks of written files leave their outcomes in docx_ and pdf_. The
 * closing JSON and summary depend on these and on the remembered mode, so they are asked for after
 * the results are written.
 */
#include "lumenta/cli/proof.h"

#include <nlohmann/json.hpp>

#include "lumenta/appendix/content.h"
#include "lumenta/engine/compare.h"
#include "lumenta/i18n/i18n.h"
#include "lumenta/verify/native_pdf.h"

namespace lumenta::cli {

namespace {

using Json = nlohmann::ordered_json;

// These names become JSON keys, and verified_json() looks two of them up again by the same
// spelling, so a change here must be made there too.
const char* check_name(appendix::Check check) {
    switch (check) {
        case appendix::Check::accept_all:
            return "accept_all";
        case appendix::Check::reject_all:
            return "reject_all";
        case appendix::Check::pdf_text:
            return "pdf_text";
    }
    return "";
}

const char* omission_name(appendix::Omission kind) {
    using appendix::Omission;
    switch (kind) {
        case Omission::headers_footers:
            return "headers_footers";
        case Omission::notes:
            return "notes";
        case Omission::comments:
            return "comments";
        case Omission::text_boxes:
            return "text_boxes";
        case Omission::images:
            return "images";
        case Omission::charts:
            return "charts";
        case Omission::embedded_objects:
            return "embedded_objects";
        case Omission::formulas:
            return "formulas";
        case Omission::unmarked_fields:
            return "unmarked_fields";
        case Omission::pdf_pages_without_text:
            return "pdf_pages_without_text";
        case Omission::pdf_repeated_lines:
            return "pdf_repeated_lines";
        case Omission::reader_item:
            return "reader_item";
        case Omission::reader_note:
            return "reader_note";
    }
    return "";
}

// Merges the checks of both results into one flat object, with the differences collected in a list
// beside them. An absent verification is skipped.
Json verified_json(const std::optional<appendix::Verification>& docx,
                   const std::optional<appendix::Verification>& pdf) {
    Json verified = Json::object();
    Json differences = Json::array();
    for (const auto* v : {&docx, &pdf}) {
        if (!*v) {
            continue;
        }
        for (const auto& c : (*v)->checks) {
            verified[check_name(c.check)] = c.ok();
            if (c.difference) {
                differences.push_back(Json{{"check", check_name(c.check)},
                                           {"position", c.difference->position},
                                           {"expected", c.difference->expected},
                                           {"found", c.difference->found}});
            }
        }
    }
    if (docx) {
        verified["excepted"] = docx->excepted;
    }
    // "excepted" alone does not count as a check: a Word verification without an accept_all entry
    // and no PDF text check gives JSON null, not an object that looks like an outcome.
    if (!verified.contains("accept_all") && !verified.contains("pdf_text")) {
        return nullptr;
    }
    verified["differences"] = std::move(differences);
    return verified;
}

Json coverage_json(const std::vector<appendix::CoverageItem>& items) {
    Json list = Json::array();
    for (const auto& item : items) {
        Json entry{{"document", item.side == appendix::Side::old_document ? "old" : "new"},
                   {"kind", omission_name(item.kind)},
                   {"count", item.count}};
        // Pages and text appear only when there are some, so a reader of the JSON must treat both
        // members as optional.
        if (!item.pages.empty()) {
            entry["pages"] = item.pages;
        }
        if (!item.text.empty()) {
            entry["text"] = item.text;
        }
        list.push_back(std::move(entry));
    }
    return list;
}

Json inputs_json(const std::vector<appendix::InputEvidence>& inputs) {
    Json list = Json::array();
    for (const auto& e : inputs) {
        list.push_back(
            Json{{"name", e.name}, {"sha256", e.sha256}, {"bytes", e.bytes}, {"format", e.format}});
    }
    return list;
}

// The format changes of a comparison of the readings; their formats are dropped afterwards
// (the proof needs only the texts).
int count_format_changes(verify::Readings& r, const engine::CompareOptions& options) {
    // The count needs the formats that are cleared right after it, so it can be made only once per
    // pair of readings. If compare() throws, the formats are still there for another try.
    const int count = engine::compare(r.old_doc.paragraphs, r.new_doc.paragraphs, options,
                                      &r.old_doc.formats, &r.new_doc.formats)
                          .format_changes;
    r.old_doc.formats = {};
    r.new_doc.formats = {};
    return count;
}

}  // namespace

std::string console_german(std::string_view text) {
    static const std::pair<std::string_view, std::string_view> SPELLING[] = {
        {"\u00E4", "ae"}, {"\u00F6", "oe"}, {"\u00FC", "ue"}, {"\u00C4", "Ae"},
        {"\u00D6", "Oe"}, {"\u00DC", "Ue"}, {"\u00DF", "ss"}, {"\u201E", "\""},
        {"\u201C", "\""}, {"\u201D", "\""}, {"\u2013", "-"},  {"\u2026", "..."},
    };
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        bool replaced = false;
        for (const auto& [from, to] : SPELLING) {
            if (text.substr(i, from.size()) == from) {
                out += to;
                i += from.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            out += text[i++];
        }
    }
    return out;
}

// A verification that was not performed also gives an empty note. For a failed one, only the value
// of the first proof line is quoted.
std::string verification_note(const appendix::Verification& v, const std::string& name) {
    if (!v.performed() || v.passed()) {
        return {};
    }
    const auto lines = appendix::proof_lines(appendix::Proof{v, std::nullopt, {}}, "de");
    return "Hinweis: Pruefung von " + name +
           " fehlgeschlagen: " + console_german(lines.front().value);
}

// After this both read paths are filled unless the shown ones are empty too, so the reading code
// need not tell typed paths from working copies.
ProofSession::ProofSession(verify::ProofJob job) : job_(std::move(job)) {
    if (job_.old_path.empty()) {
        job_.old_path = job_.old_shown;
    }
    if (job_.new_path.empty()) {
        job_.new_path = job_.new_shown;
    }
}

// Must come before read_ahead() and before anything that reads the inputs: the background task
// works on its own copy of the job, and readings or proofs already made are not discarded here.
void ProofSession::set_working_paths(const std::filesystem::path& old_path,
                                     const std::filesystem::path& new_path) {
    const std::lock_guard lock(mutex_);
    job_.old_path = old_path;
    job_.new_path = new_path;
}

void ProofSession::read_ahead() {
    const std::lock_guard lock(mutex_);
    if (readings_ || ahead_.valid()) {
        return;
    }
    // Both documents at once, then the format count and the fingerprints at once; the count
    // is handed over as soon as it is there (the native build waits for it).
    std::promise<int> count;
    // The future has to be taken before the promise moves into the task.
    count_ahead_ = count.get_future();
    // The task owns a copy of the job and touches no session member, so it runs without the mutex.
    // Since the future comes from std::async, destroying the session waits for the task.
    ahead_ = std::async(std::launch::async, [job = job_, count = std::move(count)]() mutable {
        Ahead ahead;
        try {
            // The old document is read on another thread and the new one on this thread. If the
            // new one throws, the destructor of old_doc still waits, so the reference to job stays
            // valid.
            auto old_doc =
                std::async(std::launch::async, [&job] { return extract::extract(job.old_path); });
            extract::ExtractedDocument new_doc = extract::extract(job.new_path);
            ahead.readings = {old_doc.get(), std::move(new_doc)};
        } catch (...) {
            // The promise lives as long as this task's state: it is not broken by the throw.
            count.set_exception(std::current_exception());
            throw;
        }
        // Proof and count share the same readings at the same time. This relies on base_proof()
        // leaving the paragraph formats alone, because the count clears them meanwhile.
        auto proof = std::async(std::launch::async, [&job, &ahead] {
            return verify::base_proof(job, ahead.readings, true, 0);
        });
        try {
            count.set_value(count_format_changes(ahead.readings, job.options));
        } catch (...) {
            // A failed count is passed on through its own future only, so the readings and the
            // proof are still delivered.
            count.set_exception(std::current_exception());
        }
        ahead.native_proof = proof.get();
        return ahead;
    });
}

// Waits for the background task at most once, since get() leaves the future invalid and later
// calls return at once.
void ProofSession::settle_ahead() {
    if (!ahead_.valid()) {
        return;
    }
    // A reading that failed here fails again, and is reported, where the proof needs it.
    try {
        Ahead ahead = ahead_.get();
        if (!readings_) {
            readings_ = std::move(ahead.readings);
            if (!base_proof_) {
                // The key says native with nothing unmarked, so proof_for(true, 0) finds this
                // proof without building it again.
                base_proof_.emplace(std::pair{true, std::size_t{0}}, std::move(ahead.native_proof));
            }
        }
    } catch (const std::exception&) {
    }
}

int ProofSession::format_changes() {
    const std::lock_guard lock(mutex_);
    // Waits for the count alone, not for the fingerprints that may still be running in the same
    // task.
    if (!format_changes_ && count_ahead_.valid()) {
        // A count that failed ahead is made again below, where its failure is reported.
        try {
            format_changes_ = count_ahead_.get();
        } catch (const std::exception&) {
        }
    }
    // Without a count from read_ahead(), this must run before take_readings(), which strips the
    // formats and would leave nothing to compare.
    if (!format_changes_) {
        settle_ahead();
        if (!readings_) {
            readings_ = verify::read_inputs(job_);
        }
        format_changes_ = count_format_changes(*readings_, job_.options);
    }
    return *format_changes_;
}

void ProofSession::take_readings(extract::ExtractedDocument old_doc,
                                 extract::ExtractedDocument new_doc) {
    const std::lock_guard lock(mutex_);
    // Readings made ahead win over the pair handed in, which is then dropped. Waiting here first
    // keeps the two from competing.
    settle_ahead();
    if (!readings_) {
        old_doc.formats = {};
        new_doc.formats = {};
        readings_ = verify::Readings{std::move(old_doc), std::move(new_doc)};
    }
}

const verify::Readings& ProofSession::readings() {
    settle_ahead();
    if (!readings_) {
        readings_ = verify::read_inputs(job_);
    }
    return *readings_;
}

// Keeps one proof only: after a request for (true, 0), one for (true, 3) builds a new proof and
// replaces it. The result is a copy, so callers may alter it without touching the stored one.
appendix::Proof ProofSession::proof_for(bool native, std::size_t unmarked) {
    settle_ahead();
    const std::pair key{native, unmarked};
    if (!base_proof_ || base_proof_->first != key) {
        base_proof_.emplace(key, verify::base_proof(job_, readings(), native, unmarked));
    }
    return base_proof_->second;
}

appendix::AppendixContent ProofSession::checked_appendix(const engine::CompareResult& result,
                                                         bool native, std::size_t unmarked) {
    const std::lock_guard lock(mutex_);
    appendix::Proof proof = proof_for(native, unmarked);
    // The pass is stated before the file exists; docx_written() with `stated` set compares against
    // the same assumption, so both need the same unmarked count.
    proof.verification = verify::detail::passed_docx_verification(unmarked);
    return verify::appendix_content(job_, result, proof);
}

appendix::Verification ProofSession::docx_written(const std::filesystem::path& path,
                                                  const engine::CompareResult& result, bool native,
                                                  const std::vector<std::size_t>& unmarked,
                                                  const Say& say, bool stated) {
    appendix::Verification v;
    {
        const std::lock_guard lock(mutex_);
        // Remembered for json_members() and summary_notes(), which report the coverage of this
        // mode.
        native_ = native;
        unmarked_ = unmarked.size();
        const appendix::Verification assumed =
            verify::detail::passed_docx_verification(unmarked.size());
        v = verify::prove_docx(path, result, job_, readings(), proof_for(native, unmarked.size()),
                               unmarked, stated ? &assumed : nullptr);
        docx_ = v;
    }
    // The lock is released before the callback runs, because the mutex is not recursive and a
    // callback that used the session would block forever.
    if (const std::string note = verification_note(v, path.filename().string()); !note.empty()) {
        say(note);
    }
    return v;
}

std::filesystem::path ProofSession::write_pdf(const engine::CompareResult& result,
                                              const std::filesystem::path& path, const Say& say) {
    appendix::Proof proof;
    {
        const std::lock_guard lock(mutex_);
        // Only taking the proof and storing the outcome are locked; the long write between them
        // leaves the session free for a Word result checked at the same time.
        proof = proof_for(false, 0);
    }
    const verify::PdfProof written = verify::write_proved_pdf(result, path, job_, proof);
    {
        const std::lock_guard lock(mutex_);
        pdf_ = written.verification;
    }
    const std::string note =
        verification_note(written.verification, written.path.filename().string());
    if (!note.empty()) {
        say(note);
    }
    return written.path;
}

std::filesystem::path ProofSession::write_native_pdf(const native_docx::NativeJob& job,
                                                     const Say& say) {
    std::size_t unmarked = 0;
    const verify::PdfProof written =
        verify::write_proved_native_pdf(job, job_, [this, &unmarked](std::size_t n) {
            unmarked = n;
            const std::lock_guard lock(mutex_);
            return proof_for(true, n);
        });
    {
        const std::lock_guard lock(mutex_);
        pdf_ = written.verification;
        // A Word result decides the reported mode in either order: if this PDF came first with 2
        // unmarked, a later standard Word result still sets false and 0.
        if (!docx_) {
            // The run's only result is native: its coverage is the native mode's.
            native_ = true;
            unmarked_ = unmarked;
        }
    }
    if (const std::string note =
            verification_note(written.verification, written.path.filename().string());
        !note.empty()) {
        say(note);
    }
    return written.path;
}

std::string ProofSession::json_members() {
    const std::lock_guard lock(mutex_);
    const appendix::Proof proof = proof_for(native_, unmarked_);
    const Json members{
        {"verified", verified_json(docx_, pdf_)},
        {"not_compared",
         coverage_json(proof.coverage.value_or(std::vector<appendix::CoverageItem>{}))},
        {"inputs", inputs_json(proof.inputs)}};
    // Invalid UTF-8 in a name or text is replaced instead of making dump() throw.
    const std::string object = members.dump(-1, ' ', false, Json::error_handler_t::replace);
    // Cuts off the outer braces, so the text can follow other members inside an existing object.
    return object.substr(1, object.size() - 2);
}

std::vector<std::string> ProofSession::summary_notes() {
    const std::lock_guard lock(mutex_);
    const appendix::Proof proof = proof_for(native_, unmarked_);
    if (!proof.coverage || !appendix::leaves_something_out(*proof.coverage)) {
        return {};
    }
    // Reader notes are removed from a copy, so the console line lists the remaining items only.
    // Two lines "A" and "B" are joined as "A | B".
    appendix::Proof items_only = proof;
    std::erase_if(*items_only.coverage, [](const appendix::CoverageItem& item) {
        return item.kind == appendix::Omission::reader_note;
    });
    const auto block = appendix::coverage_block(items_only, "de");
    std::string line;
    for (const std::string& part : block->lines) {
        line += (line.empty() ? "" : " | ") + console_german(part);
    }
    return {"Hinweis: nicht verglichen: " + line};
}

}  // namespace lumenta::cli
