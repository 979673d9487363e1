// The check of a native Word result: the structured contract (structured_pair.h; 3,000
// paragraphs, about 146 pages, and 20,000) built once by the native Word mode, then its
// read-back and its check against both inputs' readings timed alone.
//
//   BM_VerifyDocx  verify_docx as a run makes it: both views read back and compared
//   BM_ReadBack    read_back_docx alone, every paragraph handed to a sink that drops it

#include <benchmark/benchmark.h>

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "lumenta/extract/extract.h"
#include "lumenta/native_docx/native_docx.h"
#include "lumenta/verify/check.h"
#include "lumenta/verify/readback.h"
#include "structured_pair.h"

namespace {

namespace fs = std::filesystem;
using namespace lumenta;

// The pair, its native result and both inputs' readings, in a temporary folder removed with it.
class Fixture {
  public:
    explicit Fixture(int paragraphs)
        : dir_(fs::temp_directory_path() / ("bench_readback_" + std::to_string(paragraphs))) {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        native_docx::NativeJob job;
        job.old_path = dir_ / "alt.docx";
        job.new_path = dir_ / "neu.docx";
        bench::write_structured_docx(job.old_path, paragraphs, false);
        bench::write_structured_docx(job.new_path, paragraphs, true);
        job.output_path = dir_ / "out.docx";
        job.author = "Bench";
        outcome_ = native_docx::build_native_trackchanges_docx(job);
        old_doc_ = extract::extract(job.old_path);
        new_doc_ = extract::extract(job.new_path);
    }
    ~Fixture() {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;

    const fs::path& redline() const { return outcome_.path; }

    verify::DocxExpectation expectation() const {
        verify::DocxExpectation e;
        e.result = &outcome_.result;
        e.old_paragraphs = &old_doc_.paragraphs;
        e.new_paragraphs = &new_doc_.paragraphs;
        e.unmarked = outcome_.unmarked_paragraphs;
        return e;
    }

  private:
    fs::path dir_;
    native_docx::NativeOutcome outcome_;
    extract::ExtractedDocument old_doc_;
    extract::ExtractedDocument new_doc_;
};

// One fixture per size for the whole program (the benchmark functions are called several
// times), removed at its end.
const Fixture& fixture_of(int paragraphs) {
    static std::map<int, std::unique_ptr<Fixture>> made;
    std::unique_ptr<Fixture>& f = made[paragraphs];
    if (!f) {
        f = std::make_unique<Fixture>(paragraphs);
    }
    return *f;
}

void BM_VerifyDocx(benchmark::State& state) {
    const Fixture& fixture = fixture_of(static_cast<int>(state.range(0)));
    const verify::DocxExpectation expected = fixture.expectation();
    for (auto _ : state) {
        const appendix::Verification v = verify::verify_docx(fixture.redline(), expected);
        for (const appendix::CheckResult& check : v.checks) {
            if (!check.ok()) {
                state.SkipWithError("the check failed");
                return;
            }
        }
        benchmark::DoNotOptimize(v);
    }
    state.counters["paragraphs"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_VerifyDocx)->Arg(3000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadBack(benchmark::State& state) {
    const Fixture& fixture = fixture_of(static_cast<int>(state.range(0)));
    std::size_t accepted = 0;
    std::size_t rejected = 0;
    const verify::ParagraphSink accept{[&accepted](std::string) { ++accepted; },
                                       [&accepted] { accepted = 0; }};
    const verify::ParagraphSink reject{[&rejected](std::string) { ++rejected; },
                                       [&rejected] { rejected = 0; }};
    for (auto _ : state) {
        accepted = rejected = 0;
        benchmark::DoNotOptimize(verify::read_back_docx(fixture.redline(), accept, reject));
    }
    state.counters["accepted"] = static_cast<double>(accepted);
    state.counters["rejected"] = static_cast<double>(rejected);
}
BENCHMARK(BM_ReadBack)->Arg(3000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The stream road in one pass (0) or a pass per view on two threads (1), by batch size, on
// the 3,000 paragraphs; the CPU time is the process's, all threads.
void BM_ReadBackBatches(benchmark::State& state) {
    const Fixture& fixture = fixture_of(3000);
    const auto at_once = state.range(0) == 0 ? verify::detail::ViewsAtOnce::one_pass
                                             : verify::detail::ViewsAtOnce::two_threads;
    const auto batch = static_cast<std::size_t>(state.range(1));
    const verify::ParagraphSink drop{[](std::string) {}, [] {}};
    for (auto _ : state) {
        verify::detail::ReadBackRoad road{};
        benchmark::DoNotOptimize(
            verify::detail::read_back_docx(fixture.redline(), batch, drop, drop, &road, at_once));
        if (road != verify::detail::ReadBackRoad::stream) {
            state.SkipWithError("the stream road gave up");
            return;
        }
    }
}
BENCHMARK(BM_ReadBackBatches)
    ->ArgsProduct({{0, 1}, {16, 32, 64, 128, 512}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
