// Lookups run for every text a widget receives, so they must stay in memory and cheap.

#include <benchmark/benchmark.h>

#include "utils/paths.h"
#include "utils/translator.h"

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int CALLS = 1'000'000;

// One iteration is a million literal() calls, so its time in ms is the cost of one call in ns.
void literal_million(benchmark::State& state, const QString& language, const QString& text) {
    i18n::init(paths::locale_dir(), language);
    for (auto _ : state) {
        for (int i = 0; i < CALLS; ++i)
            benchmark::DoNotOptimize(i18n::literal(text));
    }
}

void BM_LiteralMillionEnglish(benchmark::State& state) {
    literal_million(state, u"en"_s, u"Quarlo Clipboard"_s);
}

void BM_LiteralMillionGerman(benchmark::State& state) {
    literal_million(state, u"de"_s, u"Quarlo Clipboard"_s);
}

// A text outside ASCII goes through all 24 product-name replacements.
void BM_LiteralMillionNonLatinText(benchmark::State& state) {
    literal_million(state, u"ja"_s, u"クリップボードの履歴を開く"_s);
}

void BM_LiteralMillionUnknownText(benchmark::State& state) {
    literal_million(state, u"ko"_s, u"A text nobody translated"_s);
}

void BM_GetWithPlaceholder(benchmark::State& state) {
    i18n::init(paths::locale_dir(), u"ru"_s);
    const QVariantMap values{{u"filename"_s, u"quarlo_clipboard_backup_20240101_120000.db"_s}};
    for (auto _ : state)
        benchmark::DoNotOptimize(i18n::get(u"backup.messages.completed"_s, values));
}

}  // namespace

BENCHMARK(BM_LiteralMillionEnglish)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiteralMillionGerman)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiteralMillionNonLatinText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiteralMillionUnknownText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetWithPlaceholder);

BENCHMARK_MAIN();
