#include "ui/items/long_text_view.h"

#include <QMimeData>
#include <QTextBlock>

#include <algorithm>

namespace quarlo {
namespace {

// Where QTextDocument begins a new block; "\r\n" counts as one break.
bool breaks_block(QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar(0xFDD0) || c == QChar(0xFDD1);
}

// Characters before a block's end looked through for a blank to end it after.
constexpr qsizetype WORD_LOOKBACK = 100;

}  // namespace

LongTextView::LongTextView(const QString& text, QWidget* parent)
    : QPlainTextEdit(parent), text_(text) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);

    QString shown;
    shown.reserve(text_.size() + text_.size() / PIECE + 1);
    qsizetype start = 0;
    qsizetype i = 0;
    starts_.append(0);
    while (i < text_.size()) {
        const QChar c = text_.at(i);
        if (breaks_block(c)) {
            shown.append(QStringView(text_).mid(start, i - start));
            shown.append(u'\n');
            i += c == u'\r' && i + 1 < text_.size() && text_.at(i + 1) == u'\n' ? 2 : 1;
            start = i;
            starts_.append(start);
            continue;
        }
        if (i - start >= PIECE && !c.isLowSurrogate()) {
            // After a blank where there is one near, so words stay whole.
            qsizetype cut = i;
            for (qsizetype j = i; j > i - WORD_LOOKBACK && j > start + 1; --j) {
                if (text_.at(j - 1).isSpace()) {
                    cut = j;
                    break;
                }
            }
            shown.append(QStringView(text_).mid(start, cut - start));
            shown.append(u'\n');
            start = cut;
            starts_.append(start);
        }
        ++i;
    }
    shown.append(QStringView(text_).mid(start));
    setPlainText(shown);
}

qsizetype LongTextView::source_offset(int position) const {
    const QTextBlock block = document()->findBlock(position);
    const int number = std::clamp(block.blockNumber(), 0, int(starts_.size()) - 1);
    const qsizetype within = std::clamp(position - block.position(), 0, std::max(0, block.length() - 1));
    return std::min(starts_.at(number) + within, text_.size());
}

QString LongTextView::source_between(int from, int to) const {
    const qsizetype start = source_offset(std::min(from, to));
    return text_.mid(start, source_offset(std::max(from, to)) - start);
}

QMimeData* LongTextView::createMimeDataFromSelection() const {
    const QTextCursor cursor = textCursor();
    auto* mime = new QMimeData;
    mime->setText(source_between(cursor.selectionStart(), cursor.selectionEnd()));
    return mime;
}

}  // namespace quarlo
