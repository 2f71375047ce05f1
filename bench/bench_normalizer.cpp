/*
 * Times normalized_hash() over one short sample text, once with the default options and once with
 * both link options switched on, so the difference between the two is the cost of the link
 * handling.
 */
#include "utils/duplicate_normalizer.h"

#include <benchmark/benchmark.h>

namespace {

// About 200 characters: prose, a run of blanks, line breaks and two links with a query.
QString sample_text() {
    return QStringLiteral(
        "Meeting notes for Tuesday:\r\n  see https://example.com/docs/guide/?utm_source=mail"
        "&id=42&utm_medium=email   and the tracker at\r\nhttp://tracker.example.org/issues/"
        "?q=open%20bugs&fbclid=abc   before Friday.\r\n");
}

void BM_NormalizedHashDefaults(benchmark::State& state) {
    // Built outside the loop, so the hash alone is timed.
    const QString text = sample_text();
    for (auto _ : state)
        benchmark::DoNotOptimize(quarlo::normalized_hash(text));
    state.SetLabel(std::to_string(text.size()) + " chars");
}
BENCHMARK(BM_NormalizedHashDefaults);

void BM_NormalizedHashUrlOptions(benchmark::State& state) {
    const QString text = sample_text();
    // The sample's first link has a slash before its query and utm_ parameters in it, so the
    // options meet matching input.
    quarlo::NormalizeOptions options;
    options.strip_url_tracking = true;
    options.ignore_url_trailing_slash = true;
    for (auto _ : state)
        benchmark::DoNotOptimize(quarlo::normalized_hash(text, options));
    state.SetLabel(std::to_string(text.size()) + " chars");
}
BENCHMARK(BM_NormalizedHashUrlOptions);

}  // namespace

BENCHMARK_MAIN();
