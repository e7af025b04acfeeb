#pragma once

class QComboBox;

// Names a drop-down list on the accessibility bus by its own accessible name
// (the caption of its label) rather than by its current item, which is what
// Qt answers on this platform. The list stays a combo box for screen
// readers: its value is the current item, its changes are announced, it
// drops down through its actions, and its item list is its child, with the
// current item selected in it.
void NameListForScreenReaders(QComboBox* list);
