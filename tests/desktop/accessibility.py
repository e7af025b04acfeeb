#!/usr/bin/python3
"""Reads and drives the program's windows through the accessibility bus, as a
screen reader does.

  accessibility.py PID names     the names and labels of the main window's controls
  accessibility.py PID list NAME the list NAME: its actions and the item selected
                                 in its item list
  accessibility.py PID search CODE
                                 a whole code-mode search: the mode, the code, 検索,
                                 the result read, 検索結果のコピー, the box's OK
  accessibility.py PID image     the About box's image, the box being open
  accessibility.py PID type NAME TEXT
                                 TEXT typed into the text box NAME at its caret, a
                                 character at a time, as the input method commits it
  accessibility.py PID text NAME the text of the text box NAME
  accessibility.py PID rows NAME the list NAME: its description and its rows

Prints what it found, one fact a line; exits 1 with the reason when a step
cannot be done.
"""
import sys
import time

import pyatspi


def fail(reason):
    print(reason)
    sys.exit(1)


def wait_for(what, find, limit=20.0):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        found = find()
        if found:
            return found
        time.sleep(0.1)
    fail("not found in time: " + what)


def application(pid):
    def find():
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == pid:
                return app
        return None

    return wait_for("the program on the accessibility bus", find)


def walk(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def control(app, role, name):
    def find():
        for node in walk(app):
            if node.getRole() == role and node.name == name:
                return node
        return None

    return wait_for(f"{role} {name}", find)


def labels(node):
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            return [relation.getTarget(i).name for i in range(relation.getNTargets())]
    return []


def press(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("Press", "Toggle"):
            action.doAction(i)
            return
    fail(f"{node.name}: no press action")


def enabled(node):
    return node.getState().contains(pyatspi.STATE_ENABLED)


def names(app):
    lists = [n for n in walk(app) if n.getRole() == pyatspi.ROLE_COMBO_BOX]
    for node in lists:
        print(f"list: {node.name} labelled by: {labels(node)[:1]}")
    for node in walk(app):
        role = node.getRole()
        if role in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY):
            print(f"text box: {node.name}")
        elif (
            role == pyatspi.ROLE_PUSH_BUTTON
            and node.parent.getRole() == pyatspi.ROLE_TOOL_BAR
            and node.getState().contains(pyatspi.STATE_SHOWING)
        ):
            print(f"toolbar button: {node.name}")


def drop_down_list(app, name):
    node = control(app, pyatspi.ROLE_COMBO_BOX, name)
    action = node.queryAction()
    print(f"actions: {[action.getName(i) for i in range(action.nActions)]}")
    items = node.getChildAtIndex(0)
    for i in range(items.childCount):
        item = items.getChildAtIndex(i)
        if item.getState().contains(pyatspi.STATE_SELECTED):
            print(f"selected: {item.name}")


def search(app, code):
    press(control(app, pyatspi.ROLE_RADIO_BUTTON, "郵便番号から住所を探す"))
    box = control(app, pyatspi.ROLE_TEXT, "郵便番号")
    wait_for("the code box enabled", lambda: enabled(box))
    box.queryEditableText().setTextContents(code)
    search_button = control(app, pyatspi.ROLE_PUSH_BUTTON, "検索")
    wait_for("検索 enabled", lambda: enabled(search_button))
    press(search_button)
    result = control(app, pyatspi.ROLE_TEXT, "検索結果")
    text = wait_for("a result", lambda: result.queryText().getText(0, -1))
    for line in text.split("\n"):
        print(f"result: {line}")
    press(control(app, pyatspi.ROLE_PUSH_BUTTON, "検索結果のコピー"))
    press(control(app, pyatspi.ROLE_PUSH_BUTTON, "OK"))


def image(app):
    node = control(app, pyatspi.ROLE_IMAGE, "ヌピカのアイコン")
    print(f"image: {node.name}")
    print(f"image description: {node.description}")


def text_box(app, name):
    def find():
        for node in walk(app):
            if node.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY) and node.name == name:
                return node
        return None

    return wait_for(f"text box {name}", find)


def type_text(app, name, text):
    box = text_box(app, name)
    editable = box.queryEditableText()
    for character in text:
        caret = box.queryText().caretOffset
        # Qt's bridge takes the length in UTF-16 units.
        if not editable.insertText(caret, character, len(character.encode("utf-16-le")) // 2):
            fail(f"{name}: {character} not taken")
        time.sleep(0.05)
    print(f"text: {box.queryText().getText(0, -1)}")


def show_text(app, name):
    print(f"text: {text_box(app, name).queryText().getText(0, -1)}")


def rows(app, name):
    node = control(app, pyatspi.ROLE_LIST, name)
    print(f"description: {node.description}")
    for i in range(node.childCount):
        print(f"row: {node.getChildAtIndex(i).name}")


def main():
    pid = int(sys.argv[1])
    app = application(pid)
    command = sys.argv[2]
    if command == "names":
        names(app)
    elif command == "list":
        drop_down_list(app, sys.argv[3])
    elif command == "search":
        search(app, sys.argv[3])
    elif command == "image":
        image(app)
    elif command == "type":
        type_text(app, sys.argv[3], sys.argv[4])
    elif command == "text":
        show_text(app, sys.argv[3])
    elif command == "rows":
        rows(app, sys.argv[3])
    else:
        fail("unknown command " + command)


main()
