// The redline PDF writer on a long document: about 100,000 words with a few hundred changes
// and a schedule of 500 rows.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "bench_support_pdf.h"
#include "document_pairs.h"
#include "lumenta/engine/compare.h"
#include "lumenta/output_pdf/layout.h"
#include "lumenta/output_pdf/redline_parts.h"
#include "lumenta/output_pdf/redline_pdf.h"
#include "lumenta/output_pdf/styles.h"
#include "lumenta/text/unicode.h"
#include "lumenta/verify/check.h"
#include "lumenta/verify/proof_run.h"

namespace {

namespace fs = std::filesystem;

int count_pages(const fs::path& pdf) {
    std::ifstream in(pdf, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    int pages = 0;
    const std::string tag = "/Type /Page";
    for (auto at = bytes.find(tag); at != std::string::npos; at = bytes.find(tag, at + 1)) {
        pages += bytes.compare(at, tag.size() + 1, tag + "s") != 0 ? 1 : 0;
    }
    return pages;
}

void BM_RedlinePdf(benchmark::State& state) {
    const auto result = bench::large_redline(static_cast<int>(state.range(0)), 50, 500);
    const fs::path out = fs::temp_directory_path() / "paraloom_bench_redline.pdf";
    for (auto _ : state) {
        lumenta::output_pdf::build_redline_pdf(result, out, "alt.docx", "neu.docx");
    }
    std::size_t words = 0;
    for (const auto& p : result.paragraphs) {
        words += lumenta::text::count_words(p.plain_new());
    }
    state.counters["words"] = static_cast<double>(words);
    state.counters["changes"] = static_cast<double>(result.changes.size());
    state.counters["pages"] = count_pages(out);
    state.counters["pdf_kb"] = static_cast<double>(fs::file_size(out)) / 1024.0;
    fs::remove(out);
}
BENCHMARK(BM_RedlinePdf)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same body and schedule laid out with a given number of shaping threads (the second
// argument; wall time, since the work is spread over threads).
void BM_LayoutThreads(benchmark::State& state) {
    namespace pdf = lumenta::output_pdf;
    const auto result = bench::large_redline(static_cast<int>(state.range(0)), 50, 500);
    pdf::Story story;
    pdf::detail::append_body(story, result, "de");
    story.push_back(pdf::detail::changes_table(result.changes, "de"));
    const fs::path out = fs::temp_directory_path() / "paraloom_bench_layout.pdf";
    pdf::DocumentInfo info{"Dokumentenvergleich", "ParaLoom"};
    info.date = std::chrono::system_clock::time_point(std::chrono::seconds(1700000000));
    for (auto _ : state) {
        pdf::write_pdf(story, pdf::PageSetup{}, info, pdf::detail::footer("Seite"), out,
                       lumenta::util::IfTaken::replace, static_cast<unsigned>(state.range(1)));
    }
    state.counters["pages"] = count_pages(out);
    fs::remove(out);
}
BENCHMARK(BM_LayoutThreads)
    ->Args({2000, 1})
    ->Args({2000, 8})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// The redline PDF with its checked appendix for a revision of a generated contract (2 % of the
// paragraphs touched; the check passes): the second argument 0 checks the draft first and
// then lays the PDF out with the outcome, 1 is write_proved_pdf, which lays the PDF out while
// the draft is written and checked (wall time).
void BM_ProvedPdf(benchmark::State& state) {
    namespace verify = lumenta::verify;
    const auto pair =
        bench::ContractGenerator(7).revision(static_cast<int>(state.range(0)), 40, 0.02);
    const auto result = lumenta::engine::compare(pair.old_paragraphs, pair.new_paragraphs);
    const fs::path dir = fs::temp_directory_path() / "paraloom_bench_proved";
    fs::create_directories(dir);
    verify::ProofJob job;
    job.old_shown = "alt.docx";
    job.new_shown = "neu.docx";
    job.time = std::chrono::system_clock::time_point(std::chrono::seconds(1700000000));
    const auto replace = lumenta::util::IfTaken::replace;
    for (auto _ : state) {
        if (state.range(1) == 0) {
            lumenta::appendix::Proof proof;
            const fs::path draft = lumenta::output_pdf::build_redline_pdf(
                result, dir / "draft.pdf", verify::appendix_content(job, result, proof), job.lang,
                job.time, replace);
            proof.verification = verify::verify_pdf(draft, result, job.lang);
            lumenta::output_pdf::build_redline_pdf(result, dir / "r.pdf",
                                                   verify::appendix_content(job, result, proof),
                                                   job.lang, job.time, replace);
        } else {
            verify::write_proved_pdf(result, dir / "r.pdf", job, lumenta::appendix::Proof{});
        }
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_ProvedPdf)
    ->Args({3000, 0})
    ->Args({3000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
