#pragma once

#include <QAccessible>
#include <QList>
#include <QString>
#include <QtTest>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace gui_testing {

// Makes a folder the process's working folder for as long as it lives.
class WorkingFolder {
  public:
    explicit WorkingFolder(const std::filesystem::path& folder);
    ~WorkingFolder();
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

  private:
    std::filesystem::path previous_;
};

// Puts Japan Post's list into a run folder as data/KEN_ALL.CSV (a link, not
// a copy: the store only reads it). False when the list is absent.
bool UseRealList(testing_support::RunFolder& folder);

// Shows a window and makes it the active one, as the shortcuts need.
void ShowActive(QWidget* window);

// Typed as a user types into a box whose input method is on: Japanese comes
// from the input method, committed a character at a time; ASCII as keys.
void Type(QWidget* box, const QString& text);

// Runs `action`, which is expected to open a modal dialog, and runs `onShown`
// on that dialog from inside its event loop; `onShown` must close it.
// Returns the dialog that was shown, or nullptr when none was.
QWidget* WhileModal(const std::function<void()>& action,
                    const std::function<void(QWidget*)>& onShown);

// The accessibility events that the windows send while it lives, as the
// bridge to a screen reader gets them: the type and the object of each, in
// order. One at a time.
class AccessibilityEvents {
  public:
    AccessibilityEvents();
    ~AccessibilityEvents();
    AccessibilityEvents(const AccessibilityEvents&) = delete;
    AccessibilityEvents& operator=(const AccessibilityEvents&) = delete;

    // The objects of the events of one type, in order.
    QList<const QObject*> ObjectsOf(QAccessible::Event type) const;
    // Where the first event of this type for this object came; -1: none came.
    qsizetype IndexOf(QAccessible::Event type, const QObject* object) const;
    // Where the last one came; -1: none came.
    qsizetype LastIndexOf(QAccessible::Event type, const QObject* object) const;
    // The child that the last event of this type named (a row of a list),
    // -1 for the object itself; -2: none came.
    int LastChild(QAccessible::Event type) const;
    // Every event, "Type objectName" a line, with the child where one is
    // named, for a failure's message.
    QString Describe() const;

  private:
    struct Event {
        QAccessible::Event type;
        const QObject* object;
        QString name;
        int child;
    };
    static void Record(QAccessibleEvent* event);

    QList<Event> events_;
    bool wasActive_;
    QAccessible::UpdateHandler previous_;
};

// A small national list (UTF-8 lines): 北海道 with the cities 札幌市中央区
// (towns "以下に掲載がない場合" 0600000 and 旭ケ丘 0640941) and 函館市, then
// 青森県 with 青森市.
std::vector<std::string> SmallList();

// A UTF-16 text as QString; a 932 text as QString.
QString Q(std::u16string_view text);
QString FromAnsi(const std::string& ansi);

}  // namespace gui_testing

// Skips a QtTest function when the real national list is not available.
#define REQUIRE_REAL_LIST_QT()                                                          \
    do {                                                                                \
        if (::testing_support::RealListPath().empty()) {                                \
            QSKIP("ken_all.zip is absent from ../shared/data: real-list test skipped"); \
        }                                                                               \
    } while (0)
