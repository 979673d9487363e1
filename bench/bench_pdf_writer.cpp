// The redline PDF writer on a long document: about 100,000 words with a few hundred changes
// and a schedule of 500 rows.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "bench_support_pdf.h"
#include "lumenta/output_pdf/redline_pdf.h"
#include "lumenta/text/unicode.h"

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

}  // namespace

BENCHMARK_MAIN();
