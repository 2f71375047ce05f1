/*
 * Measures finding colour codes in text and converting single codes. Two benchmarks scan generated
 * text, one dense with codes and one without any, and report bytes per second; the third parses a
 * few fixed codes and formats them as HSLA, counted in codes per second. The texts are built
 * before the timed loops, so only the library calls are measured.
 */
#include <benchmark/benchmark.h>

#include "utils/color_utils.h"

namespace {

// A style sheet of about `bytes` characters with colour codes in every notation.
QString style_sheet(int bytes) {
    // "#save" and "#top" look like codes but are not hexadecimal, so the scan has to turn them
    // down.
    const QString rule = QStringLiteral(
        "QPushButton#save { color: #E8E8F0; background: rgba(108, 99, 255, 0.85); "
        "border: 1px solid hsl(244, 45%, 36%); }\n"
        "a[href=\"#top\"]:hover { outline-color: #3d3880; fill: hsla(0, 0%, 100%, 50%); }\n");
    QString text;
    // Only whole rules are added, so the text can run over: a rule has 192 characters, and a
    // request for 200 yields 384.
    while (text.size() < bytes)
        text += rule;
    return text;
}

// A card's context menu scans its item's text for codes every time it opens.
void BM_ExtractColors(benchmark::State& state) {
    const QString text = style_sheet(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(quarlo::extract_colors(text));
    // Doubled because a QString character takes two bytes.
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_ExtractColors)->Arg(200)->Arg(10000)->Arg(1000000);

// Prose without a single code: the whole text is scanned.
void BM_ExtractColorsFromProse(benchmark::State& state) {
    const QString sentence = QStringLiteral(
        "The quarterly report is attached; see section #4 and the hashtag #release for the "
        "notes (rough draft, 3 pages), and reply by Friday.\n");
    QString text;
    while (text.size() < state.range(0))
        text += sentence;
    for (auto _ : state)
        benchmark::DoNotOptimize(quarlo::extract_colors(text));
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_ExtractColorsFromProse)->Arg(1000000);

void BM_ParseAndFormat(benchmark::State& state) {
    const QStringList codes{QStringLiteral("#abc"), QStringLiteral("#ff000080"),
                            QStringLiteral("rgba(255, 0, 0, 50%)"),
                            QStringLiteral("hsl(-30, 100%, 50%)")};
    for (auto _ : state)
        for (const QString& code : codes) {
            const auto color = quarlo::parse_color(code);
            // The result is used unchecked, so each entry in codes must be one that parse_color()
            // accepts.
            benchmark::DoNotOptimize(quarlo::format_hsla(*color));
        }
    state.SetItemsProcessed(state.iterations() * codes.size());
}
BENCHMARK(BM_ParseAndFormat);

}  // namespace

BENCHMARK_MAIN();
