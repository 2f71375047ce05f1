/*
 * Turns one key press into hotkey text by dropping keys that cannot end a combination, settling
 * which key was meant under Shift, naming it through QKeySequence and putting the held modifiers
 * in front.
 */
#include "ui/settings/captured_hotkey.h"

#include <QKeySequence>
#include <QStringList>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;

bool is_capture_ignored_key(int key) {
    switch (key) {
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Shift:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_AltGr:
    case Qt::Key_Escape:
        return true;
    default:
        return false;
    }
}

std::optional<QString> captured_hotkey_text(int key, Qt::KeyboardModifiers modifiers,
                                            std::optional<int> unshifted) {
    if (key == 0 || key == Qt::Key_unknown || is_capture_ignored_key(key))
        return std::nullopt;
    // Qt reports Shift+Tab as Key_Backtab; mapping it back gives "shift+tab".
    if (key == Qt::Key_Backtab)
        key = Qt::Key_Tab;
    else if ((modifiers & Qt::ShiftModifier) && unshifted)
        key = *unshifted;
    // PortableText does not depend on the interface language, so the text stays the same after a
    // language change.
    QString name = QKeySequence(key).toString(QKeySequence::PortableText).toLower();
    if (name.isEmpty())
        return std::nullopt;
    // Qt's short names that the hotkey service spells out.
    if (name == u"pgdown"_s)
        name = u"pagedown"_s;
    else if (name == u"ins"_s)
        name = u"insert"_s;
    else if (name == u"print"_s)
        name = u"printscreen"_s;
    // For Ctrl+Shift+Page Down, Qt's "PgDown" has become "pgdown" and then "pagedown" by now, and
    // the result is "ctrl+shift+pagedown".
    QStringList parts;
    if (modifiers & Qt::ControlModifier)
        parts << u"ctrl"_s;
    if (modifiers & Qt::AltModifier)
        parts << u"alt"_s;
    if (modifiers & Qt::ShiftModifier)
        parts << u"shift"_s;
    parts << name;
    return parts.join(u'+');
}

}  // namespace quarlo
