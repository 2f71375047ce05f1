#include "ui/stack/stack_row.h"

#include "core/stack/stack_names.h"
#include "ui/kit/icons.h"
#include "ui/kit/palette.h"
#include "ui/kit/styles.h"
#include "ui/stack/stack_texts.h"
#include "utils/translator.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;
using namespace palette;

namespace {

// A one-line label for text from the clipboard: plain, never translated, cut with an
// ellipsis at the width the layout gives it.
class StackElidedLabel : public QLabel {
public:
    StackElidedLabel(QString text, QWidget* parent) : QLabel(parent), full_(std::move(text)) {
        setTextFormat(Qt::PlainText);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setMinimumWidth(0);
        QLabel::setText(full_);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        QLabel::setText(fontMetrics().elidedText(full_, Qt::ElideRight, event->size().width()));
    }

private:
    QString full_;
};

// Clipboard texts can be huge; a title needs only their start.
constexpr qsizetype TITLE_SOURCE_LIMIT = 2000;

QString preview_icon_name(const QString& type) {
    if (type == u"text"_s || type == u"link"_s || type == u"image"_s)
        return type;
    return u"file"_s;
}

QLabel* marker_label(const QString& state, qsizetype position, QWidget* parent) {
    auto* marker = new QLabel(parent);
    marker->setObjectName(u"stackRowMarker"_s);
    marker->setTextFormat(Qt::PlainText);
    marker->setFixedWidth(25);
    marker->setAlignment(Qt::AlignCenter);
    marker->setProperty("state", state);
    if (state == stack::STATE_COMPLETED)
        marker->setText(u"\u2713"_s);
    else if (state == stack::STATE_SKIPPED)
        marker->setText(u"\u21B7"_s);
    else
        marker->setText(QString::number(position + 1));
    return marker;
}

Record title_source(const Record& entry) {
    const QString text = record::text_or_empty(entry.value(record::CONTENT_TEXT));
    if (text.size() <= TITLE_SOURCE_LIMIT)
        return entry;
    Record shortened{{record::CONTENT_TYPE, entry.value(record::CONTENT_TYPE)}};
    shortened.insert(record::CONTENT_TEXT, text.left(TITLE_SOURCE_LIMIT));
    return shortened;
}

}  // namespace

StackRow::Look StackRow::make_look() {
    Look look;
    look.remove_icon = ui_icon(u"close"_s);
    look.remove_tip = i18n::get(u"stack.remove"_s);
    const QString dim(TEXT_DIM);
    for (const QString& name : {u"text"_s, u"link"_s, u"image"_s, u"file"_s})
        look.type_icons.insert(name, ui_icon(name, dim, dim, dim, 26).pixmap(26, 26));
    return look;
}

QString StackRow::list_style() {
    QString remove = styles::btn_icon(26);
    remove.replace(u"QPushButton"_s, u"QPushButton#stackRowRemove"_s);
    return u"QFrame#stackRow { background: "_s % BG_CARD % u"; border: 1px solid "_s % BORDER %
           u"; border-radius: 7px; }\n"
           u"QFrame#stackRow[active=\"true\"] { background: "_s % ACCENT_DIM %
           u"; border-color: "_s % ACCENT %
           u"; }\n"
           u"QFrame#stackRow QLabel { background: transparent; border: none; }\n"
           u"QLabel#stackRowPreview { background: #10131B; border: 1px solid "_s % BORDER %
           u"; border-radius: 6px; }\n"
           u"QLabel#stackRowMarker { color: "_s % ACCENT %
           u"; font-size: 13px; font-weight: 700; }\n"
           u"QLabel#stackRowMarker[state=\"completed\"] { color: "_s % GREEN % u"; }\n"
           u"QLabel#stackRowMarker[state=\"skipped\"] { color: "_s % TEXT_DIM % u"; }\n"
           u"QLabel#stackRowTitle { color: "_s % TEXT % u"; font-size: 12px; font-weight: 600; }\n"
           u"QLabel#stackRowTitle[done=\"true\"] { color: "_s % TEXT_DIM % u"; }\n"
           u"QLabel#stackRowMeta { color: "_s % TEXT_DIM % u"; font-size: 9px; }\n"_s % remove;
}

StackRow::StackRow(const Record& entry, qsizetype position, bool locked, const Look& look,
                   const std::optional<QPixmap>& preview, QWidget* parent)
    : QFrame(parent), index_(position), type_(stack_view::entry_type(entry)) {
    setObjectName(u"stackRow"_s);
    const QString state = stack_view::entry_state(entry);
    const bool image = type_ == u"image"_s;
    setProperty("active", state == stack::STATE_ACTIVE);
    setMinimumHeight(image ? IMAGE_HEIGHT : ROW_HEIGHT);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 6, 6, 6);
    layout->setSpacing(8);
    layout->addWidget(marker_label(state, position, this));

    preview_ = new QLabel(this);
    preview_->setObjectName(u"stackRowPreview"_s);
    preview_->setFixedSize(image ? IMAGE_PREVIEW : ICON_PREVIEW);
    preview_->setAlignment(Qt::AlignCenter);
    preview_->setPixmap(look.type_icons.value(preview_icon_name(type_)));
    layout->addWidget(preview_);
    if (image && !entry.value(record::CONTENT_BLOB).toByteArray().isEmpty()) {
        preview_key_ = stack_view::preview_cache_key(entry);
        if (preview)
            set_preview(*preview);
    }

    auto* texts = new QVBoxLayout();
    texts->setSpacing(3);
    title_text_ = stack_view::entry_title(title_source(entry));
    auto* title = new StackElidedLabel(title_text_, this);
    title->setObjectName(u"stackRowTitle"_s);
    title->setToolTip(title_text_);
    title->setProperty("done", state == stack::STATE_COMPLETED || state == stack::STATE_SKIPPED);
    auto* meta = new StackElidedLabel(stack_view::entry_meta_line(entry), this);
    meta->setObjectName(u"stackRowMeta"_s);
    texts->addStretch();
    texts->addWidget(title);
    texts->addWidget(meta);
    texts->addStretch();
    layout->addLayout(texts, 1);

    auto* remove = new QPushButton(this);
    remove->setObjectName(u"stackRowRemove"_s);
    remove->setFixedSize(26, 26);
    remove->setIcon(look.remove_icon);
    remove->setIconSize(QSize(14, 14));
    remove->setCursor(Qt::PointingHandCursor);
    remove->setToolTip(look.remove_tip);
    remove->setAccessibleName(look.remove_tip);
    remove->setEnabled(!locked);
    connect(remove, &QPushButton::clicked, this, [this] { Q_EMIT remove_requested(index_); });
    layout->addWidget(remove, 0, Qt::AlignVCenter);
}

void StackRow::set_preview(const QPixmap& pixmap) {
    if (!pixmap.isNull())
        preview_->setPixmap(pixmap);
}

void StackRow::mousePressEvent(QMouseEvent* event) {
    Q_EMIT pressed(index_);
    if (event->button() == Qt::LeftButton)
        press_pos_ = event->position().toPoint();
    QFrame::mousePressEvent(event);
}

void StackRow::mouseMoveEvent(QMouseEvent* event) {
    if ((event->buttons() & Qt::LeftButton) && press_pos_ &&
        (event->position().toPoint() - *press_pos_).manhattanLength() >=
            QApplication::startDragDistance()) {
        press_pos_.reset();
        Q_EMIT drag_requested(this);
        return;
    }
    QFrame::mouseMoveEvent(event);
}

}  // namespace quarlo
