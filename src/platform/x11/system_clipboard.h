#pragma once

#include "platform/clipboard_access.h"

#include <QByteArray>
#include <QMap>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace quarlo {

class X11ClipboardManager;
class X11ContentProbe;
class X11SelectionReader;
class X11SelectionWatcher;

/// The application's QClipboard for writes; reads of another program's content go through
/// `foreign` (when given) off the interface thread, and reads of our own content are served
/// from the copy we keep of what we own. On an X display, another program's changes are heard
/// and probed for on threads of the layer's own, so they are counted however busy the
/// interface thread is.
class SystemClipboard : public ClipboardAccess {
    Q_OBJECT

public:
    explicit SystemClipboard(std::unique_ptr<X11SelectionReader> foreign, QObject* parent = nullptr);
    ~SystemClipboard() override;

    std::optional<quint64> sequence_number() const override;
    std::unique_ptr<ClipboardReader> open() override;
    std::unique_ptr<ClipboardReader> open_patient() override;
    bool write(std::unique_ptr<QMimeData> data) override;
    bool write_primary(std::unique_ptr<QMimeData> data) override;
    bool has_image() const override;

protected:
    void keep_handler_changed(bool present) override;

private:
    using Content = QMap<QString, QByteArray>;

    void on_qt_changed();
    void on_owner_notice(quint32 named, bool owner_gone, const std::function<quint32()>& owner_now);
    bool on_save_request();
    bool on_content_probed(quint64 sequence);
    void take_own_content(Content content, const QMimeData* source);
    void forget_own_content_locked();
    void announce_from_another_thread();
    std::unique_ptr<ClipboardReader> open_reader(bool patient);
    void end_patient_waits();
    bool is_ours(quint32 window) const;

    std::unique_ptr<X11SelectionReader> foreign_;
    std::unique_ptr<X11ContentProbe> probe_;
    std::unique_ptr<X11SelectionWatcher> watcher_;
    std::unique_ptr<X11ClipboardManager> manager_;  // interface thread only
    quint32 own_resource_base_ = 0;
    quint32 own_resource_mask_ = 0;
    bool writing_ = false;  // interface thread only

    // Guards what we own and every raise of the counter, so that a change another program
    // made is never counted against content this program has just put there.
    mutable std::mutex state_mutex_;
    std::atomic<quint64> sequence_{0};
    std::optional<Content> own_;             // what we offer, while we own the clipboard
    const QMimeData* own_source_ = nullptr;  // the data `own_` was taken from, never followed
};

}  // namespace quarlo
