#pragma once

class QWidget;

namespace karolix {

// Narrows the font of each label and button of a window whose caption would not fit its box, and gives the others
// their full width back. A language's caption can be longer than the designed one, and a designed box cannot grow
// without running into its neighbours; a narrower face keeps every letter of the caption in sight.
void fitCaptions(QWidget* window);

// Whether a label's or button's whole caption shows in its box.
bool captionFits(const QWidget* control);

} // namespace karolix
