#pragma once
// Indexes and signs the rows a store held before it had a substring index or character
// signatures (or that another program changed), a small batch at a time on a thread of its
// own: an older store opens at once, and a search waits at most one batch.

#include <condition_variable>
#include <mutex>
#include <thread>

namespace quarlo {

class Database;

class SubstringIndexFiller {
public:
    /// Starts at once; the thread ends when the index holds every row and every row is signed.
    explicit SubstringIndexFiller(Database& db);
    /// Waits for the batch in progress, then stops. Call before the store closes.
    ~SubstringIndexFiller();
    SubstringIndexFiller(const SubstringIndexFiller&) = delete;
    SubstringIndexFiller& operator=(const SubstringIndexFiller&) = delete;

private:
    void run();

    Database& db_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace quarlo
