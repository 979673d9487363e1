// The redline PDF writer on a long document: about 100,000 words with a few hundred changes
// and a schedule of 500 rows.

#include <benchmark/benchmark.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "bench_support_pdf.h"
#include "document_pairs.h"
#include "lumenta/engine/compare.h"
#include "lumenta/extract/pdf_chars.h"
#include "lumenta/extract/pdf_layout.h"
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
// paragraphs touched; the check passes): the second argument 0 checks a draft first and then
// lays the PDF out with the outcome (two layouts, as before), 1 is write_proved_pdf, which lays
// the PDF out once and checks that file itself (wall time).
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

// What the check's reading of the proved PDF costs, step by step, and what reading it on
// several threads could give (a prototype beside the reader, which reads one page after the
// other). The checked PDF of a 3,000-paragraph contract revision; the argument is the step:
//   0  the whole check (verify_pdf: extract(), then the word comparison)
//   1  the character extractor (read_pdf_content: qpdf and the content streams)
//   2  the rest of extract(): lines, blocks, header/footer test, paragraphs (pdf_document)
//   3  of that, the per-page block making (read_pdf_pages)
//   4  the block making of step 3 spread over up to 8 threads, page by page
//   5  the characters of step 1 read on up to 8 threads: the file split into as many
//      page ranges by qpdf (each thread copies its range into a file of its own), each
//      range read by read_pdf_content
void BM_CheckReading(benchmark::State& state) {
    namespace verify = lumenta::verify;
    namespace ex = lumenta::extract::detail;
    const auto pair = bench::ContractGenerator(7).revision(3000, 40, 0.02);
    const auto result = lumenta::engine::compare(pair.old_paragraphs, pair.new_paragraphs);
    const fs::path dir = fs::temp_directory_path() / "paraloom_bench_check";
    fs::create_directories(dir);
    verify::ProofJob job;
    job.time = std::chrono::system_clock::time_point(std::chrono::seconds(1700000000));
    lumenta::appendix::Proof proof;
    proof.verification = verify::detail::passed_pdf_verification();
    const fs::path pdf = lumenta::output_pdf::build_redline_pdf(
        result, dir / "r.pdf", verify::appendix_content(job, result, proof), job.lang, job.time,
        lumenta::util::IfTaken::replace);
    const ex::PdfContent content = ex::read_pdf_content(pdf);
    const unsigned threads = std::min(8u, std::max(1u, std::thread::hardware_concurrency()));
    const auto on_threads = [&](std::size_t count, const auto& work) {
        std::atomic<std::size_t> next{0};
        std::vector<std::jthread> pool;
        for (unsigned t = 0; t < threads; ++t) {
            pool.emplace_back([&] {
                for (std::size_t i = next++; i < count; i = next++) {
                    work(i);
                }
            });
        }
    };
    std::size_t pages_read = 0;
    for (auto _ : state) {
        switch (state.range(0)) {
            case 0:
                benchmark::DoNotOptimize(verify::verify_pdf(pdf, result, job.lang));
                break;
            case 1:
                pages_read = ex::read_pdf_content(pdf).pages.size();
                break;
            case 2:
                benchmark::DoNotOptimize(ex::pdf_document(content, pdf, true));
                break;
            case 3:
                benchmark::DoNotOptimize(ex::read_pdf_pages(content, true));
                break;
            case 4: {
                std::vector<std::vector<ex::TextBlock>> blocks(content.pages.size());
                on_threads(content.pages.size(), [&](std::size_t p) {
                    blocks[p] = ex::pdf_page_blocks(content.pages[p]);
                });
                benchmark::DoNotOptimize(blocks);
                break;
            }
            case 5: {
                const std::size_t pages = content.pages.size();
                std::vector<std::size_t> read(threads, 0);
                on_threads(threads, [&](std::size_t t) {
                    QPDF in;
                    in.processFile(pdf.c_str());
                    const auto all = QPDFPageDocumentHelper(in).getAllPages();
                    QPDF out;
                    out.emptyPDF();
                    QPDFPageDocumentHelper helper(out);
                    for (std::size_t p = t * pages / threads; p < (t + 1) * pages / threads; ++p) {
                        helper.addPage(all[p], false);
                    }
                    const fs::path part = dir / ("part" + std::to_string(t) + ".pdf");
                    QPDFWriter writer(out, part.c_str());
                    writer.write();
                    read[t] = ex::read_pdf_content(part).pages.size();
                });
                pages_read = 0;
                for (const std::size_t n : read) {
                    pages_read += n;
                }
                break;
            }
            default:
                break;
        }
    }
    state.counters["pages"] = static_cast<double>(content.pages.size());
    if (pages_read != 0 && pages_read != content.pages.size()) {
        state.SkipWithError("the page ranges do not add up to the file");
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_CheckReading)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
