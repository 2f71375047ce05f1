#pragma once
// A read-only view of a text of any length that lays out only the lines on screen. A line
// longer than PIECE characters is held as several blocks, so a text of megabytes on one line
// is never laid out whole; the blocks still wrap at the view's width, and a copy takes the
// selection from the text itself, so it holds exactly the characters selected.

#include <QList>
#include <QPlainTextEdit>
#include <QString>

namespace quarlo {

class LongTextView : public QPlainTextEdit {
    Q_OBJECT
public:
    /// Characters of a line held in one block at most.
    static constexpr qsizetype PIECE = 1000;

    explicit LongTextView(const QString& text, QWidget* parent = nullptr);

    /// The text as given.
    const QString& source_text() const { return text_; }
    /// The characters of the text between two positions of the view's document.
    QString source_between(int from, int to) const;

protected:
    QMimeData* createMimeDataFromSelection() const override;

private:
    qsizetype source_offset(int position) const;

    QString text_;
    // Where the characters of each block begin in the text.
    QList<qsizetype> starts_;
};

}  // namespace quarlo
