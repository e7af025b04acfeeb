#include "QtMessagePresenter.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include "FormSupport.h"
#include "platform/StopSignals.h"

void QtMessagePresenter::ShowMessage(WindowHandle owner, const std::u16string& text,
                                     const std::u16string& caption, MessageKind kind) {
    // Once a stop signal has come, nobody is there to close a box: the run
    // is ending (an open box is closed for the same reason), and a box that
    // a later failure of the start would open is not shown at all.
    if (StopSignals::Asked()) {
        return;
    }
    // A handle that names none of our widgets (or 0) gives a box without owner.
    QWidget* parent = owner != 0 ? QWidget::find(static_cast<WId>(owner)) : nullptr;
    QMessageBox box(kind == MessageKind::Error ? QMessageBox::Critical : QMessageBox::Information,
                    QString::fromStdU16String(caption), QString::fromStdU16String(text),
                    QMessageBox::Ok, parent);
    GiveCloseBoxOnly(&box);
    box.exec();
}

// The desktop has one beep; the kind of sound asked for makes no difference.
void QtMessagePresenter::Beep(unsigned) {
    QApplication::beep();
}
