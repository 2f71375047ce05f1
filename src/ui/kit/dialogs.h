#pragma once
// The four themed modal dialogs for short notices and questions. Titles, texts and
// placeholders may be English literals (the text hooks translate them) and are shown as plain
// text, never as markup; button texts are translation keys. Each call builds, fits, runs and
// discards its dialog.

#include <QString>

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
