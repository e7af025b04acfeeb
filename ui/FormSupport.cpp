/*
 * Helpers shared by the program's windows. They convert text between the store's ANSI strings and
 * QString, and pick the Japanese fonts. They fill a combo box from an ANSI text, report the
 * exception in flight, and show a wait cursor for the life of a scoped object. They also place
 * windows and give dialogs a close box alone, with an event filter that brings a minimised dialog
 * straight back. Finally they build the icon from its SVG.
 */
#include "FormSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <algorithm>

#include "platform/Application.h"
#include "platform/Exceptions.h"
#include "platform/StringList.h"

QString ToQString(const AnsiString& ansi) {
    return QString::fromStdU16String(AnsiToWide(ansi));
}

AnsiString ToAnsi(const QString& text) {
    return WideToAnsi(text.toStdU16String());
}

namespace {

QFont JapaneseFont(const QString& ipaFamily) {
    QFont font;
    // Qt uses the first of these families that exists, so the order sets the preference.
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), ipaFamily,
                      QStringLiteral("Noto Sans CJK JP"), QStringLiteral("sans-serif")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(12);
    return font;
}

}  // namespace

QFont FormFont() {
    return JapaneseFont(QStringLiteral("IPAPGothic"));
}

QFont CodeBoxFont() {
    return JapaneseFont(QStringLiteral("IPAGothic"));
}

void SetListText(QComboBox* list, const AnsiString& text) {
    TStringList lines;
    // The text is split into lines as a string list splits it; each line becomes one item.
    lines.SetText(AnsiToWide(text));
    QStringList items;
    items.reserve(lines.Count());
    for (int i = 0; i < lines.Count(); ++i) {
        items.append(QString::fromStdU16String(lines.Strings(i)));
    }
    list->clear();
    list->addItems(items);
}

void ReportCurrentException() {
    try {
        // Rethrowing the exception being handled lets the catch clauses sort it by type; outside a
        // catch block this would call std::terminate.
        throw;
    } catch (const Exception& e) {
        Application->ShowException(e);
    } catch (...) {
        Application->ShowException(Exception(std::u16string()));
    }
}

WaitCursor::WaitCursor() {
    // Override cursors stack, and the destructor pops this one, so nested WaitCursors restore the
    // cursor in order.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The new cursor waits in the window system's queue until the program
    // next goes back to it; the user's keys and clicks wait for the work.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                    QEventLoop::ExcludeSocketNotifiers);
}

WaitCursor::~WaitCursor() {
    QApplication::restoreOverrideCursor();
}

bool IsEnterKey(const QKeyEvent& key) {
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

void UseFormResources() {
    // A function-local static is initialised once, so the resources are registered on the first
    // call only.
    static const bool registered = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    (void)registered;
}

void CentreOnDesktop(QWidget* window) {
    const QScreen* screen = window->screen();
    // A window with no screen is left where it is.
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->availableGeometry();
    window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
}

// Example: main spans x 100..499, area 0..999, size 600 wide, minimumWidth 200. Room on the right
// is 999-499-8 = 492 and on the left 100-0-8 = 92. Neither side holds 600, and the left is not the
// larger side, so the second branch applies: width 492 from x 508, ending at 999.
QRect BesideWindow(const QRect& main, const QSize& size, int minimumWidth, const QRect& area) {
    constexpr int kGap = 8;
    const int right = area.right() - main.right() - kGap;
    const int left = main.left() - area.left() - kGap;
    QRect placed(QPoint(main.right() + 1 + kGap, main.top()), size);
    // The left side is taken when the full width fits there, or when it has more room than the
    // right and at least the minimum.
    if (right < size.width() && (left >= size.width() || (left > right && left >= minimumWidth))) {
        placed.setWidth(std::min(size.width(), left));
        placed.moveRight(main.left() - 1 - kGap);
    } else if (right < size.width() && right >= minimumWidth) {
        placed.setWidth(right);
    } else if (right < size.width()) {
        placed.setWidth(std::min(size.width(), area.width()));
        placed.moveRight(area.right());
    }
    placed.setHeight(std::min(placed.height(), area.height()));
    // The height was already cut to the area, so the clamp's upper bound is never below its lower
    // one and the window's bottom stays inside the area.
    placed.moveTop(std::clamp(placed.top(), area.top(), area.bottom() + 1 - placed.height()));
    return placed;
}

namespace {

// Some window managers (openbox) put a minimise button on every dialog, and
// minimise it with the window it belongs to, whatever the dialog asks for.
// The box comes straight back instead.
class NeverMinimised : public QObject {
  public:
    explicit NeverMinimised(QWidget* box) : QObject(box), box_(box) {
        box->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only the box's own change into the minimised state is acted on.
        if (watched == box_ && event->type() == QEvent::WindowStateChange && box_->isMinimized()) {
            // Once the window manager is done minimising, not inside its event.
            QTimer::singleShot(0, box_, [box = box_] {
                // Checked again, as the state may have changed or the box been hidden in the
                // meantime.
                if (box->isMinimized() && box->isVisible()) {
                    box->showNormal();
                    box->activateWindow();
                }
            });
        }
        // The event is never consumed, so the box still handles it.
        return false;
    }

  private:
    QWidget* box_;
};

}  // namespace

void GiveCloseBoxOnly(QWidget* box) {
    box->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // The filter takes the box as its parent and is deleted with it.
    new NeverMinimised(box);
}

QIcon ApplicationIcon() {
    const QIcon drawing(QStringLiteral(":/icons/nupika.svg"));
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 256}) {
        // Each size is rendered at a device pixel ratio of 1, so the pixmaps are exactly those
        // sizes.
        icon.addPixmap(drawing.pixmap(QSize(size, size), 1.0));
    }
    return icon;
}
