#pragma once
// The program's pictograms: line drawings by name in any colour and size, and the X mark
// shown beside the maker's profile link.

#include <QIcon>
#include <QString>

namespace quarlo {

/// The named pictogram as an icon (off state): normal mode in `color`, active and selected
/// modes in `active_color`, disabled mode in `disabled_color`, each `size` pixels square.
/// Any name is valid; one without a drawing gives a circle. Interface thread only.
QIcon ui_icon(const QString& name, const QString& color = QStringLiteral("#A0A4B8"),
              const QString& active_color = QStringLiteral("#F2F3F7"),
              const QString& disabled_color = QStringLiteral("#555A70"), int size = 24);

/// The white X mark from "assets/ui/x-logo-white.svg". `padding_ratio` is clamped to
/// 0 .. 0.35; 0 gives the file's own scalable icon, more gives 16, 20, 24 and 32 px pixmaps
/// with the mark inset by max(1, round(size x ratio)) px. Empty when the file is missing.
QIcon official_x_icon(double padding_ratio = 0);

}  // namespace quarlo
