/*
 * Helpers that GUI tests share. WorkingFolder switches the process's working folder and switches
 * it back when destroyed. UseRealList links the real list into a run folder. ShowActive, Type and
 * WhileModal drive widgets as a user would, with WhileModal reaching a modal dialog through a zero
 * timer. AccessibilityEvents installs the static Record as Qt's accessibility update handler and
 * points a file-scope pointer at itself, so only one recorder can be live at a time. Its
 * destructor restores both the earlier handler and the earlier active state.
 */
#include "GuiTestSupport.h"

#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <QApplication>
#include <QInputMethodEvent>
#include <QMetaEnum>
#include <QTimer>

namespace gui_testing {

namespace fs = std::filesystem;

// previous_ is captured in the initializer list, before the switch. If the switch throws, the
// constructor fails and the destructor does not run, so nothing is switched back.
WorkingFolder::WorkingFolder(const fs::path& folder) : previous_(fs::current_path()) {
    fs::current_path(folder);
}

WorkingFolder::~WorkingFolder() {
    // The error_code overload keeps the destructor from throwing, for example when the previous
    // folder has been removed since.
    std::error_code ignored;
    fs::current_path(previous_, ignored);
}

bool UseRealList(testing_support::RunFolder& folder) {
    const std::string real = testing_support::RealListPath();
    if (real.empty()) {
        return false;
    }
    // create_symlink throws when Data() already holds a KEN_ALL.CSV, so this is called at most
    // once per run folder.
    fs::create_symlink(real, folder.Data() / "KEN_ALL.CSV");
    return true;
}

void ShowActive(QWidget* window) {
    window->show();
    QApplication::setActiveWindow(window);
    // A window that never becomes active only draws a warning; the test goes on and fails later,
    // at whatever shortcut needed the focus.
    if (!QTest::qWaitForWindowActive(window)) {
        qWarning("%s did not become active", qPrintable(window->objectName()));
    }
}

void Type(QWidget* box, const QString& text) {
    for (const QChar typed : text) {
        // Code units below 0x80 are ASCII and go as key clicks. Every other unit is committed on
        // its own, with no preedit.
        if (typed.unicode() < 0x80) {
            QTest::keyClick(box, typed.toLatin1());
        } else {
            QInputMethodEvent committed;
            committed.setCommitString(typed);
            QApplication::sendEvent(box, &committed);
        }
    }
}

QWidget* WhileModal(const std::function<void()>& action,
                    const std::function<void(QWidget*)>& onShown) {
    QWidget* shown = nullptr;
    // A zero timer fires from the first event loop that runs, which is the
    // dialog's own: the action does not return before the dialog closes.
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // If the first loop to run is not a modal dialog's, this finds no modal widget, onShown is
        // skipped and nullptr is returned.
        shown = QApplication::activeModalWidget();
        if (shown != nullptr) {
            onShown(shown);
        }
    });
    timer.start(0);
    action();
    timer.stop();
    return shown;
}

namespace {

// The handler Qt calls gets no user data, so Record finds its recorder through this pointer. It is
// set by the constructor and cleared by the destructor.
AccessibilityEvents* recording = nullptr;

}  // namespace

namespace {

// Widgets only tell the bridge while accessibility is active, as it is once
// a screen reader asks for it. Headless, nobody asks: the platform's own
// switch is thrown, as Qt's own tests of accessibility throw it.
void SetAccessibilityActive(bool active) {
    // qFatal ends the whole test run, not only the current function.
    QPlatformAccessibility* platform =
        QGuiApplicationPrivate::platformIntegration()->accessibility();
    if (platform == nullptr) {
        qFatal("this platform has no accessibility to test");
    }
    platform->setActive(active);
}

}  // namespace

// The handler takes the bridge's place.
AccessibilityEvents::AccessibilityEvents()
    : wasActive_(QAccessible::isActive()), previous_(QAccessible::installUpdateHandler(Record)) {
    // The pointer is set before accessibility is switched on, so any event sent from then on finds
    // a recorder.
    recording = this;
    SetAccessibilityActive(true);
}

// This undoes the constructor's steps in reverse order.
AccessibilityEvents::~AccessibilityEvents() {
    SetAccessibilityActive(wasActive_);
    QAccessible::installUpdateHandler(previous_);
    recording = nullptr;
}

void AccessibilityEvents::Record(QAccessibleEvent* event) {
    if (recording != nullptr) {
        // The name is copied when the event comes, so Describe can still name an object that has
        // since been destroyed. The pointer itself is only ever compared.
        const QObject* object = event->object();
        recording->events_.append({event->type(), object,
                                   object != nullptr ? object->objectName() : QString(),
                                   event->child()});
    }
}

QList<const QObject*> AccessibilityEvents::ObjectsOf(QAccessible::Event type) const {
    QList<const QObject*> objects;
    for (const Event& event : events_) {
        if (event.type == type) {
            objects.append(event.object);
        }
    }
    return objects;
}

qsizetype AccessibilityEvents::IndexOf(QAccessible::Event type, const QObject* object) const {
    for (qsizetype i = 0; i < events_.size(); ++i) {
        if (events_.at(i).type == type && events_.at(i).object == object) {
            return i;
        }
    }
    return -1;
}

qsizetype AccessibilityEvents::LastIndexOf(QAccessible::Event type, const QObject* object) const {
    // The walk is backwards, so the first match is the latest event.
    for (qsizetype i = events_.size() - 1; i >= 0; --i) {
        if (events_.at(i).type == type && events_.at(i).object == object) {
            return i;
        }
    }
    return -1;
}

int AccessibilityEvents::LastChild(QAccessible::Event type) const {
    for (qsizetype i = events_.size() - 1; i >= 0; --i) {
        if (events_.at(i).type == type) {
            return events_.at(i).child;
        }
    }
    // -2 stays apart from -1, which Qt uses for an event about the object itself.
    return -2;
}

QString AccessibilityEvents::Describe() const {
    // valueToKey gives the enumerator's name. A Focus event for "ComboBox1" with child 3 gives
    // "Focus ComboBox1 3"; with child -1 it gives "Focus ComboBox1".
    const QMetaEnum types = QMetaEnum::fromType<QAccessible::Event>();
    QStringList lines;
    for (const Event& event : events_) {
        lines << QString::fromLatin1(types.valueToKey(event.type)) + u' ' + event.name +
                     (event.child >= 0 ? u' ' + QString::number(event.child) : QString());
    }
    return lines.join(u'\n');
}

std::vector<std::string> SmallList() {
    using testing_support::ListLine;
    return {
        ListLine("0600000", "北海道", "札幌市中央区", "以下に掲載がない場合"),
        ListLine("0640941", "北海道", "札幌市中央区", "旭ケ丘"),
        ListLine("0400000", "北海道", "函館市", "以下に掲載がない場合"),
        ListLine("0300000", "青森県", "青森市", "以下に掲載がない場合"),
    };
}

QString Q(std::u16string_view text) {
    // The explicit size means the view needs no terminating zero.
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QString FromAnsi(const std::string& ansi) {
    return Q(AnsiToWide(ansi));
}

}  // namespace gui_testing
