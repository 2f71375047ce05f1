#pragma once
// One shown entry of the Stack page: its marker, preview, title, meta line and remove button.
// The row knows the entry's position among all entries (hidden ones included) and starts a
// reorder drag through its owner, which must not delete it while the drag runs.

#include "core/store/record_keys.h"

#include <QFrame>
#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <QPoint>
#include <QString>

#include <optional>

class QLabel;
class QPushButton;

namespace quarlo {

class StackRow : public QFrame {
    Q_OBJECT

public:
    static constexpr int IMAGE_HEIGHT = 76;
    static constexpr int ROW_HEIGHT = 64;
    static constexpr QSize IMAGE_PREVIEW{76, 56};
    static constexpr QSize ICON_PREVIEW{44, 44};
    /// Thumbnails fit this far inside the preview box.
    static constexpr int PREVIEW_INSET = 6;

    /// What every row draws alike, made once per drawer.
    struct Look {
        QIcon remove_icon;
        QString remove_tip;
        /// The type pictograms by icon name.
        QHash<QString, QPixmap> type_icons;
    };
    static Look make_look();
    /// The style sheet of the list that holds the rows (rows set none of their own).
    static QString list_style();

    /// `position` counts every entry of the Stack from 0; `preview` is the decoded thumbnail
    /// of an image entry, or none (the type icon) while there is none.
    StackRow(const Record& entry, qsizetype position, bool locked, const Look& look,
             const std::optional<QPixmap>& preview, QWidget* parent = nullptr);

    qsizetype index() const { return index_; }
    /// The preview key of an image entry with bytes; empty otherwise.
    const QString& preview_key() const { return preview_key_; }
    /// Shows a decoded thumbnail; a null one keeps the type icon.
    void set_preview(const QPixmap& pixmap);
    QString title() const { return title_text_; }

Q_SIGNALS:
    void pressed(qsizetype position);
    void remove_requested(qsizetype position);
    /// The left button moved far enough from where it was pressed.
    void drag_requested(StackRow* row);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    qsizetype index_;
    QString preview_key_;
    QString title_text_;
    QString type_;
    QLabel* preview_ = nullptr;
    std::optional<QPoint> press_pos_;
};

}  // namespace quarlo
