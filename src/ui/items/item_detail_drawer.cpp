/*
 * Builds the side panel that shows one item in full and fits in an image that is decoded on
 * another thread. show_item stores the record and starts a decode when the picture changed; render
 * then rebuilds the whole body from item_ and the preview state, so a change has to reach those
 * members before render runs. A finished decode returns as a queued call to preview_decoded, which
 * fills the existing label in place instead of rendering again. Apart from the atomic generation
 * counter, the decode job works on captured copies and not on the drawer's members.
 */
#include "ui/items/item_detail_drawer.h"

#include <QBoxLayout>
#include <QBuffer>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <exception>

#include "core/store/database.h"
#include "core/tasks/worker_pool.h"
#include "ui/items/entity_tag_editing.h"
#include "ui/items/item_texts.h"
#include "ui/items/long_text_view.h"
#include "ui/items/thumbnail_cache.h"
#include "ui/items/toast_owner.h"
#include "ui/kit/icons.h"
#include "ui/kit/palette.h"
#include "ui/kit/styles.h"
#include "utils/color_utils.h"
#include "utils/failure_text.h"
#include "utils/link_recognition.h"
#include "utils/local_time_text.h"
#include "utils/translator.h"

Q_LOGGING_CATEGORY(lcDetailDrawer, "item_card")

namespace quarlo {

using namespace Qt::Literals::StringLiterals;
using namespace palette;

namespace {

// Frame and padding of the preview box, on both sides together.
constexpr int PREVIEW_BOX_EXTRA = 2 * (1 + 6);
// Height of the view of a long text at least: it scrolls on its own within the drawer.
constexpr int LONG_TEXT_MIN_HEIGHT = 280;

// The preview's picture, shrunk further when the drawer leaves less room than the picture's
// width, so the box never widens the drawer.
class DetailPreviewLabel : public QLabel {
public:
    using QLabel::QLabel;

    void set_picture(const QPixmap& picture) {
        picture_ = picture;
        // Lifts the height add_preview reserved during the decode; otherwise a picture shrunk by
        // fit_picture would sit in a box that is too tall.
        setMinimumHeight(0);
        fit_picture();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        fit_picture();
    }

private:
    // Scales from the kept picture_ on each call, not from the pixmap on show, so repeated
    // resizing loses no sharpness and a wider drawer gets the full picture back. With a label 300
    // px wide the room is 300 - 14 = 286, and a 300 x 220 picture is shown at 286 x 209.
    void fit_picture() {
        if (picture_.isNull())
            return;
        const int room = width() - PREVIEW_BOX_EXTRA;
        const QSize size = picture_.deviceIndependentSize().toSize();
        if (room <= 0 || room >= size.width()) {
            if (pixmap().cacheKey() != picture_.cacheKey())
                setPixmap(picture_);
            return;
        }
        const qreal ratio = picture_.devicePixelRatio();
        QPixmap fitted = picture_.scaled(QSize(room, size.height()) * ratio, Qt::KeepAspectRatio,
                                         Qt::SmoothTransformation);
        // The scaling worked in device pixels; without the ratio set again the label would draw
        // the picture too large on a high-density screen.
        fitted.setDevicePixelRatio(ratio);
        setPixmap(fitted);
    }

