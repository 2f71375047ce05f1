#pragma once
// Qt names the buttons of its own dialogs (the OK and Cancel of an input dialog, those of a
// button box, the Open, Save or Choose and Cancel of the file picker) in English through its
// translation lookup: this translator answers those lookups from the current language's
// locale file. Every other lookup stays unanswered, so Qt keeps its own text.

#include <QTranslator>

namespace quarlo {

class StandardButtonTexts : public QTranslator {
    Q_OBJECT

public:
    using QTranslator::QTranslator;

    QString translate(const char* context, const char* source_text, const char* disambiguation,
                      int n) const override;
    bool isEmpty() const override { return false; }
};

}  // namespace quarlo
