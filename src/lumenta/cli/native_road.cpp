/*
 * Runs the conversion, the Word build and the PDF print behind catch blocks that turn a
 * std::exception into a printed hint. The caller learns the outcome from the value alone: an empty
 * optional or false sends it to the standard road, and unconverted paths stand for a failed
 * conversion.
 */
#include "lumenta/cli/native_road.h"

#include "lumenta/extract/extract.h"

namespace lumenta::cli {

WorkingPaths convert_doc_inputs(const std::filesystem::path& alt, const std::filesystem::path& neu,
                                const Say& say) {
    // Starting from the typed paths keeps both entries usable after a throw: if the old document
    // converts and the new one fails, the old copy is kept beside the typed new path.
    WorkingPaths work{{alt, {}}, {neu, {}}};
    try {
        work.old_copy = platform::ensure_docx(alt);
        work.new_copy = platform::ensure_docx(neu);
    } catch (const std::exception& e) {
        say(std::string("Hinweis: ") + e.what());
    }
    return work;
}

bool is_docx(const std::filesystem::path& path) {
    return extract::file_extension(path) == ".docx";
}

std::optional<native_docx::NativeOutcome> try_native_word(native_docx::NativeJob job,
                                                          const Say& say) {
    try {
        return native_docx::build_native_trackchanges_docx(job);
    } catch (const std::exception& e) {
        say(std::string("Hinweis: nativer Word-Modus nicht moeglich (") + e.what() +
            "), Standardmodus wird verwendet.");
        return std::nullopt;
    }
}

void announce_native_word(const std::filesystem::path& path,
                          const native_docx::NativeOutcome& outcome, const Say& say) {
    say("Erstellt: " + path.string() + " (nativer Word-Modus, Originalformatierung erhalten)");
    for (const auto& note : outcome.notes) {
        say("Hinweis: " + note);
    }
}

bool try_native_pdf(const native_docx::NativeJob& job, ProofSession& proof, const Say& say) {
    try {
        // Notes are held back so that they print after the "Erstellt:" line; when the print throws
        // they are dropped.
        std::vector<std::string> notes;
        const auto path = proof.write_native_pdf(
            job, [&notes](const std::string& line) { notes.push_back(line); });
        say("Erstellt: " + path.string() + " (originalgetreue Redline-PDF)");
        for (const auto& note : notes) {
            say(note);
        }
        return true;
    } catch (const std::exception& e) {
        say(std::string("Hinweis: Redline-Druck nicht moeglich (") + e.what() +
            "), Ersatzdarstellung wird verwendet.");
        return false;
    }
}

}  // namespace lumenta::cli