    QPixmap picture_;
};

// The box around the preview and the text: a 1 px frame with 6 px corners on the card colour.
QString detail_box_style(const QString& object_name, int padding) {
    return u"QLabel#"_s % object_name % u" { background: "_s % BG_CARD % u"; color: "_s % TEXT %
           u"; border: 1px solid "_s % BORDER % u"; border-radius: 6px; padding: "_s %
           QString::number(padding) % u"px; }"_s;
}

QString detail_type_label(const QString& content_type) {
    if (content_type == u"link"_s)
        return i18n::get(u"main.filters.link"_s);
    if (content_type == u"image"_s)
        return i18n::get(u"main.filters.image"_s);
    if (content_type == u"filepath"_s)
        return i18n::get(u"main.filters.file"_s);
    return i18n::get(u"main.filters.text"_s);
}

// A stored time that does not parse is shown as it stands, and an empty one as a dash, so the row
// is never blank.
QString detail_created_text(const QString& stored) {
    const QDateTime when = items::stored_time(stored);
    if (when.isValid())
        return local_date_time_text(when);
    return stored.isEmpty() ? u"-"_s : stored;
}

// A label for text from the item. It keeps `direction` as its own reading order (a size or a
// colour code stays left to right in Arabic), while its alignment follows the drawer.
QLabel* detail_text_label(const QString& text, Qt::LayoutDirection direction,
                          Qt::LayoutDirection drawer_direction, QWidget* parent) {
    auto* label = new QLabel(parent);
    // QLabel guesses the format by default, and an item whose text holds HTML would be rendered as
    // markup instead of shown literally.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setLayoutDirection(direction);
    // Qt swaps left and right in a right-to-left label unless AlignAbsolute is set. With it, a
    // left-to-right code in an Arabic drawer keeps its reading order and still lines up on the
    // right.
    label->setAlignment(Qt::AlignAbsolute | Qt::AlignTop |
                        (drawer_direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
    return label;
}

Qt::LayoutDirection detail_text_direction(const QString& text) {
    return text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
}

// A translated label of the drawer itself: plain text in the drawer's direction.
QLabel* detail_caption(const QString& text, const QString& style, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setStyleSheet(style);
    return label;
}

}  // namespace

ItemDetailDrawer::ItemDetailDrawer(Database& db, QWidget* parent) : QFrame(parent), db_(db) {
    setObjectName(u"itemDetail"_s);
    setFixedWidth(DRAWER_WIDTH);
    setAttribute(Qt::WA_StyledBackground);
    // The border side is chosen once, from the layout direction at construction; a later change of
    // direction does not move it.
    setStyleSheet(u"QFrame#itemDetail { background: "_s % BG %
                  u"; border: none; "_s % (isRightToLeft() ? u"border-right"_s : u"border-left"_s) %
                  u": 1px solid "_s % BORDER % u"; "_s %
                  styles::family_rule() % u" }\nQLabel { background: transparent; }"_s);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(14, 14, 14, 14);
    root->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* title =
        detail_caption(i18n::get(u"details.title"_s),
                       u"color: "_s % TEXT % u"; font-size: 16px; font-weight: 700;"_s, this);
    title->setObjectName(u"detailTitle"_s);
    header->addWidget(title);
    header->addStretch();
    auto* close = new QPushButton(this);
    close->setObjectName(u"detailClose"_s);
    close->setFixedSize(28, 28);
    close->setStyleSheet(styles::btn_icon(28));
    close->setIcon(ui_icon(u"close"_s));
    close->setIconSize(QSize(15, 15));
    close->setToolTip(i18n::get(u"common.close"_s));
    close->setAccessibleName(i18n::get(u"common.close"_s));
    close->setCursor(Qt::PointingHandCursor);
    connect(close, &QPushButton::clicked, this, &QWidget::hide);
    header->addWidget(close);
    root->addLayout(header);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(u"detailScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The body takes the width of the viewport and nothing can be scrolled sideways, so whatever
    // goes into it has to wrap or shrink. That is why the preview and the long text view ignore
    // their own width hints.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(styles::scrollbar_style());
    body_ = new QWidget(scroll);
    body_->setObjectName(u"detailBody"_s);
    body_->setAttribute(Qt::WA_StyledBackground);
    body_->setStyleSheet(u"QWidget#detailBody { background: "_s % BG % u"; }"_s);
    body_layout_ = new QVBoxLayout(body_);
    body_layout_->setContentsMargins(0, 0, 0, 0);
    body_layout_->setSpacing(10);
    scroll->setWidget(body_);
    root->addWidget(scroll, 1);

    // The button sits outside the scrolled body: it stays in view, and render can delete
    // everything in the body while the button's click is still being handled.
    tags_button_ = new QPushButton(this);
    tags_button_->setObjectName(u"detailTags"_s);
    tags_button_->setStyleSheet(styles::btn_ghost());
    tags_button_->setMinimumHeight(32);
    tags_button_->setCursor(Qt::PointingHandCursor);
    tags_button_->setText(i18n::get(u"tags.edit_item"_s));
    connect(tags_button_, &QPushButton::clicked, this, &ItemDetailDrawer::edit_tags);
    root->addWidget(tags_button_);

    // An explicit hide keeps the drawer closed when its parent is shown. It runs the setVisible
    // override, which finds no item yet and stops there.
    hide();
}

// The pool exists only once a picture was to be decoded. It is shut down here, while the members
// still live, because a job reads preview_generation_ and posts its result to this object.
ItemDetailDrawer::~ItemDetailDrawer() {
    if (decode_pool_)
        decode_pool_->shutdown();
}

// The preview state is settled before render, because add_preview reads it to choose between no
// box, a reserved box and the finished picture.
void ItemDetailDrawer::show_item(const Record& item, EntityKind entity) {
    item_ = item;
    entity_ = entity;
    const bool image = item.value(record::CONTENT_TYPE).toString() == u"image"_s;
    // Only an image's bytes count as a picture; a file item keeps its snapshot under the same key,
    // and that must not reach the decoder.
    const QByteArray blob = image ? item.value(record::CONTENT_BLOB).toByteArray() : QByteArray();
    // The same picture shown again keeps its preview; any other is decoded anew.
    if (blob.isEmpty()) {
        // Raising the generation makes the result of a decode still under way stale, so it cannot
        // appear beside an item without a picture.
        ++preview_generation_;
        preview_state_ = PreviewState::None;
        preview_blob_.clear();
        preview_pixmap_ = {};
    } else if (preview_state_ == PreviewState::None || blob != preview_blob_) {
        // The same bytes still being decoded are left to the running job. A failed decode leaves
        // the state at None, so showing that picture again makes a new attempt.
        start_preview_decode(blob);
    }
    render();
    show();
    raise();
}

void ItemDetailDrawer::start_preview_decode(const QByteArray& blob) {
    // Raised before the job is queued, so older jobs see the difference: with the counter at 4, a
    // waiting job of generation 3 returns at once, and one already decoding has its result dropped
    // in preview_decoded.
    const quint64 generation = ++preview_generation_;
    preview_blob_ = blob;
    preview_pixmap_ = {};
    preview_state_ = PreviewState::Decoding;
    if (!decode_pool_)
        decode_pool_ = std::make_unique<WorkerPool>(u"qc-item-detail"_s, 1);
    // Read here because a widget may be asked only on the interface thread. At a ratio of 1.5 the
    // 300 x 220 box is decoded at 450 x 330 device pixels, and the ratio set on the image brings
    // it back to 300 x 220 in the layout.
    const qreal ratio = devicePixelRatioF();
    const int width = qRound(PREVIEW_WIDTH * ratio);
    const int height = qRound(PREVIEW_HEIGHT * ratio);
    // The destructor joins the pool before the drawer goes, so `this` outlives the job; a
    // result still queued then is dropped with the drawer. A picture flipped past before its
    // turn is not decoded at all.
    const bool queued = decode_pool_->submit([this, blob, width, height, generation, ratio] {
        if (generation != preview_generation_.load())
            return;
        // The job stays with QImage, which may be used on any thread; the QPixmap is made in
        // preview_decoded on the interface thread.
        QImage image = ThumbnailCache::decode_thumbnail_image(blob, width, height);
        image.setDevicePixelRatio(ratio);
        QMetaObject::invokeMethod(
            this, [this, generation, image] { preview_decoded(generation, image); },
            Qt::QueuedConnection);
    });
    // A refused job would never report back, so the state must not stay at Decoding: render would
    // reserve a box that nothing fills.
    if (!queued)
        preview_state_ = PreviewState::None;
}

// Runs on the interface thread through the queued call. The generation is checked again because
// another item may have been shown after the job made its own check.
void ItemDetailDrawer::preview_decoded(quint64 generation, const QImage& image) {
    if (generation != preview_generation_)
        return;
    if (image.isNull()) {
        preview_state_ = PreviewState::None;
        // Removes the reserved box so that no empty frame stays behind; the QPointer turns null by
        // itself.
        if (preview_label_)
            delete preview_label_.data();
        return;
    }
    preview_state_ = PreviewState::Ready;
    preview_pixmap_ = QPixmap::fromImage(image);
    // The label can be gone when hiding the drawer dropped a long text and emptied the body. The
    // picture is kept all the same and used if the same bytes are shown again.
    if (preview_label_) {
        static_cast<DetailPreviewLabel*>(preview_label_.data())->set_picture(preview_pixmap_);
        // Needed for a label that add_preview hid because the header gave no size.
        preview_label_->show();
    }
}

void ItemDetailDrawer::setVisible(bool visible) {
    QFrame::setVisible(visible);
    // The size counts UTF-16 units: a text of 20000 is kept, one of 20001 is dropped. Rendering
    // without an item then deletes the view that holds the second copy, and edit_tags does nothing
    // until the next show_item.
    if (!visible && item_ && item_->value(record::CONTENT_TEXT).toString().size() > CONTENT_CHAR_LIMIT) {
        item_.reset();
        render();
    }
}

void ItemDetailDrawer::render() {
    // Deleting a layout entry frees the entry or nested layout but not the widgets it placed;
    // those belong to body_ and are deleted next.
    while (QLayoutItem* entry = body_layout_->takeAt(0))
        delete entry;
    // Direct children only: each one deletes its own children, and a list that also held those
    // would delete them twice.
    qDeleteAll(body_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    preview_label_ = nullptr;
    if (!item_) {
        tags_button_->setText(i18n::get(u"tags.edit_item"_s));
        return;
    }
    const QString type = item_->value(record::CONTENT_TYPE).toString();
    const QString text = item_->value(record::CONTENT_TEXT).toString();

    add_preview(body_, body_layout_);

    if (text.size() > CONTENT_CHAR_LIMIT) {
        // A label lays out every line of its text on each resize, which holds the interface
        // for seconds on a text of a megabyte: a long one goes to a view that lays out only
        // what is on screen.
        auto* content = new LongTextView(text, body_);
        content->setObjectName(u"detailContent"_s);
        content->setLayoutDirection(detail_text_direction(items::scanned_text(*item_)));
        content->setStyleSheet(u"QPlainTextEdit#detailContent { background: "_s % BG_CARD % u"; color: "_s % TEXT %
                               u"; border: 1px solid "_s % BORDER % u"; border-radius: 6px; padding: 4px; }"_s %
                               styles::scrollbar_style());
        content->setMinimumHeight(LONG_TEXT_MIN_HEIGHT);
        content->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
        // The stretch of 1 gives the view the spare height, ahead of the closing spacer, whose
        // stretch is 0.
        body_layout_->addWidget(content, 1);
    } else if (!text.isEmpty() || type != u"image"_s) {
        // Reached with an empty text only for items that are not images, which then show a note in
        // place of the content; an image without text gets no text box.
        const QString shown = text.isEmpty() ? i18n::get(u"details.binary_content"_s) : text;
        QLabel* content =
            detail_text_label(shown, detail_text_direction(shown), layoutDirection(), body_);
        content->setObjectName(u"detailContent"_s);
        content->setStyleSheet(detail_box_style(content->objectName(), 10));
        body_layout_->addWidget(content);
    }

    add_metadata(body_, body_layout_);
    add_links_and_colors(body_, body_layout_);
    update_tag_button();
    // Takes up the height left over, so a short item stays at the top instead of being spread over
    // the drawer.
    body_layout_->addStretch();
}

// Adds nothing in state None, so preview_label_ stays null and the functions that use it have to
// test it.
void ItemDetailDrawer::add_preview(QWidget* body, QVBoxLayout* layout) {
    if (preview_state_ == PreviewState::None)
        return;
    auto* preview = new DetailPreviewLabel(body);
    preview->setObjectName(u"detailPreview"_s);
    preview->setAlignment(Qt::AlignCenter);
    preview->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The padding of 6 and the 1 px frame are what PREVIEW_BOX_EXTRA adds up, 2 * (1 + 6) = 14;
    // changed on one side alone, fit_picture would misjudge the room.
    preview->setStyleSheet(detail_box_style(preview->objectName(), 6));
    if (preview_state_ == PreviewState::Ready) {
        preview->set_picture(preview_pixmap_);
    } else {
        // While the picture decodes, its box already takes the size it will have, read from
        // the image header alone; without a readable header it appears once decoded.
        QBuffer buffer(&preview_blob_);
        buffer.open(QIODevice::ReadOnly);
        const QSize size = QImageReader(&buffer).size();
        if (size.isValid() && !size.isEmpty()) {
            // A 1200 x 800 picture fits as 300 x 200 and reserves 200 + 14 = 214 px, so the rows
            // below do not jump when it arrives.
            const QSize fitted = size.scaled(PREVIEW_WIDTH, PREVIEW_HEIGHT, Qt::KeepAspectRatio);
            preview->setMinimumHeight(fitted.height() + PREVIEW_BOX_EXTRA);
        } else {
            preview->hide();
        }
    }
    preview_label_ = preview;
    layout->addWidget(preview);
}

void ItemDetailDrawer::add_metadata(QWidget* body, QVBoxLayout* layout) {
    const QString type = item_->value(record::CONTENT_TYPE).toString();
    const QString source = item_->value(record::SOURCE_APP).toString();
    const QString stored_created = item_->value(record::CREATED_AT).toString();

    // `key` is a translation key, looked up when the row is built; `direction` is the reading
    // order of the value alone, as its alignment follows the drawer.
    struct Entry {
        QString key;
        QString value;
        Qt::LayoutDirection direction;
    };
    const Qt::LayoutDirection drawer = layoutDirection();
    // A program's name reads in its own direction, the drawer's "Unknown" in the drawer's.
    const bool named = items::is_known_source(source);
    // The size reads in the direction of its unit, which each language writes in its script.
    const QString size = items::format_bytes(item_->value(record::SIZE_BYTES).toLongLong());
    QList<Entry> entries{
        {u"details.type"_s, detail_type_label(type), drawer},
        {u"details.source"_s, source.isEmpty() ? u"-"_s : items::source_app_label(source),
         named ? detail_text_direction(source) : drawer},
        {u"details.created"_s, detail_created_text(stored_created), drawer},
        {u"details.size"_s, size, detail_text_direction(size)},
    };
    if (type == u"filepath"_s) {
        // Only file items get this row; a blob that is not empty means a snapshot was stored.
        const bool snapshot = !item_->value(record::CONTENT_BLOB).toByteArray().isEmpty();
        entries.append({u"details.snapshot"_s,
                        i18n::get(snapshot ? u"common.yes"_s : u"common.no"_s), drawer});
    }

    auto* box = new QFrame(body);
    box->setObjectName(u"detailMeta"_s);
    box->setStyleSheet(u"QFrame#detailMeta { background: "_s % BG_CARD % u"; border: 1px solid "_s %
                       BORDER % u"; border-radius: 6px; }"_s);
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(10, 6, 10, 6);
    rows->setSpacing(0);
    for (const Entry& entry : entries) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 4, 0, 4);
        row->setSpacing(10);
        QLabel* key = detail_caption(i18n::get(entry.key),
                                     u"color: "_s % TEXT_DIM % u"; font-size: 10px;"_s, box);
        key->setObjectName(u"detailMetaKey"_s);
        // Each row is a layout of its own, so the fixed width is what lines the values up in one
        // column.
        key->setFixedWidth(76);
        key->setWordWrap(true);
        // AlignLeading is mirrored in a right-to-left drawer, so the captions need no choice of
        // side as the values do.
        key->setAlignment(Qt::AlignLeading | Qt::AlignTop);
        QLabel* value = detail_text_label(entry.value, entry.direction, drawer, box);
        value->setObjectName(u"detailMetaValue"_s);
        value->setStyleSheet(u"color: "_s % TEXT % u"; font-size: 11px;"_s);
        row->addWidget(key, 0, Qt::AlignTop);
        row->addWidget(value, 1);
        rows->addLayout(row);
    }
    layout->addWidget(box);
}

// Links and colours each get a block only when some were found, so an item without them shows no
// empty heading. Links stand one per line below their heading, colour codes beside theirs,
// separated by commas.
void ItemDetailDrawer::add_links_and_colors(QWidget* body, QVBoxLayout* layout) {
    // Looked for in the start of a long text.
    const QString text = items::scanned_text(*item_);
    const Qt::LayoutDirection drawer = layoutDirection();

    // Each heading stands apart from its codes, so the codes keep their left-to-right order
    // in every language and a selection of them copies no direction marks.
    const QStringList urls = extract_urls(text);
    if (!urls.isEmpty()) {
        const QString style = u"color: "_s % ACCENT % u"; font-size: 11px;"_s;
        QLabel* heading = detail_caption(i18n::get(u"main.filters.link"_s) + u':', style, body);
        heading->setObjectName(u"detailLinksTitle"_s);
        QLabel* links = detail_text_label(urls.join(u'\n'), Qt::LeftToRight, drawer, body);
        links->setObjectName(u"detailLinks"_s);
        links->setStyleSheet(style);
        auto* block = new QVBoxLayout;
        block->setSpacing(0);
        block->addWidget(heading);
        block->addWidget(links);
        layout->addLayout(block);
    }

    const QList<ParsedColor> colors = extract_colors(text);
    if (!colors.isEmpty()) {
        QStringList codes;
        for (const ParsedColor& color : colors)
            codes.append(format_hexa(color));
        const QString style = u"color: "_s % TEXT_DIM % u";"_s;
        QLabel* heading = detail_caption(i18n::get(u"collections.color"_s) + u':', style, body);
        heading->setObjectName(u"detailColorsTitle"_s);
        QLabel* values = detail_text_label(codes.join(u", "_s), Qt::LeftToRight, drawer, body);
        values->setObjectName(u"detailColors"_s);
        values->setStyleSheet(style);
        auto* line = new QHBoxLayout;
        line->setSpacing(4);
        line->addWidget(heading, 0, Qt::AlignTop);
        line->addWidget(values, 1);
        layout->addLayout(line);
    }
}

// Needs item_ to be set, which render checks before calling. The count is read from the store at
// each render, so it follows an edit of the tags; three tags add "(3)" to the label.
void ItemDetailDrawer::update_tag_button() {
    const QString label = i18n::get(u"tags.edit_item"_s);
    try {
        const qsizetype count = db_.get_entity_tags(entity_, item_->value(record::ID).toLongLong()).size();
        tags_button_->setText(label % u"  ("_s % QString::number(count) % u')');
    } catch (const std::exception& e) {
        // A failed read costs only the number: the button keeps its plain label and still works,
        // and render goes on.
        tags_button_->setText(label);
        show_non_closing_toast(this, failure_text(e, u"errors.store_failed"_s, lcDetailDrawer,
                                                  "Counting the item's tags"));
    }
}

void ItemDetailDrawer::edit_tags() {
    // There is no item before the first show_item, or after hiding has let go of a long text.
    if (!item_)
        return;
    // Renders again only when the editor returns true. The preview state is untouched, so a
    // finished picture is reused without a new decode.
    if (edit_entity_tags(db_, entity_, item_->value(record::ID).toLongLong(), this))
        render();
}

}  // namespace quarlo
