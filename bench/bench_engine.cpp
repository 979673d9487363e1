// The comparison engine on large document pairs.

#include <benchmark/benchmark.h>

#include "document_pairs.h"
#include "lumenta/engine/compare.h"
#include "lumenta/engine/detail.h"
#include "lumenta/engine/sequence_matcher.h"

namespace {

using lumenta::engine::compare;

// Times compare() on the pair, with one default format per paragraph when asked (as the
// readers hand them over), and reports the input sizes.
void run_compare(benchmark::State& state, const bench::DocumentPair& pair, bool with_formats) {
    const std::vector<lumenta::formats::ParaFormat> old_formats(pair.old_paragraphs.size());
    const std::vector<lumenta::formats::ParaFormat> new_formats(pair.new_paragraphs.size());
    lumenta::engine::CompareResult r;
    for (auto _ : state) {
        r = compare(pair.old_paragraphs, pair.new_paragraphs, std::nullopt,
                    with_formats ? &old_formats : nullptr, with_formats ? &new_formats : nullptr);
        benchmark::DoNotOptimize(r);
    }
    state.counters["old_paragraphs"] = static_cast<double>(pair.old_paragraphs.size());
    state.counters["new_paragraphs"] = static_cast<double>(pair.new_paragraphs.size());
    state.counters["words_old"] = r.words_total_old;
    state.counters["changes"] = static_cast<double>(r.changes.size());
    state.counters["words_moved"] = r.words_moved;
}

void BM_Compare3000Paragraphs(benchmark::State& state) {
    const double rate = static_cast<double>(state.range(0)) / 100.0;
    run_compare(state, bench::ContractGenerator(7).revision(3000, 33, rate), true);
}
BENCHMARK(BM_Compare3000Paragraphs)->Arg(2)->Arg(20)->Unit(benchmark::kMillisecond);

// One replace block: n old paragraphs against n slightly edited ones (one or two words
// replaced, inserted or removed in each).
bench::DocumentPair edited_block(int n) {
    bench::ContractGenerator gen(11);
    bench::DocumentPair pair;
    pair.old_paragraphs = gen.document(n, 33);
    for (const auto& p : pair.old_paragraphs)
        pair.new_paragraphs.push_back(gen.slight_edit(p));
    return pair;
}

void BM_ReplaceBlock1000x1000(benchmark::State& state) {
    run_compare(state, edited_block(1000), false);
}
BENCHMARK(BM_ReplaceBlock1000x1000)->Unit(benchmark::kMillisecond);

// The same block from 1,000 to 30,000 paragraphs a side: time should grow linearly.
void BM_EditedBlock(benchmark::State& state) {
    run_compare(state, edited_block(static_cast<int>(state.range(0))), false);
}
BENCHMARK(BM_EditedBlock)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Arg(30000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// n identical paragraphs against themselves: one run of equal elements for the matcher.
void BM_IdenticalParagraphs(benchmark::State& state) {
    bench::DocumentPair pair;
    pair.old_paragraphs.assign(static_cast<std::size_t>(state.range(0)),
                               "Dieser Absatz ist immer derselbe.");
    pair.new_paragraphs = pair.old_paragraphs;
    run_compare(state, pair, false);
}
BENCHMARK(BM_IdenticalParagraphs)->Arg(160000)->Unit(benchmark::kMillisecond);

// 500 deleted paragraphs that reappear, slightly edited, as 500 inserted ones elsewhere:
// 500 x 500 candidates for the similar-move stage.
void BM_MoveHeavy500x500(benchmark::State& state) {
    bench::ContractGenerator gen(13);
    bench::DocumentPair pair;
    const auto base = gen.document(1500, 33);
    pair.old_paragraphs = base;
    for (std::size_t k = 500; k < base.size(); ++k)
        pair.new_paragraphs.push_back(base[k]);
    for (std::size_t k = 0; k < 500; ++k)
        pair.new_paragraphs.push_back(gen.slight_edit(base[k]));
    run_compare(state, pair, false);
}
BENCHMARK(BM_MoveHeavy500x500)->Unit(benchmark::kMillisecond);

// The matcher alone on the paragraph sequences of the 2 % case.
void BM_MatcherParagraphIds(benchmark::State& state) {
    const auto pair = bench::ContractGenerator(7).revision(3000, 33, 0.02);
    const std::vector<std::string_view> old_views(pair.old_paragraphs.begin(),
                                                  pair.old_paragraphs.end());
    const std::vector<std::string_view> new_views(pair.new_paragraphs.begin(),
                                                  pair.new_paragraphs.end());
    const auto [a, b] = lumenta::engine::detail::intern_both(old_views, new_views);
    for (auto _ : state) {
        lumenta::engine::SequenceMatcher m(a, b);
        benchmark::DoNotOptimize(m.opcodes());
    }
}
BENCHMARK(BM_MatcherParagraphIds)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
