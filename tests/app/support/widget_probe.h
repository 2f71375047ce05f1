#pragma once
// For the suites that drive the program from outside: where its widgets are, by name. With
// QUARLO_WIDGET_PROBE naming a socket path, the program answers one request per line:
//   widget NAME        the visible widget whose objectName is NAME
//   row LIST N         row N of the visible item list LIST, once laid out in its view
//   action TEXT        the entry of a visible menu whose objectName or text as shown (its
//                      mnemonic's "&" left out, "&&" as one "&") is TEXT
//   window TITLE       the visible top-level window whose title is TITLE
//   text NAME          the text of the visible label, button, line edit or spin box NAME
//   focus              the objectName of the widget with the keyboard focus
// with "x y width height" in screen coordinates (the text or the objectName for the last
// two), or "none".

void install_widget_probe();
