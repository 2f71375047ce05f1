#include "core/store/substring_index_filler.h"

#include "core/store/database.h"
#include "core/store/database_log.h"

#include <QElapsedTimer>

#include <chrono>
#include <exception>

namespace quarlo {
namespace {

// About 10 ms of work on this machine: the searches and the copies queue behind one batch.
constexpr int BATCH_ROWS = 400;
constexpr auto PAUSE = std::chrono::milliseconds(10);

}  // namespace

SubstringIndexFiller::SubstringIndexFiller(Database& db) : db_(db), thread_([this] { run(); }) {}

SubstringIndexFiller::~SubstringIndexFiller() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void SubstringIndexFiller::run() {
    QElapsedTimer took;
    took.start();
    int batches = 0;
    try {
        while (db_.fill_substring_index(BATCH_ROWS)) {
            ++batches;
            std::unique_lock lock(mutex_);
            if (wake_.wait_for(lock, PAUSE, [this] { return stopping_; }))
                return;
        }
    } catch (const std::exception& e) {
        // The searches keep reading the rows; the next start tries again.
        qCWarning(lcDatabase, "Substring index not filled: %s", e.what());
        return;
    }
    if (batches > 0)
        qCInfo(lcDatabase, "Substring index: older rows indexed in %lld ms.",
               static_cast<long long>(took.elapsed()));
}

}  // namespace quarlo
