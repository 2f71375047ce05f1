#pragma once
// What an image editor window needs of the program, made of test doubles: a scripted
// clipboard, a share service over a scripted share sheet, and a share worker whose private
// temporary root lies inside the test's folder.

#include "core/share/windows_share_service.h"
#include "platform/fake/fake_app_paths.h"
#include "platform/fake/fake_clipboard.h"
#include "platform/fake/fake_share_sheet.h"
#include "ui/editor/image_editor_services.h"
#include "ui/editor/image_share_executor.h"

#include <QDir>
#include <QStringList>

namespace quarlo::test {

struct EditorFixture {
    explicit EditorFixture(const QString& base) : paths(base) {}

    ImageEditorServices services() { return {clipboard, share_service, executor}; }
    /// What the private temporary root holds.
    QStringList temp_entries() const {
        return QDir(paths.private_temp_root())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    FakeClipboard clipboard;
    FakeShareSheet sheet;
    WindowsShareService share_service{sheet};
    FakeAppPaths paths;
    ImageShareExecutor executor{paths};
};

}  // namespace quarlo::test
