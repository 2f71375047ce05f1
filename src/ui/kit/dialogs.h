#pragma once
// The themed modal dialogs for short notices and questions. Titles, texts and
// placeholders may be English literals (the text hooks translate them) and are shown as plain
// text, never as markup; button texts are translation keys. Each call builds, fits, runs and
// discards its dialog.

#include <QString>
#include <QStringList>

#include <utility>

class QWidget;

namespace quarlo::dialogs {

/// A text shown exactly as given: the user's own words (clipboard text, tag or category
/// names), or a sentence already translated around them. The text hooks never see it, so an
/// item that reads like an English literal keeps its words in every language.
struct UserText {
    QString text;
};

void message(QWidget* parent, const QString& title, const QString& text,
             const QString& ok_key = QStringLiteral("common.ok"));
void message(QWidget* parent, const QString& title, const UserText& text,
             const QString& ok_key = QStringLiteral("common.ok"));

/// True only when the confirm button was pressed. `danger` paints it red for destructive
/// actions.
bool confirm(QWidget* parent, const QString& title, const QString& text,
             const QString& confirm_key = QStringLiteral("common.yes"),
             const QString& cancel_key = QStringLiteral("common.no"), bool danger = false);
bool confirm(QWidget* parent, const QString& title, const UserText& text,
             const QString& confirm_key = QStringLiteral("common.yes"),
             const QString& cancel_key = QStringLiteral("common.no"), bool danger = false);

/// A question with several answers: `options` are texts already translated, one button each,
/// the first the default. The index of the one pressed; -1 for the cancel button or a closed
/// dialog.
int choose(QWidget* parent, const QString& title, const UserText& text, const QStringList& options,
           const QString& cancel_key = QStringLiteral("common.cancel"));

/// The field's text exactly as typed, also when cancelled, and whether OK was pressed.
std::pair<QString, bool> prompt_text(QWidget* parent, const QString& title,
                                     const QString& label_text, const QString& text = {},
                                     const QString& placeholder = {}, bool password = false,
                                     const QString& ok_key = QStringLiteral("common.ok"),
                                     const QString& cancel_key = QStringLiteral("common.cancel"));

/// The value, always within minimum..maximum, also when cancelled, and whether OK was pressed.
std::pair<int, bool> prompt_int(QWidget* parent, const QString& title, const QString& label_text,
                                int value, int minimum, int maximum,
                                const QString& ok_key = QStringLiteral("common.ok"),
                                const QString& cancel_key = QStringLiteral("common.cancel"));

}  // namespace quarlo::dialogs
