#pragma once

#include "platform/desktop_opener.h"

#include <QList>
#include <QStringList>
#include <QUrl>

namespace quarlo {

/// Records what would have gone to the desktop. It stands in for the desktop from its
/// construction to its destruction.
class FakeDesktopOpener : public DesktopOpener {
public:
    FakeDesktopOpener() : previous_(set_desktop_opener(this)) {}
    ~FakeDesktopOpener() override { set_desktop_opener(previous_); }
    FakeDesktopOpener(const FakeDesktopOpener&) = delete;
    FakeDesktopOpener& operator=(const FakeDesktopOpener&) = delete;

    bool open(const QUrl& url) override {
        opened.append(url);
        return succeed;
    }
    bool show_in_folder(const QString& path) override {
        shown_in_folder.append(path);
        return succeed;
    }

    QList<QUrl> opened;
    QStringList shown_in_folder;
    /// What every call answers.
    bool succeed = true;

private:
    DesktopOpener* previous_;
};

}  // namespace quarlo
