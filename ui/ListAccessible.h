#pragma once

class QComboBox;

// Names a drop-down list on the accessibility bus by its own accessible name
// (the caption of its label) rather than by its current item, which is what
// Qt answers on this platform. The list stays a combo box for screen
// readers: its value and its text are the current item, its changes are
// announced, it drops down through its actions, and its item list is its
// child, with the current item selected in it while the list has the focus.
// Every drop-down list of the program's windows goes through here.
void NameListForScreenReaders(QComboBox* list);
