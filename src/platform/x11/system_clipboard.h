#pragma once

#include "platform/clipboard_access.h"

#include <QByteArray>
#include <QMap>

#include <atomic>
#include <memory>
#include <mutex>

namespace quarlo {

class X11SelectionReader;

/// The application's QClipboard for writes and change notices; reads of another program's
/// content go through `foreign` (when given) off the interface thread, and reads of our own
/// content are served from the copy we keep of what we wrote.
class SystemClipboard : public ClipboardAccess {
    Q_OBJECT

public:
    explicit SystemClipboard(std::unique_ptr<X11SelectionReader> foreign, QObject* parent = nullptr);
    ~SystemClipboard() override;

    std::optional<quint64> sequence_number() const override;
    std::unique_ptr<ClipboardReader> open() override;
    bool write(std::unique_ptr<QMimeData> data) override;
    bool write_primary(std::unique_ptr<QMimeData> data) override;
    bool has_image() const override;

private:
    void on_changed();

    std::unique_ptr<X11SelectionReader> foreign_;
    std::atomic<quint64> sequence_{0};
    mutable std::mutex own_mutex_;
    std::optional<QMap<QString, QByteArray>> own_;  // what we wrote, while we own the clipboard
};

}  // namespace quarlo
