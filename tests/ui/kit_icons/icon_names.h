/*
 * Supplies one shared list of icon names to the program that draws the sheet and to the icon
 * tests. Both call the function and loop over the result, so a name added here shows up on the
 * sheet and is held to the per-name checks without further edits. The strings are lookup keys
 * passed unchanged to ui_icon, where case matters.
 */
#pragma once
// Every pictogram name of the icon table, in its order.

#include <QStringList>

namespace quarlo::test {

// Returns a fresh list on each call, so a caller may append to its copy, as the sheet does. Keep
// the names unique: the test compares the number of distinct drawings with this list's length, so
// a repeated name fails it.
inline QStringList icon_names() {
    return {
        QStringLiteral("text"),
        QStringLiteral("link"),
        QStringLiteral("image"),
        QStringLiteral("pixelate"),
        QStringLiteral("folder"),
        QStringLiteral("file"),
        QStringLiteral("browser_window"),
        QStringLiteral("x_social"),
        QStringLiteral("at"),
        QStringLiteral("add"),
        QStringLiteral("more"),
        QStringLiteral("close"),
        QStringLiteral("search"),
        QStringLiteral("group"),
        QStringLiteral("info"),
        QStringLiteral("heart"),
        QStringLiteral("settings"),
        QStringLiteral("sliders"),
        QStringLiteral("bookmark_add"),
        QStringLiteral("trash"),
        QStringLiteral("star"),
        QStringLiteral("pin"),
        QStringLiteral("pin_filled"),
        QStringLiteral("copy"),
        QStringLiteral("edit"),
        QStringLiteral("palette"),
        QStringLiteral("font_size"),
        QStringLiteral("crop"),
        QStringLiteral("arrow"),
        QStringLiteral("highlight"),
        QStringLiteral("brush"),
        QStringLiteral("undo"),
        QStringLiteral("redo"),
        QStringLiteral("rectangle"),
        QStringLiteral("ellipse"),
        QStringLiteral("line"),
        QStringLiteral("blur"),
        QStringLiteral("eraser"),
        QStringLiteral("rotate"),
        QStringLiteral("flip"),
        QStringLiteral("save"),
        QStringLiteral("lock"),
        QStringLiteral("unlock"),
        QStringLiteral("eye"),
        QStringLiteral("eye_off"),
        QStringLiteral("previous"),
        QStringLiteral("skip"),
        QStringLiteral("stack"),
        QStringLiteral("share"),
        QStringLiteral("chevron_right"),
        QStringLiteral("chevron_down"),
        QStringLiteral("shield"),
        QStringLiteral("database"),
        QStringLiteral("tag"),
    };
}

}  // namespace quarlo::test
