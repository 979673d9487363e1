// The native Word mode on a structured contract: headings, a numbered list, tables, a header
// and a footer; 3,000 paragraphs (about 146 pages) and 20,000 (about 1,000 pages), 2 % of the
// paragraphs edited. Reading both packages, comparing and writing the marked-up copy.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lumenta/native_docx/native_docx.h"
#include "structured_pair.h"

namespace {

namespace fs = std::filesystem;

void BM_NativeBuild(benchmark::State& state) {
    const int paragraphs = static_cast<int>(state.range(0));
    const fs::path dir = fs::temp_directory_path() / ("bench_native_" + std::to_string(paragraphs));
    fs::create_directories(dir);
    lumenta::native_docx::NativeJob job;
    job.old_path = dir / "alt.docx";
    job.new_path = dir / "neu.docx";
    bench::write_structured_docx(job.old_path, paragraphs, false);
    bench::write_structured_docx(job.new_path, paragraphs, true);
    job.output_path = dir / "out.docx";
    job.author = "Bench";
    for (auto _ : state) {
        fs::remove(job.output_path);
        auto outcome = lumenta::native_docx::build_native_trackchanges_docx(job);
        benchmark::DoNotOptimize(outcome);
    }
    state.counters["paragraphs"] = paragraphs;
    fs::remove_all(dir);
}
BENCHMARK(BM_NativeBuild)->Arg(3000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
