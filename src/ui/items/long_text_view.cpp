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

    // Short lines share a block, each ending in a line separator in place of its line feed
    // (one character for one, so positions still match): a block per line would make a log
    // of 200 000 lines as many blocks, whose building alone holds the interface.
    QString shown;
    shown.reserve(text_.size() + text_.size() / PIECE + 1);
    qsizetype start = 0;
    qsizetype copied = 0;
    const auto end_block = [&](qsizetype at, qsizetype next) {
        shown.append(QStringView(text_).mid(copied, at - copied));
        shown.append(u'\n');
        start = copied = next;
        starts_.append(start);
    };
    starts_.append(0);
    qsizetype i = 0;
    while (i < text_.size()) {
        const QChar c = text_.at(i);
        if (c == u'\n' && i - start < PIECE) {
            shown.append(QStringView(text_).mid(copied, i - copied));
            shown.append(QChar::LineSeparator);
            copied = ++i;
            continue;
        }
        if (breaks_block(c)) {
            const qsizetype length = c == u'\r' && i + 1 < text_.size() && text_.at(i + 1) == u'\n' ? 2 : 1;
            end_block(i, i + length);
            i += length;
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
            // A line feed found there ends the block itself rather than its last line.
            if (cut == copied && cut > start && text_.at(cut - 1) == u'\n')
                shown.chop(1);
            end_block(cut, cut);
        }
        ++i;
    }
    shown.append(QStringView(text_).mid(copied));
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
