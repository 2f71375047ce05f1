#include "ui/kit/file_picker_dialog.h"

#include "ui/kit/dialogs.h"
#include "ui/kit/palette.h"
#include "utils/bidi_text.h"
#include "utils/translator.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QListView>
#include <QPalette>
#include <QStyle>
#include <QTreeView>

#include <algorithm>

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

// The program's dark colours for every part of Qt's dialog: a window's style sheet darkens
// the dialog's own ground but leaves its labels, lists and fields in the system's colours.
QPalette picker_palette(QPalette palette) {
    using namespace palette;
    const QColor text(TEXT);
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Button})
        palette.setColor(role, QColor(BG));
    for (const QPalette::ColorRole role : {QPalette::Base, QPalette::AlternateBase, QPalette::ToolTipBase})
        palette.setColor(role, QColor(BG_CARD));
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText, QPalette::BrightText})
        palette.setColor(role, text);
    palette.setColor(QPalette::Highlight, QColor(ACCENT));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::PlaceholderText, QColor(TEXT_DIM));
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, QColor(TEXT_GROUP));
    return palette;
}

// Qt leaves the places list as narrow as English names need: "Computer" in Japanese came out
// cut. It is made wide enough for its longest name, its icon and the item's margins.
void fit_places_to_names(QFileDialog* dialog) {
    auto* places = dialog->findChild<QListView*>(QStringLiteral("sidebar"));
    if (!places || !places->model())
        return;
    const QFontMetrics metrics(places->font());
    int widest = 0;
    for (int row = 0; row < places->model()->rowCount(); ++row)
        widest = std::max(widest, metrics.horizontalAdvance(places->model()->index(row, 0).data().toString()));
    const int margins = 2 * places->frameWidth() + places->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 16;
    places->setMinimumWidth(std::max(places->minimumWidth(), widest + places->iconSize().width() + margins));
}

// The detail columns after the name (size, kind, date) keep the widths the last picker left,
// which cut "Verzeichnis" and the dates: once a folder is listed, each is widened to what its
// shown entries need, never narrowed below the user's width, and the name column gives up
// what they take, down to a little over a third of the list.
void widen_detail_columns_when_listed(QFileDialog* dialog) {
    auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* files = dialog->findChild<QFileSystemModel*>(QStringLiteral("qt_filesystem_model"));
    if (!details || !files)
        return;
    QObject::connect(files, &QFileSystemModel::directoryLoaded, details, [details] {
        int details_width = 0;
        for (int column = 1; column < details->header()->count(); ++column) {
            if (details->isColumnHidden(column))
                continue;
            const int before = details->columnWidth(column);
            details->resizeColumnToContents(column);
            if (details->columnWidth(column) < before)
                details->setColumnWidth(column, before);
            details_width += details->columnWidth(column);
        }
        const int room = details->viewport()->width();
        details->setColumnWidth(0, std::max(room * 2 / 5, std::min(details->columnWidth(0), room - details_width)));
    });
}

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
    setPalette(picker_palette(palette()));
    // The labels' own rule, over a window's style sheet that names their ground alone.
    setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(palette::TEXT));
    fit_places_to_names(this);
    widen_detail_columns_when_listed(this);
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
