#pragma once
// The refresh of the cached supporters list at start-up, on its own "qc-supporters"
// thread. Only its outcome is logged; the list itself is for the settings window.

#include "core/updates/supporters.h"

#include <memory>

class QThread;

namespace quarlo {

class SupportersStartupFetch {
public:
    explicit SupportersStartupFetch(SupportersFetchOptions options = {});
    /// Cuts a running download off and joins the thread.
    ~SupportersStartupFetch();
    SupportersStartupFetch(const SupportersStartupFetch&) = delete;
    SupportersStartupFetch& operator=(const SupportersStartupFetch&) = delete;

    /// Starts the one download; later calls do nothing.
    void start();
    /// Cuts a running download off and joins the thread; nothing is logged for it.
    void stop();

private:
    SupportersFetchOptions options_;
    std::unique_ptr<FetchAbort> abort_;
    std::unique_ptr<QThread> thread_;
};

}  // namespace quarlo
