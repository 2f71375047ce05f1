// What another program offers on the clipboard, captured end to end over a scripted
// clipboard into an empty store: images (PNG or BMP), file lists (as URIs and in the GNOME
// form), text, HTML and RTF in any mix. Capture must come through every offer and go on
// capturing the next copy; a file item's text never holds a NUL, as no path does.
//
// The first byte's low seven bits pick the formats offered (PNG, BMP, file list, text, HTML,
// RTF, GNOME file list); the rest is their bytes in that order, NUL-separated. With the high
// bit set, each value ends with a NUL, as libfm ends its file lists.

#include "core/capture/clipboard_monitor.h"
#include "core/capture/self_copy_guard.h"
#include "core/capture/source_app_detector.h"
#include "platform/fake/fake_clipboard.h"
#include "platform/fake/fake_foreground_window.h"
#include "support/fuzz_world.h"
#include "utils/settings_keys.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

using namespace quarlo;
using namespace std::chrono_literals;

const QString FORMATS[] = {QStringLiteral("image/png"),  QStringLiteral("image/bmp"),
                           QStringLiteral("text/uri-list"), QStringLiteral("text/plain"),
                           QStringLiteral("text/html"),  QStringLiteral("text/rtf"),
                           QStringLiteral("x-special/gnome-copied-files")};
constexpr int FORMAT_COUNT = 7;
constexpr uint8_t NUL_ENDED = 0x80;

class Capture {
public:
    Capture()
        : world_(fuzz::store_world()),
          detector_(windows_),
          monitor_({world_.db, clipboard_, guard_, detector_, world_.settings, world_.clock},
                   [this](const Record& row) { received(row); }) {
        // Sizes only: a file list must not make the target archive this machine's files.
        world_.settings.set(keys::FILE_SNAPSHOT_LIMIT_MB, 0);
        monitor_.set_native_events_active(true);
        monitor_.start();
    }

    void copy(const FakeClipboard::Content& content) {
        const int opens = clipboard_.opens();
        clipboard_.set_content(content);
        monitor_.notify_clipboard_changed();
        wait_for([&] { return clipboard_.opens() > opens; }, "capture never read a copy");
        // The read took its content at the open; a marker copied now comes after it, so once
        // the marker is stored, the copy has been dealt with.
        const QString marker = QStringLiteral("marker %1").arg(++markers_);
        clipboard_.set_content({{FORMATS[3], marker.toUtf8()}});
        monitor_.notify_clipboard_changed();
        wait_for([&] { return last_text_ == marker; }, "capture stopped capturing");
        world_.empty();
    }

private:
    void received(const Record& row) {
        if (row.value(record::CONTENT_TYPE).toString() == QStringLiteral("filepath") &&
            row.value(record::CONTENT_TEXT).toString().contains(QChar(0)))
            fuzz::fail("a file item kept a NUL in its paths");
        std::lock_guard lock(mutex_);
        last_text_ = row.value(record::CONTENT_TEXT).toString();
        changed_.notify_all();
    }
    template <class Done>
    void wait_for(Done done, const char* failure) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        std::unique_lock lock(mutex_);
        // The count of opens changes without a notice: look again every millisecond.
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline)
                fuzz::fail(failure);
            changed_.wait_for(lock, 1ms);
        }
    }

    fuzz::StoreWorld& world_;
    FakeClipboard clipboard_;
    FakeForegroundWindow windows_;
    SourceAppDetector detector_;
    SelfCopyGuard guard_;
    std::mutex mutex_;
    std::condition_variable changed_;
    QString last_text_;
    int markers_ = 0;
    ClipboardMonitor monitor_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::prepare();
    static Capture capture;
    if (size == 0)
        return 0;
    const QList<QByteArray> parts = fuzz::input_bytes(data + 1, size - 1).split('\0');
    FakeClipboard::Content content;
    qsizetype next = 0;
    for (int bit = 0; bit < FORMAT_COUNT; ++bit) {
        if (!(data[0] & (1 << bit)))
            continue;
        QByteArray value = next < parts.size() ? parts.at(next++) : QByteArray();
        if (data[0] & NUL_ENDED)
            value.append('\0');
        content.insert(FORMATS[bit], value);
    }
    capture.copy(content);
    return 0;
}
