// The native redline PDF: the flat build printed by a word processor.

#include <stdexcept>
#include <system_error>

#include "lumenta/native_docx/detail.h"
#include "lumenta/native_docx/native_docx.h"
#include "lumenta/platform/office.h"
#include "lumenta/platform/temp_dir.h"
#include "lumenta/util/pending_file.h"

namespace lumenta::native_docx {

namespace {

// Limit of one LibreOffice print of the flat document.
constexpr std::chrono::seconds PRINT_TIMEOUT{300};

// The PDF made from `docx` in `out_dir` by Word automation or LibreOffice; nothing when
// neither succeeded. Never throws.
std::optional<std::filesystem::path> docx_to_pdf(const std::filesystem::path& docx,
                                                 const std::filesystem::path& out_dir) {
    // An empty result from Word automation is not final: control falls through to LibreOffice,
    // whose own result, empty or not, is then returned. The catch turns a std::exception into the
    // same empty result, so print_to_pdf has a single failure case to test.
    try {
        if (platform::detail::word_automation_available()) {
            if (auto pdf = platform::detail::convert_via_word_com(docx, "pdf", out_dir)) {
                return pdf;
            }
        }
        return platform::detail::convert_via_soffice(docx, "pdf", out_dir, PRINT_TIMEOUT);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

// Turns the empty optional into an exception, so a caller gets either the path of a printed PDF or
// a throw.
std::filesystem::path print_to_pdf(const std::filesystem::path& docx,
                                   const std::filesystem::path& out_dir) {
    const auto pdf = docx_to_pdf(docx, out_dir);
    if (!pdf) {
        throw std::runtime_error("PDF-Druck nicht verfuegbar");
    }
    return *pdf;
}

// Copies to the pending file's temporary path first and commits only after the copy succeeded. Use
// the returned path and not `target`, because next_number lets the two differ when the target is
// taken.
std::filesystem::path place_copy(const std::filesystem::path& file,
                                 const std::filesystem::path& target) {
    util::PendingFile part(target, util::IfTaken::next_number);
    std::error_code ec;
    // Without overwrite_existing, copy_file would report an error if the temporary file already
    // exists. The error_code overload lets the exception below name the target.
    std::filesystem::copy_file(file, part.temp_path(),
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) {
        throw std::runtime_error("Datei kann nicht geschrieben werden: " + target.string() + " (" +
                                 ec.message() + ")");
    }
    return part.commit();
}

// Changes only a copy of the job, so the caller's output path stays as it was. An output path
// "out/Contract.pdf" gives "Contract.docx" inside `dir`.
NativeOutcome build_flat_docx(const NativeJob& job, const std::filesystem::path& dir) {
    std::string name = job.output_path.stem().string();
    // The stem is empty when the output path is empty or ends in a separator; the fallback keeps
    // the file from being called just ".docx".
    if (name.empty()) {
        name = "Vergleich";
    }
    NativeJob flat_job = job;
    flat_job.output_path = dir / (name + ".docx");
    return build_native_trackchanges_docx(flat_job, true);
}

NativeOutcome build_native_redline_pdf(const NativeJob& job) {
    // Holds both the flat DOCX and the printed PDF, so it has to stay alive until place_copy has
    // copied the PDF out.
    const platform::TempDir work = platform::TempDir::create("paraloom_pdf_");
    NativeOutcome outcome = build_flat_docx(job, work.path());
    // outcome.path is read as the flat DOCX and then replaced by the final PDF path; the other
    // fields stay as the build set them.
    outcome.path = place_copy(print_to_pdf(outcome.path, work.path()), job.output_path);
    return outcome;
}

}  // namespace lumenta::native_docx
