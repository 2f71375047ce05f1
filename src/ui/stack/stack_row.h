#pragma once
// One shown entry of the Stack page: its marker, preview, title, meta line and remove button.
// The row is one widget that paints all of it and sets no style sheet, so a page of thousands
// of rows builds quickly. It knows the entry's position among all entries (hidden
// ones included) and starts a reorder drag through its owner, which must not delete it while
// the drag runs.

#include "core/store/record_keys.h"

#include <QFrame>
#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <QPoint>
#include <QString>

#include <optional>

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
        QFont marker_font;
        QFont title_font;
        QFont meta_font;
    };
    static Look make_look();

    /// `position` counts every entry of the Stack from 0; `preview` is the decoded thumbnail
    /// of an image entry, or none (the type icon) while there is none.
    StackRow(const Record& entry, qsizetype position, bool locked, const Look& look,
             const std::optional<QPixmap>& preview, QWidget* parent = nullptr);

    qsizetype index() const { return index_; }
    /// The preview key of an image entry with bytes; empty otherwise.
    const QString& preview_key() const { return preview_key_; }
    /// Shows a decoded thumbnail; a null one keeps the type icon.
    void set_preview(const QPixmap& pixmap);

    /// What the row shows, for its tests and its accessible description.
    const QString& title() const { return title_; }
    const QString& meta() const { return meta_; }
    const QString& marker() const { return marker_; }
    bool active() const { return active_; }
    /// The thumbnail shown, or the type icon.
    QPixmap preview() const { return thumbnail_.isNull() ? icon_ : thumbnail_; }
    QRect preview_rect() const;
    QRect marker_rect() const;
    /// The remove button's square; it works unless the Stack is locked.
    QRect remove_rect() const;
    bool remove_enabled() const { return remove_enabled_; }

Q_SIGNALS:
    void pressed(qsizetype position);
    void remove_requested(qsizetype position);
    /// The left button moved far enough from where it was pressed.
    void drag_requested(StackRow* row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void set_remove_hover(bool hover);

    QRect mirrored(const QRect& ltr) const;
    QRect text_rect() const;

    const Look& look_;
    qsizetype index_;
    QString preview_key_;
    QString title_;
    QString meta_;
    QString marker_;
    QString state_;
    bool active_ = false;
    bool image_ = false;
    QPixmap icon_;
    QPixmap thumbnail_;
    bool remove_enabled_ = true;
    bool remove_hover_ = false;
    bool remove_pressed_ = false;
    std::optional<QPoint> press_pos_;
};

}  // namespace quarlo
