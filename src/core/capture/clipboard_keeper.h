#pragma once
// On X11 the clipboard goes with the program that copied: when it exits, nothing is left to
// paste. The keeper serves such a copy again, but only the very copy capture stored, while
// its row still holds exactly those bytes; a clear made on purpose, a copy capture refused or
// skipped and a row deleted since stay gone. It also answers programs that hand their
// clipboard over as they exit.

#include "core/capture/capture_outcome.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

namespace quarlo {

class BackgroundTaskRunner;
class ClipboardAccess;
class Database;
class PayloadWriter;

class ClipboardKeeper : public QObject {
    Q_OBJECT

public:
    /// How long a program handing its clipboard over waits for capture to decide on it.
    static constexpr std::chrono::milliseconds CAPTURE_WAIT{3000};

    /// Interface thread. Answers handovers from now on.
    ClipboardKeeper(ClipboardAccess& clipboard, Database& database, PayloadWriter& writer,
                    QObject* parent = nullptr);
    /// Capture must have stopped calling `capture_callback`'s function by now.
    ~ClipboardKeeper() override;
    ClipboardKeeper(const ClipboardKeeper&) = delete;
    ClipboardKeeper& operator=(const ClipboardKeeper&) = delete;

    /// What capture calls, on its own thread, with the outcome of each change it read.
    std::function<void(const CaptureOutcome&)> capture_callback();
    /// Serves nothing from now on, answers a waiting handover at once and waits for a row
    /// being read; the store may close after it. Interface thread.
    void stop();

private:
    struct Ledger;

    void on_owner_left(quint64 left, quint64 emptied);
    void serve(const CaptureOutcome& outcome, quint64 emptied);

    ClipboardAccess& clipboard_;
    Database& database_;
    PayloadWriter& writer_;
    std::shared_ptr<Ledger> ledger_;
    std::unique_ptr<BackgroundTaskRunner> rows_;
};

}  // namespace quarlo
