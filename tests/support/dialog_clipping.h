#pragma once
// What screenshot suites check of a shown dialog: no child outside it, no label cut off at the
// bottom, no word wider than its label, no button or field too small for its contents.

#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringList>

namespace quarlo::test {

using namespace Qt::Literals::StringLiterals;

// A label's text as drawn: with a buddy, "&" marks the shortcut key and "&&" stands for "&".
inline QString drawn_text(const QLabel* label) {
    const QString text = label->text();
    if (!label->buddy())
        return text;
    QString drawn;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'&' && i + 1 < text.size())
            ++i;
        drawn += text.at(i);
    }
    return drawn;
}

// Everything in the dialog that would be cut off, one line per fault.
inline QStringList clipped_parts(QDialog* dialog) {
    QStringList faults;
    const QRect inside = dialog->rect();
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->isWindow())
            continue;
        const QRect r(w->mapTo(dialog, QPoint()), w->size());
        if (!inside.contains(r))
            faults << u"%1 lies outside the dialog"_s.arg(
                QString::fromLatin1(w->metaObject()->className()));
    }
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        // A folded-away part shows nothing that could be cut.
        if (!label->isVisible())
            continue;
        const int width = label->contentsRect().width();
        if (label->height() < label->heightForWidth(label->width()))
            faults << u"label cut off at the bottom: %1"_s.arg(label->text());
        const QFontMetrics fm(label->font());
        static const QRegularExpression blanks(u"\\s+"_s);
        for (const QString& word : drawn_text(label).split(blanks, Qt::SkipEmptyParts)) {
            if (fm.horizontalAdvance(word) > width)
                faults << u"word wider than its label: %1"_s.arg(word);
        }
    }
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->isVisible() && button->width() < button->sizeHint().width())
            faults << u"button text cut off: %1"_s.arg(button->text());
    }
    for (QLineEdit* field : dialog->findChildren<QLineEdit*>()) {
        if (field->isVisible() && field->height() < field->sizeHint().height())
            faults << u"field too low"_s;
    }
    return faults;
}

}  // namespace quarlo::test
