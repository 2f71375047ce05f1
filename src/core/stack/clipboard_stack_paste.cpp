// The copy step shared by the Next button and the paste-next hotkey, and the hotkey paste:
// one at a time, in the order of the presses, each into the window that was in front when
// its key was pressed.

#include "core/capture/payload_writer.h"
#include "core/input/paste_keys.h"
#include "core/input/paste_simulation.h"
#include "core/stack/clipboard_stack.h"
#include "core/stack/stack_log.h"
#include "core/stack/stack_names.h"
#include "core/stack/stack_paste_delay.h"
#include "platform/input_synth.h"
#include "utils/config_manager.h"
#include "utils/settings_keys.h"

#include <QDir>

namespace quarlo {
namespace {

QList<Record> formats_of_entry(const Record& entry) {
    QList<Record> formats;
    for (const QVariant& format : entry.value(record::CLIPBOARD_FORMATS).toList())
        formats.append(format.toMap());
    return formats;
}

QString content_type_of_entry(const Record& entry) {
    const QString type = record::text_or_empty(entry.value(record::CONTENT_TYPE));
    return type.isEmpty() ? QStringLiteral("text") : type;
}

const char* yes_no(bool value) {
    return value ? "true" : "false";
}

}  // namespace

QString ClipboardStack::extraction_folder(quint64 serial) const {
    return temp_root_.is_null() ? QString() : QDir(temp_root_.path()).filePath(QString::number(serial));
}

StackResult ClipboardStack::prepare_next() {
    return copy_next(false);
}

StackResult ClipboardStack::copy_next(bool direct_paste, WindowId target,
                                      const QList<Qt::Key>& release_keys) {
    if (paste_.pending)
        return {false, false, completed(), stack::REASON_PENDING};
    if (!has_active())
        return {false, false, completed(), stack::REASON_EMPTY};
    const Entry entry = entries_.at(index_);
    // Raised before the write: it runs pending events, and presses or commands arriving
    // meanwhile must already meet a paste in flight.
    if (direct_paste)
        paste_ = {true, entry.serial, {target, release_keys}, 0};
    const bool written = services_.writer.apply_item_to_clipboard(
        entry.data, formats_of_entry(entry.data), QStringLiteral("clipboard-stack"),
        extraction_folder(entry.serial));
    if (!written) {
        if (direct_paste)
            end_pending();
        Q_EMIT paste_failed(stack::REASON_CLIPBOARD);
        if (direct_paste)
            drain_deferred();
        return {false, false, false, stack::REASON_CLIPBOARD};
    }
    if (direct_paste) {
        // A clear or shutdown during the write ended this paste: nothing follows it.
        if (paste_.pending && paste_.serial == entry.serial) {
            paste_.noted_sequence = get_clipboard_sequence_number(services_.clipboard);
            const int delay = direct_paste_delay_ms(entry.data, paste_delay_ms_);
            QTimer::singleShot(0, this, [this, serial = entry.serial, delay] {
                arm_paste_timer(serial, delay);
            });
        }
        return {true, false, false, stack::REASON_PENDING};
    }
    // The write ran pending events: an entry removed meanwhile is not advanced.
    const bool advanced = advance(entry.serial);
    return {true, advanced, completed(), QString()};
}

void ClipboardStack::arm_paste_timer(quint64 serial, int delay_ms) {
    if (paste_.pending && paste_.serial == serial)
        paste_timer_.start(delay_ms);
}

void ClipboardStack::request_direct_paste(WindowId target, const QList<Qt::Key>& release_keys) {
    Q_EMIT direct_paste_requested(target, release_keys);
}

void ClipboardStack::request_command(const QString& command) {
    Q_EMIT stack_command_requested(command);
}

void ClipboardStack::on_direct_paste_requested(quint64 target,
                                               const QList<Qt::Key>& release_keys) {
    if (shutting_down_)
        return;
    requests_.push_back({target, release_keys});
    qCInfo(lcStack, "Clipboard Stack hotkey request: remaining=%d target_hwnd=%llu queued=%d",
           remaining(), static_cast<unsigned long long>(target), int(requests_.size()));
    serve_requests();
}

void ClipboardStack::on_stack_command_requested(const QString& command) {
    if (shutting_down_)
        return;
    if (command == stack::COMMAND_RESTART)
        restart();
    else if (command == stack::COMMAND_PREVIOUS)
        previous();
    else if (command == stack::COMMAND_SKIP)
        skip_current();
}

void ClipboardStack::serve_requests() {
    if (paste_.pending || requests_.empty())
        return;
    // The target asks for the content only once it has handled the Ctrl+V: a write before
    // then would have it paste the next entry in place of the one it was sent.
    if (since_delivery_.isValid() && since_delivery_.elapsed() < PASTE_SETTLE_MS) {
        settle_timer_.start(int(PASTE_SETTLE_MS - since_delivery_.elapsed()));
        return;
    }
    const PasteRequest request = requests_.front();
    requests_.pop_front();
    const StackResult result = copy_next(true, request.target, request.release_keys);
    if (result.ok)
        return;  // the next press is served when this paste ends
    qCInfo(lcStack, "Clipboard Stack hotkey request rejected: %s", qUtf8Printable(result.reason));
    if (result.reason == stack::REASON_EMPTY) {
        requests_.clear();
        // A press with nothing to paste would otherwise do nothing at all.
        if (!completed())
            Q_EMIT hotkey_found_empty();
    } else if (!requests_.empty())
        QTimer::singleShot(0, this, &ClipboardStack::serve_requests);
}

void ClipboardStack::on_paste_delay_elapsed() {
    if (!paste_.pending)
        return;
    release_wait_.start();
    await_key_release();
}

// On X11 the hotkey's grab keeps the keyboard with this program until its key is up, and a
// modifier held on the keyboard may outlast a synthetic release: a Ctrl+V sent before the
// user lets go reaches this program, or arrives as another shortcut.
void ClipboardStack::await_key_release() {
    if (!paste_.pending)
        return;
    const QList<Qt::Key>& keys = paste_.request.release_keys;
    const bool held = !keys.isEmpty() && !services_.input.keys_down(keys).isEmpty();
    if (held && release_wait_.elapsed() < KEY_RELEASE_WAIT_MS) {
        release_poll_timer_.start();
        return;
    }
    if (held)
        qCWarning(lcStack, "Clipboard Stack paste gave up: the hotkey was still held after %d ms",
                  KEY_RELEASE_WAIT_MS);
    finish_direct_paste(!held);
}

void ClipboardStack::finish_direct_paste(bool keys_released) {
    const DirectPaste paste = paste_;
    const std::optional<qsizetype> position = position_of(paste.serial);
    const QString type =
        position ? content_type_of_entry(entries_.at(*position).data) : QStringLiteral("text");
    // A number that could not be read, before or after, counts as unchanged.
    const quint64 sequence = get_clipboard_sequence_number(services_.clipboard);
    const bool unchanged =
        paste.noted_sequence == 0 || sequence == 0 || paste.noted_sequence == sequence;
    const KeyPress press =
        unchanged && keys_released ? press_paste_keys(position) : KeyPress::not_delivered;
    const bool sent = press == KeyPress::delivered;
    qCInfo(lcStack,
           "Clipboard Stack paste attempt: type=%s target_hwnd=%llu sent=%s clipboard_unchanged=%s",
           qUtf8Printable(type), static_cast<unsigned long long>(paste.request.target), yes_no(sent),
           yes_no(unchanged));
    if (sent) {
        since_delivery_.start();
        advance(paste.serial);
    } else if (press == KeyPress::primary_not_written) {
        Q_EMIT paste_failed(stack::REASON_CLIPBOARD);
    } else {
        Q_EMIT paste_failed(unchanged || !keys_released ? stack::REASON_SEND_INPUT
                                                        : stack::REASON_CLIPBOARD_CHANGED);
    }
    end_pending();
    drain_deferred();
    if (!requests_.empty())
        QTimer::singleShot(0, this, &ClipboardStack::serve_requests);
}

// Terminals do not paste on Ctrl+V, and some paste only the primary selection: that gets the
// entry too.
ClipboardStack::KeyPress ClipboardStack::press_paste_keys(std::optional<qsizetype> position) {
    const WindowId target = paste_.request.target;
    const WindowId receiver = target ? target : get_foreground_window(services_.windows);
    const QStringList window_class = services_.windows.window_class(receiver);
    const PasteKeys keys =
        paste_keys_for(window_class, services_.settings.get(keys::STACK_PASTE_KEYS));
    if (keys.text != QStringLiteral("ctrl+v"))
        qCInfo(lcStack, "Clipboard Stack paste keys for %s: %s%s",
               qUtf8Printable(window_class.join(QLatin1Char('/'))), qUtf8Printable(keys.text),
               keys.reads_primary ? " on the primary selection" : "");
    if (keys.reads_primary) {
        if (!position)
            return KeyPress::primary_not_written;
        const Record& entry = entries_.at(*position).data;
        if (!services_.writer.apply_item_to_primary(entry, formats_of_entry(entry)))
            return KeyPress::primary_not_written;
    }
    const bool sent = send_paste_keys(services_.windows, services_.input, keys.keys,
                                      target ? std::optional<WindowId>(target) : std::nullopt);
    return sent ? KeyPress::delivered : KeyPress::not_delivered;
}

void ClipboardStack::end_pending() {
    paste_ = {};
    paste_timer_.stop();
    release_poll_timer_.stop();
}

void ClipboardStack::cancel_direct_paste() {
    end_pending();
    requests_.clear();
    deferred_.clear();
}

// The oldest deferred command runs now, the rest one per event-loop turn; a turn that meets a
// new paste leaves them for that paste's end.
void ClipboardStack::drain_deferred() {
    if (paste_.pending || deferred_.empty())
        return;
    const std::function<void()> command = std::move(deferred_.front());
    deferred_.pop_front();
    command();
    schedule_drain();
}

void ClipboardStack::schedule_drain() {
    if (deferred_.empty() || drain_scheduled_)
        return;
    drain_scheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        drain_scheduled_ = false;
        drain_deferred();
    });
}

}  // namespace quarlo
