#pragma once

// The command line's part of the proof: one session per run that takes the run's time, the
// readings of the inputs, checks every result written and tells the user about it.
// Thread-safe: the Word result and the PDF may be proved at the same time.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lumenta/appendix/proof.h"
#include "lumenta/engine/model.h"
#include "lumenta/extract/extract.h"
#include "lumenta/native_docx/native_docx.h"
#include "lumenta/verify/proof_run.h"

namespace lumenta::cli {

class ProofSession {
  public:
    using Say = std::function<void(const std::string&)>;

    // `job.time` should be verify::run_time(), read once for the run.
    explicit ProofSession(verify::ProofJob job);

    std::chrono::system_clock::time_point time() const { return job_.time; }
    // The files that are read (working copies of DOC inputs); the typed paths until set.
    void set_working_paths(const std::filesystem::path& old_path,
                           const std::filesystem::path& new_path);

    // Starts reading the inputs and taking their base proof (as for a native result with
    // nothing unmarked) on a thread of its own, for a run whose comparison reads the inputs
    // its own way (the native Word mode): the proof then waits for no reading of its own.
    void read_ahead();

    // The format changes of the comparison of the inputs' readings with their paragraph
    // formats (what the standard comparison counts), counted once; the readings keep no formats
    // afterwards.
    int format_changes();

    // The readings the comparison used; the first pair given is kept, without its paragraph
    // formats (no proof reads them). When none is given, the session reads the inputs itself
    // when it first needs them.
    void take_readings(extract::ExtractedDocument old_doc, extract::ExtractedDocument new_doc);

    // The appendix of a Word result not yet written, with the whole proof: the fingerprints,
    // the coverage and a passed check. `native` and `unmarked` as for docx_written.
    appendix::AppendixContent checked_appendix(const engine::CompareResult& result, bool native,
                                               std::size_t unmarked);

    // After a Word result was written at `path`: checks it, stamps the outcome into its
    // appendix and, when a check failed, says "Hinweis: ..." with the first difference.
    // `native`: written by the native Word mode, with `unmarked` left unmarked. With `stated`,
    // the file was written with checked_appendix() and is stamped only when the check did not
    // pass. Returns the check's outcome.
    appendix::Verification docx_written(const std::filesystem::path& path,
                                        const engine::CompareResult& result, bool native,
                                        const std::vector<std::size_t>& unmarked, const Say& say,
                                        bool stated = false);

    // Writes the standard redline PDF with its checked appendix (verify::write_proved_pdf) and
    // returns the path written; says "Hinweis: ..." when the check failed.
    std::filesystem::path write_pdf(const engine::CompareResult& result,
                                    const std::filesystem::path& path, const Say& say);

    // Prints the natively printed redline PDF of `job` with its checked appendix
    // (verify::write_proved_native_pdf) and returns the path written; says "Hinweis: ..." when
    // the check failed. Throws when it cannot be printed.
    std::filesystem::path write_native_pdf(const native_docx::NativeJob& job, const Say& say);

    // Members for the --json document, without braces: "verified", "not_compared", "inputs".
    std::string json_members();

    // "Hinweis: nicht verglichen: ..." when the run left something out; else nothing.
    std::vector<std::string> summary_notes();

  private:
    // What read_ahead() makes.
    struct Ahead {
        verify::Readings readings;
        appendix::Proof native_proof;  // base_proof(native, 0 unmarked)
    };

    void settle_ahead();                                           // requires mutex_ held
    const verify::Readings& readings();                            // requires mutex_ held
    appendix::Proof proof_for(bool native, std::size_t unmarked);  // requires mutex_ held

    verify::ProofJob job_;
    std::mutex mutex_;
    std::optional<verify::Readings> readings_;
    std::future<Ahead> ahead_;
    std::future<int> count_ahead_;  // the format count of the readings ahead
    std::optional<int> format_changes_;
    // The last base proof made and what it was made for (native, unmarked): its fingerprints
    // read both inputs whole, so it is made once per kind.
    std::optional<std::pair<std::pair<bool, std::size_t>, appendix::Proof>> base_proof_;
    std::optional<appendix::Verification> docx_;
    std::optional<appendix::Verification> pdf_;
    bool native_ = false;
    std::size_t unmarked_ = 0;
};

// German text as the command line prints it: umlauts and sharp s spelt out, typographic
// quotes, dashes and ellipses in ASCII.
std::string console_german(std::string_view text);

// The "Hinweis:" line for a failed verification of the file `name`; empty when it passed.
std::string verification_note(const appendix::Verification& v, const std::string& name);

}  // namespace lumenta::cli
