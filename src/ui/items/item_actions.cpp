/*
 * Builds the entries that every kind of item shares in its context menu and carries out what they
 * trigger. The builders decide from the record's type, text and bytes which entries to add, leave
 * out or grey out; a chosen entry then calls back into this object. Some handlers read the record
 * again when they run, while others keep the value captured when the menu was built, so an edit in
 * between reaches only the first group. Copies leave through the clipboard service, and the
 * outcome returns to the owner through the two callbacks or to the user as a toast.
 */
#include "ui/items/item_actions.h"

#include "platform/desktop_opener.h"
#include "ui/items/item_images.h"
#include "ui/items/item_services.h"
#include "ui/items/item_texts.h"
#include "ui/items/text_editor_dialog.h"
#include "ui/items/toast_owner.h"
#include "ui/kit/icons.h"
#include "ui/kit/palette.h"
#include "ui/kit/styles.h"
#include "utils/link_recognition.h"
#include "utils/rich_text.h"
#include "utils/translator.h"

#include <QBuffer>
#include <QImageReader>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <stdexcept>

// Logging filter rules address this category by the string "item_card", not by the variable's
// name.
Q_LOGGING_CATEGORY(lcItemActions, "item_card")

namespace quarlo {

using namespace Qt::Literals::StringLiterals;

namespace {

// Whether the bytes start like an image Qt can read. Only the header is read, so a right
// click never waits on a full decode of a large picture.
bool looks_like_image(const QByteArray& blob) {
    if (blob.isEmpty())
        return false;
    // The reader keeps a pointer to the buffer, so the buffer is declared first and destroyed
    // last.
    QBuffer buffer;
    buffer.setData(blob);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // canRead() checks that a format handler recognises the data. The size test then drops headers
    // without a usable size: an unknown size is invalid, and 0 x 20 is valid but empty, so both
    // give false.
    return reader.canRead() && reader.size().isValid() && !reader.size().isEmpty();
}

// A literal label as the menus show it: translated, without its leading pictograms.
QString literal_label(const QString& english) {
    // The whole English string, pictogram and spaces included, is what gets looked up, and the
    // pictogram is cut from the result. Changing a literal at a call site therefore changes the
    // lookup too.
    return items::plain_action_label(i18n::literal(english));
}

}  // namespace

// Services and record are held as references, host and database as plain pointers, so whoever
// creates the actions must keep all four alive. The callbacks and the colours are moved in and
// belong to this object.
ItemActions::ItemActions(ItemServices& services, Record& record, Database* db, CopyCallback on_copy,
                         EditedCallback on_item_edited, QList<ParsedColor> colors, QWidget* host)
    : services_(services),
      record_(record),
      host_(host),
      db_(db),
      on_copy_(std::move(on_copy)),
      on_item_edited_(std::move(on_item_edited)),
      colors_(std::move(colors)) {}

void ItemActions::show_context_menu(const QPoint& global_pos) {
    const std::unique_ptr<QMenu> menu = build_context_menu();
    // exec() blocks in its own event loop, and the chosen handler runs inside it. That handler may
    // close the panel, so nothing after this line touches a member; the menu itself is a local and
    // is freed on return.
    menu->exec(global_pos);
}

qint64 ItemActions::record_id() const {
    // 0 stands for a record that has no id.
    return record::id(record_).value_or(0);
}

QString ItemActions::content_type() const {
    const QString type = record_.value(record::CONTENT_TYPE).toString();
    // A record without a type counts as text, so is_image() and is_file() are both false for it.
    return type.isEmpty() ? u"text"_s : type;
}

QString ItemActions::text() const {
    return record::text_or_empty(record_.value(record::CONTENT_TEXT));
}

QByteArray ItemActions::blob() const {
    return record_.value(record::CONTENT_BLOB).toByteArray();
}

QString ItemActions::entry_text(const QString& text) {
    QString shown = text;
    // Qt menus read a single ampersand as a shortcut mark and a doubled one as a literal, so "R&D"
    // is passed on as "R&&D".
    return shown.replace(u'&', u"&&"_s);
}

std::unique_ptr<QMenu> ItemActions::new_menu() {
    // Owned by the caller alone: the actions may go while a menu built from them still exists.
    auto menu = std::make_unique<QMenu>();
    menu->setStyleSheet(styles::menu_style());
    return menu;
}

// Labels must arrive unescaped, because entry_text() doubles their ampersands here; an already
// doubled one would show twice.
QAction* ItemActions::add_entry(QMenu* menu, const QString& icon, const QString& label,
                             std::function<void()> act) {
    QAction* action = icon.isEmpty() ? menu->addAction(entry_text(label))
                                     : menu->addAction(ui_icon(icon), entry_text(label));
    // With `this` as context, the connection ends when the actions are destroyed, and an entry in
    // a surviving menu then does nothing. An empty `act` is left unconnected, since calling it
    // would throw.
    if (act)
        connect(action, &QAction::triggered, this, std::move(act));
    return action;
}

// The order of these calls is the order in the menu. Links, open image and colours are left out
// when there is nothing to offer, while plain copy and the two editors stay visible and are greyed
// out when the type does not suit.
void ItemActions::add_content_entries(QMenu* menu) {
    add_copy_plain_entry(menu);
    add_link_entries(menu);
    add_open_image_entry(menu);
    add_edit_text_entry(menu);
    add_edit_image_entry(menu);
    add_color_entries(menu);
    add_share_entry(menu);
}

void ItemActions::add_copy_plain_entry(QMenu* menu) {
    add_entry(menu, u"text"_s, literal_label(u"\U0001F4DD  Copy as Plain Text"_s),
              [this] { copy_as_plain_text(); })
        ->setEnabled(!is_image());
}

void ItemActions::add_link_entries(QMenu* menu) {
    const QStringList urls = extract_urls(items::scanned_text(record_), 8);
    // An item typed as a link gets an entry even if no URL is found in it. So no URLs in a text
    // item adds nothing, none in a link item or exactly one in either adds a single "open", and
    // two or more add the submenu.
    if (content_type() != u"link"_s && urls.isEmpty())
        return;
    if (urls.size() <= 1) {
        add_entry(menu, u"link"_s, i18n::get(u"item_card.actions.open"_s),
                  [this] { open_single_link(); });
        return;
    }
    QMenu* links = menu->addMenu(ui_icon(u"link"_s),
                                 entry_text(i18n::get(u"item_card.actions.open_links"_s)));
    links->setStyleSheet(styles::menu_style());
    const QString first = urls.first();
    add_entry(links, {}, i18n::get(u"item_card.actions.open_first_link"_s),
              [this, first] { open_link(first); });
    // The list is captured by value because the handler runs after this function has returned. The
    // count in the label and the links opened thus come from the same list. A link that fails
    // shows its toast and the loop goes on.
    add_entry(links, {},
              i18n::get(u"item_card.actions.open_all_links"_s, {{u"count"_s, urls.size()}}),
              [this, urls] {
                  for (const QString& url : urls)
                      open_link(url);
              });
    links->addSeparator();
    // Only the label is shortened; the handler keeps the full URL.
    for (const QString& url : urls)
        add_entry(links, {}, items::shorten(url, 48), [this, url] { open_link(url); });
}

void ItemActions::open_link(const QString& url) {
    if (!open_url(url))
        toast(i18n::get(u"item_card.messages.link_open_failed"_s));
}

void ItemActions::open_single_link() {
    // The text is scanned again at the click, so the entry follows the record as it is then. The
    // empty case is reached by link items in which no URL was found.
    const QStringList urls = extract_urls(items::scanned_text(record_), 1);
    if (urls.isEmpty()) {
        toast(i18n::get(u"item_card.messages.link_open_failed"_s));
        return;
    }
    open_link(urls.first());
}

void ItemActions::add_open_image_entry(QMenu* menu) {
    // The type is tested first, so the bytes of other items are not probed. The handler fetches
    // the bytes from the record again when it runs.
    if (!is_image() || !looks_like_image(blob()))
        return;
    add_entry(menu, u"image"_s, i18n::get(u"item_card.actions.open"_s), [this] {
        items::open_image_blob(host_, blob(), services_.temp_pngs());
    });
}

void ItemActions::add_edit_text_entry(QMenu* menu) {
    // A file item's text is its path list: editing it would leave the snapshot as it was.
    add_entry(menu, u"edit"_s, literal_label(u"\u270F\uFE0F  Edit Text"_s),
              [this] { edit_text(); })
        ->setEnabled(!is_image() && !is_file());
}

void ItemActions::add_edit_image_entry(QMenu* menu) {
    // One fetch serves both the enabled state and the editor: the editor receives the bytes as
    // they were when the menu was built. An image item whose record carries no bytes gets a
    // disabled entry.
    const QByteArray bytes = blob();
    add_entry(menu, u"image"_s, literal_label(u"\U0001F5BC  Edit Image"_s), [this, bytes] {
        services_.editors().open_image_editor_deferred(bytes);
    })->setEnabled(is_image() && !bytes.isEmpty());
}

void ItemActions::add_color_entries(QMenu* menu) {
    if (colors_.isEmpty())
        return;
    QMenu* colors = menu->addMenu(ui_icon(u"palette"_s),
                                  entry_text(i18n::get(u"item_card.actions.copy_color_as"_s)));
    colors->setStyleSheet(styles::menu_style());
    for (const ParsedColor& color : colors_) {
        // A colour with alpha is titled by its HEXA form, so the transparency shows before the
        // submenu is opened.
        const QString title =
            (color.has_alpha() ? format_hexa(color) : format_hex(color)).toUpper();
        QMenu* forms = colors->addMenu(title);
        forms->setStyleSheet(styles::menu_style());
        const QList<std::pair<QString, QString>> values = {
            {u"HEX"_s, format_hex(color).toUpper()},   {u"HEXA"_s, format_hexa(color).toUpper()},
            {u"RGB"_s, format_rgb(color)},             {u"RGBA"_s, format_rgba(color)},
            {u"HSL"_s, format_hsl(color)},             {u"HSLA"_s, format_hsla(color)},
        };
        for (const auto& [form, value] : values)
            add_entry(forms, {}, form, [this, value] { copy_text_value(value); });
    }
}

void ItemActions::add_share_entry(QMenu* menu) {
    services_.sharing().add_share_action(menu, host_, record_);
}

QMenu* ItemActions::add_file_actions(QMenu* menu) {
    QMenu* files = menu->addMenu(ui_icon(u"folder"_s),
                                 entry_text(i18n::get(u"item_card.actions.file_actions"_s)));
    files->setStyleSheet(styles::menu_style());
    // copy() is virtual, so the item's kind decides what goes back to the clipboard. The two
    // entries below copy plain text derived from the stored path list at the moment of the click.
    add_entry(files, {}, i18n::get(u"item_card.actions.copy_back_to_clipboard"_s),
              [this] { copy(); });
    add_entry(files, {}, i18n::get(u"item_card.actions.copy_path_text"_s),
              [this] { copy_text_value(text()); });
    add_entry(files, {}, i18n::get(u"item_card.actions.copy_file_names"_s), [this] {
        copy_text_value(items::file_names_from_text(text()).join(u'\n'));
    });
    return files;
}

void ItemActions::add_delete_entry(QMenu* menu, std::function<void()> act) {
    QAction* action = menu->addAction(ui_icon(u"trash"_s, QString(palette::RED), u"#FFFFFF"_s),
                                      entry_text(i18n::get(u"common.delete"_s)));
    // `act` must be callable: unlike in add_entry(), it is connected without a check.
    connect(action, &QAction::triggered, this, std::move(act));
}

bool ItemActions::write_plain_copy() {
    QString value = text();
    // Text that is not recognised as rich is copied exactly as stored. The result is only
    // returned, so confirming or reporting it is left to the caller.
    if (is_rich_text(value))
        value = strip_formatting(value);
    return services_.clipboard().set_app_clipboard_text(value, guard_prefix() + u"-copy-plain"_s);
}

void ItemActions::copy_text_value(const QString& value) {
    // The label joins prefix and suffix, for example "history-card-value". A refusal is logged and
    // ends here, so no confirmation is given for a copy that did not happen.
    if (!services_.clipboard().set_app_clipboard_text(value, guard_prefix() + u"-value"_s)) {
        qCWarning(lcItemActions, "Copy value failed: the clipboard refused the text");
        return;
    }
    // The confirmation comes last because the callback may close the panel. Only the notice is cut
    // to 80 characters; the clipboard holds the whole value.
    if (on_copy_)
        on_copy_(i18n::get(u"notifications.copied_value"_s, {{u"value"_s, value.left(80)}}));
}

std::optional<QString> ItemActions::run_text_editor() {
    return TextEditorDialog::edit(text(), host_);
}

// Callers must expect std::runtime_error. The record is changed before the clipboard is tried, so
// after a throw it already holds the new text, while the notice and the owner's callback have been
// skipped.
void ItemActions::finish_text_edit(const QString& new_text) {
    record_.insert(record::CONTENT_TEXT, new_text);
    // New content on purpose: capture records it, and the store's duplicate rule promotes
    // the edited row instead of adding another.
    if (!services_.clipboard().set_new_clipboard_text(new_text))
        throw std::runtime_error("the clipboard refused the edited text");
    toast(i18n::get(u"notifications.text_updated"_s));
    notify_edited_later();
}

void ItemActions::notify_edited_later() {
    if (!on_item_edited_)
        return;
    // The actions are gone by then; the call needs nothing of them.
    QTimer::singleShot(0, QCoreApplication::instance(), [callback = on_item_edited_] { callback(); });
}

void ItemActions::toast(const QString& message, int duration_ms) {
    show_non_closing_toast(host_, message, duration_ms);
}

}  // namespace quarlo
