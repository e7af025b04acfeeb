#pragma once

class QAccessibleInterface;
class QFrame;
class QMenuBar;
class QObject;
class QWidget;

// What the program's windows do for screen readers beyond naming their
// controls (the lists: ListAccessible.h). A new window uses them as the main
// window does: its lists through NameListForScreenReaders, its dividing lines
// through ShowAsDividingLine, its menu bar through OpenWithF10, and
// FocusBeforeText wherever a command puts text into a box that it moves the
// focus to; GiveMenuItemsTheirShortcuts covers every menu of the program.

// Makes `ours` the object's interface on the accessibility bus. Qt makes one
// interface per object, on first demand (setting up a window may have made
// it already): ours takes its place.
void UseAccessibleInterface(QObject* object, QAccessibleInterface* ours);

// A line that only divides: on the accessibility bus a separator without a
// name (Qt would name it after the group box it lies in), and not shown, so
// that a screen reader reviewing the window reads nothing for it.
void ShowAsDividingLine(QFrame* line);

// Menu items tell screen readers their shortcut (Ctrl+E) as the accelerator
// that is read out with them; Qt gives it in a form that they take for
// something else. Once for the program, before its menus are first read.
void GiveMenuItemsTheirShortcuts();

// F10 opens the menu bar's first menu, as on other desktops.
void OpenWithF10(QMenuBar* bar);

// The focus moves from `from` (when it has it) to `to`. Call it before `from`
// is disabled, which would hand the focus on along the tab chain, and before
// text goes into `to`: a screen reader reads the control that the focus comes
// to, and takes no notice of a focus that arrives after the text it followed.
void FocusBeforeText(QWidget* from, QWidget* to);
