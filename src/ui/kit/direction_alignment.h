#pragma once
// Labels start where the layout reads from. Qt aligns a label by the direction of its own
// text, so in a right-to-left interface a text that begins with Latin letters ("QUARLO",
// "Quarlo Clipboard Manager - ...") would stand at the left edge among right-aligned ones.

class QLabel;

namespace quarlo::direction_alignment {

/// From now on every label, when it is first polished, has a leading or trailing alignment
/// fixed by its layout direction rather than by its text's. Labels with an absolute or a
/// centred alignment are left as they are. Later calls change nothing; call on the interface
/// thread.
void install();

/// The same rule for one label, at once.
void apply(QLabel* label);

}  // namespace quarlo::direction_alignment
