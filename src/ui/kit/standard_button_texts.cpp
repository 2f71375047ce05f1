#include "ui/kit/standard_button_texts.h"

#include "utils/translator.h"

#include <QHash>

namespace quarlo {
namespace {

using namespace Qt::Literals::StringLiterals;

// Qt's button texts without their mnemonic marks, by where Qt asks for them, with the key of
// ours: the standard buttons (which the GNOME theme names in its own context, "&OK") and the
// accept button of Qt's file dialog.
const QHash<QString, QString>& button_keys() {
    static const QHash<QString, QString> keys = [] {
        QHash<QString, QString> out;
        for (const QString& context : {u"QPlatformTheme"_s, u"QGnomeTheme"_s}) {
            out.insert(context + u"|OK"_s, u"common.ok"_s);
            out.insert(context + u"|Cancel"_s, u"common.cancel"_s);
            out.insert(context + u"|Yes"_s, u"common.yes"_s);
            out.insert(context + u"|No"_s, u"common.no"_s);
            out.insert(context + u"|Save"_s, u"common.save"_s);
            out.insert(context + u"|Close"_s, u"common.close"_s);
            out.insert(context + u"|Apply"_s, u"common.apply"_s);
        }
        out.insert(u"QFileDialog|Open"_s, u"common.open"_s);
        out.insert(u"QFileDialog|Save"_s, u"common.save"_s);
        out.insert(u"QFileDialog|Choose"_s, u"common.choose"_s);
        return out;
    }();
    return keys;
}

}  // namespace

QString StandardButtonTexts::translate(const char* context, const char* source_text,
                                       const char*, int) const {
    if (!context || !source_text)
        return {};
    const QString text = QString::fromUtf8(source_text).remove(u'&');
    const auto key = button_keys().constFind(QString::fromLatin1(context) + u'|' + text);
    return key == button_keys().cend() ? QString() : i18n::get(*key);
}

}  // namespace quarlo
