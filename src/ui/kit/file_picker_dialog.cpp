#include "ui/kit/file_picker_dialog.h"

#include "ui/kit/dialogs.h"
#include "utils/bidi_text.h"
#include "utils/translator.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>

namespace quarlo {
namespace {

constexpr int SIZE_COLUMN = 1;

// Qt gives FIFOs, sockets and devices the size -1 ("-1 bytes"): they have none to show.
class NoSizeOfSpecialEntries : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DisplayRole && index.column() == SIZE_COLUMN) {
            if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel())) {
                const QFileInfo info = files->fileInfo(mapToSource(index));
                if (!info.isFile() && !info.isDir())
                    return QString();
            }
        }
        return QIdentityProxyModel::data(index, role);
    }
};

}  // namespace

FilePickerDialog::FilePickerDialog(QWidget* parent, const QString& caption,
                                   const QString& directory, const QString& name_filter,
                                   Options options)
    : QFileDialog(parent, caption, directory, name_filter) {
    // The widgets, and with them the model that asks the icon provider, exist only once the
    // platform's dialog is ruled out.
    setOptions(options | DontUseNativeDialog);
    setIconProvider(&icons_);
    // FIFOs, sockets and devices are listed, so that a folder shows what it holds.
    if (!(options & ShowDirsOnly)) {
        setFilter(filter() | QDir::System);
        setProxyModel(new NoSizeOfSpecialEntries(this));
    }
    setSupportedSchemes({QStringLiteral("file")});
}

QString FilePickerDialog::choose(QString* selected_filter) {
    if (selected_filter && !selected_filter->isEmpty())
        selectNameFilter(*selected_filter);
    if (exec() != Accepted)
        return {};
    if (selected_filter)
        *selected_filter = selectedNameFilter();
    return selectedFiles().value(0);
}

void FilePickerDialog::accept() {
    if (fileMode() != Directory) {
        for (const QString& path : selectedFiles()) {
            const QFileInfo info(path);
            if (info.exists() && !info.isFile() && !info.isDir()) {
                dialogs::message(this, windowTitle(),
                                 i18n::get(QStringLiteral("dialogs.not_a_regular_file"),
                                           {{QStringLiteral("name"),
                                             path_run(QDir::toNativeSeparators(info.fileName()))}}));
                return;
            }
        }
    }
    QFileDialog::accept();
}

}  // namespace quarlo
