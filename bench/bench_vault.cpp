// Locked Notes at the real PBKDF2 count: one derivation (the cost of one offline PIN guess),
// an unlock with the right PIN (budget 1 s), listing 1 000 notes (budget 50 ms) and a PIN
// change over 1 000 notes (budget 2 s).

#include <benchmark/benchmark.h>

#include <QLoggingCategory>
#include <QTemporaryDir>
#include <memory>

#include "core/notes/vault_crypto.h"
#include "core/notes/vault_manager.h"
#include "core/store/database.h"
#include "utils/config_manager.h"
#include "utils/manual_clock.h"

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

const QDateTime VAULT_BENCH_NOW = QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);

// A store with a PIN set and `notes` notes of about 60 characters, locked.
struct VaultBench {
    // Declaration order is construction order: the folder comes before the paths in it, and db
    // before the vault that works on it. vault is a pointer because it is created after init_db()
    // has run.
    QTemporaryDir dir;
    ConfigManager settings{dir.filePath(u"config.json"_s), dir.filePath(u"defaults.json"_s)};
    ManualClock clock{VAULT_BENCH_NOW};
    Database db{dir.filePath(u"data.db"_s), settings, clock};
    std::unique_ptr<VaultManager> vault;

    explicit VaultBench(int notes) {
        db.init_db();
        vault = std::make_unique<VaultManager>(db, settings);
        vault->setup_pin(u"1234"_s);
        for (int i = 0; i < notes; ++i)
            vault->add_item(u"note %1: a token of about sixty characters, ABCDEFGHIJKL"_s.arg(i),
                            u"label %1"_s.arg(i), u"Work"_s);
        // Notes go in straight after setup_pin(), without an unlock. Locking at the end means a
        // benchmark that reads notes must unlock first.
        vault->lock();
    }
};

void BM_DeriveKey(benchmark::State& state) {
    // Drawn once outside the loop, so the timing covers the derivation alone.
    const QByteArray salt = vault::random_bytes(vault::SALT_LEN);
    for (auto _ : state)
        benchmark::DoNotOptimize(vault::derive_key("1234", salt).size());
}

void BM_UnlockRightPin(benchmark::State& state) {
    VaultBench bench(0);
    for (auto _ : state) {
        if (!bench.vault->unlock(u"1234"_s))
            state.SkipWithError("the PIN did not unlock");
        // Locks again off the clock, so the next pass starts from a locked vault as the first one
        // did.
        state.PauseTiming();
        bench.vault->lock();
        state.ResumeTiming();
    }
}

void BM_GetItems(benchmark::State& state) {
    VaultBench bench(int(state.range(0)));
    bench.vault->unlock(u"1234"_s);
    for (auto _ : state) {
        const QList<LockedNote> notes = bench.vault->get_items();
        // A short list would look like a fast one, so a wrong count is reported as an error
        // instead of a time.
        if (notes.size() != state.range(0))
            state.SkipWithError("notes are missing");
    }
}

void BM_ChangePin(benchmark::State& state) {
    VaultBench bench(int(state.range(0)));
    // The PIN in force changes with each pass: the first goes from 1234 to 5678, the second back.
    // Without the flip the second pass would offer a PIN that is no longer valid.
    bool forth = true;
    for (auto _ : state) {
        const bool changed = forth ? bench.vault->change_pin(u"1234"_s, u"5678"_s)
                                   : bench.vault->change_pin(u"5678"_s, u"1234"_s);
        if (!changed)
            state.SkipWithError("the PIN was not changed");
        forth = !forth;
    }
}

}  // namespace

BENCHMARK(BM_DeriveKey)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnlockRightPin)->Iterations(5)->Unit(benchmark::kMillisecond);
// Arg(1000) arrives as state.range(0) and sets the number of notes. With no fixed count here, the
// library chooses how often to repeat the listing.
BENCHMARK(BM_GetItems)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangePin)->Arg(1000)->Iterations(4)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Set before any benchmark runs, because VaultBench opens its database and vault inside the
    // benchmark functions.
    QLoggingCategory::setFilterRules(
        u"vault.info=false\ndatabase.info=false\ndatabase.debug=false"_s);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
