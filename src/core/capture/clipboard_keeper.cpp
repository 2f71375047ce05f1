#include "core/capture/clipboard_keeper.h"

#include "core/capture/payload_writer.h"
#include "core/store/database.h"
#include "core/store/record_keys.h"
#include "core/tasks/background_task_runner.h"
#include "platform/clipboard_access.h"
#include "utils/sha256.h"

#include <QLoggingCategory>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

Q_LOGGING_CATEGORY(lcKeeper, "clipboard_keeper")

namespace quarlo {
namespace {

// Capture decides on changes in order, so a handover or an exit only ever asks about one of
// the last few.
constexpr qsizetype KEPT_OUTCOMES = 8;

QByteArray stored_identity(const Record& item) {
    if (record::text_or_empty(item.value(record::CONTENT_TYPE)) == QStringLiteral("image"))
        return item.value(record::CONTENT_BLOB).toByteArray();
    return record::text_or_empty(item.value(record::CONTENT_TEXT)).toUtf8();
}

}  // namespace

// Shared with capture's thread and the clipboard layer's, which may still hold it for a
// moment after the keeper is gone.
struct ClipboardKeeper::Ledger {
    std::mutex mutex;
    std::condition_variable decided;
    std::deque<CaptureOutcome> outcomes;  // newest last
    // An owner that left before capture had decided on its content: (left, emptied).
    std::optional<std::pair<quint64, quint64>> waiting;
    std::function<void(const CaptureOutcome&, quint64 emptied)> decided_after_exit;
    bool closed = false;

    std::optional<CaptureOutcome> find(quint64 sequence) const {
        for (auto it = outcomes.rbegin(); it != outcomes.rend(); ++it) {
            if (it->sequence == sequence)
                return *it;
        }
        return std::nullopt;
    }
};

ClipboardKeeper::ClipboardKeeper(ClipboardAccess& clipboard, Database& database,
                                 PayloadWriter& writer, QObject* parent)
    : QObject(parent),
      clipboard_(clipboard),
      database_(database),
      writer_(writer),
      ledger_(std::make_shared<Ledger>()),
      rows_(std::make_unique<BackgroundTaskRunner>()) {
    ledger_->decided_after_exit = [this](const CaptureOutcome& outcome, quint64 emptied) {
        QMetaObject::invokeMethod(this, [this, outcome, emptied] { serve(outcome, emptied); },
                                  Qt::QueuedConnection);
    };
    connect(&clipboard_, &ClipboardAccess::owner_left, this, &ClipboardKeeper::on_owner_left);
    clipboard_.set_keep_handler([ledger = ledger_](quint64 sequence) {
        std::unique_lock lock(ledger->mutex);
        ledger->decided.wait_for(lock, CAPTURE_WAIT,
                                 [&] { return ledger->closed || ledger->find(sequence); });
        const std::optional<CaptureOutcome> outcome = ledger->find(sequence);
        return !ledger->closed && outcome && outcome->item_id.has_value();
    });
}

ClipboardKeeper::~ClipboardKeeper() {
    stop();
}

std::function<void(const CaptureOutcome&)> ClipboardKeeper::capture_callback() {
    return [ledger = ledger_](const CaptureOutcome& outcome) {
        std::lock_guard lock(ledger->mutex);
        if (ledger->closed)
            return;
        ledger->outcomes.push_back(outcome);
        while (ledger->outcomes.size() > KEPT_OUTCOMES)
            ledger->outcomes.pop_front();
        ledger->decided.notify_all();
        if (ledger->waiting && ledger->waiting->first == outcome.sequence) {
            const quint64 emptied = ledger->waiting->second;
            ledger->waiting.reset();
            ledger->decided_after_exit(outcome, emptied);
        }
    };
}

void ClipboardKeeper::stop() {
    {
        std::lock_guard lock(ledger_->mutex);
        if (ledger_->closed)
            return;
        ledger_->closed = true;
        ledger_->waiting.reset();
    }
    ledger_->decided.notify_all();
    // A row being read finishes before the store can close.
    rows_->shutdown();
    disconnect(&clipboard_, &ClipboardAccess::owner_left, this, &ClipboardKeeper::on_owner_left);
    clipboard_.set_keep_handler({});
}

void ClipboardKeeper::on_owner_left(quint64 left, quint64 emptied) {
    std::optional<CaptureOutcome> outcome;
    {
        std::lock_guard lock(ledger_->mutex);
        if (ledger_->closed)
            return;
        outcome = ledger_->find(left);
        // Capture reads before it stores: the copy of an owner that copied and left at once
        // is decided on later.
        if (!outcome)
            ledger_->waiting = std::pair(left, emptied);
    }
    if (outcome)
        serve(*outcome, emptied);
}

void ClipboardKeeper::serve(const CaptureOutcome& outcome, quint64 emptied) {
    if (!outcome.item_id) {
        qCDebug(lcKeeper, "The clipboard's owner exited; its copy was not stored, so it is not kept.");
        return;
    }
    const qint64 id = *outcome.item_id;
    // The store may be busy for a while: the interface does not wait for it.
    rows_->submit(
        [this, id, outcome]() -> QVariant {
            const std::optional<Record> item = database_.get_item(id);
            if (!item || record::text_or_empty(item->value(record::CONTENT_TYPE)) != outcome.content_type ||
                sha256_hex(stored_identity(*item)) != outcome.identity_hash)
                return {};
            QVariantList formats;
            for (const Record& format : database_.get_clipboard_formats(id))
                formats.append(format);
            return QVariantList{*item, formats};
        },
        [this, id, emptied](const QVariant& found) {
            {
                std::lock_guard lock(ledger_->mutex);
                if (ledger_->closed)
                    return;
            }
            if (!found.isValid()) {
                qCDebug(lcKeeper, "The clipboard's owner exited; its row is gone or changed, so it is not kept.");
                return;
            }
            // A copy or a clear since the owner left is what the clipboard holds now.
            if (clipboard_.sequence_number() != emptied)
                return;
            const QVariantList parts = found.toList();
            QList<Record> formats;
            for (const QVariant& format : parts.at(1).toList())
                formats.append(format.toMap());
            if (writer_.apply_item_to_clipboard(parts.at(0).toMap(), formats, QStringLiteral("owner-exited")))
                qCInfo(lcKeeper, "The clipboard's owner exited: its copy is served again (id=%lld).",
                       static_cast<long long>(id));
        },
        [](const QString& error) {
            qCWarning(lcKeeper, "The clipboard of an exited program could not be kept: %s", qUtf8Printable(error));
        });
}

}  // namespace quarlo
