#!/usr/bin/python3
"""What a screen reader sees of a running application, through AT-SPI.

  atspi-client.py tree APP          the application's tree as JSON
  atspi-client.py do APP NAME ACTION  does the named action of the showing
                                      object called NAME
  atspi-client.py focused APP       the focused object, as JSON
  atspi-client.py states APP ROLE NAME
                                    the states of the first object with that
                                    role and name, as JSON
  atspi-client.py count APP         how many applications of that name are
                                    on the bus, each with its number of
                                    children, as JSON

APP is the application's name on the accessibility bus. Each object is
written with its role, name, description, states, actions, text (for the
objects that have some) and children. Exit code 2 when the application or
the object is not there (yet): the caller polls.
"""

import json
import sys

import pyatspi


def find_application(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == name:
            return app
    return None


def states_of(obj):
    states = obj.getState()
    return sorted(pyatspi.stateToString(s) for s in states.getStates())


def actions_of(obj):
    try:
        action = obj.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def text_of(obj):
    try:
        text = obj.queryText()
    except NotImplementedError:
        return None
    return text.getText(0, -1)


def describe(obj, depth=0):
    node = {
        "role": obj.getRoleName(),
        "name": obj.name,
        "description": obj.description,
        "states": states_of(obj),
        "actions": actions_of(obj),
    }
    text = text_of(obj)
    if text is not None:
        node["text"] = text
    if depth < 40:
        node["children"] = [describe(obj.getChildAtIndex(i), depth + 1)
                            for i in range(obj.childCount)
                            if obj.getChildAtIndex(i) is not None]
    return node


def showing_named(obj, name):
    if obj.name == name and obj.getState().contains(pyatspi.STATE_SHOWING):
        return obj
    for i in range(obj.childCount):
        child = obj.getChildAtIndex(i)
        if child is None:
            continue
        found = showing_named(child, name)
        if found is not None:
            return found
    return None


def with_role_and_name(obj, role, name):
    if obj.getRoleName() == role and obj.name == name:
        return obj
    for i in range(obj.childCount):
        child = obj.getChildAtIndex(i)
        if child is None:
            continue
        found = with_role_and_name(child, role, name)
        if found is not None:
            return found
    return None


def focused_in(obj):
    if obj.getState().contains(pyatspi.STATE_FOCUSED) and obj.getRole() != pyatspi.ROLE_FRAME:
        return obj
    for i in range(obj.childCount):
        child = obj.getChildAtIndex(i)
        if child is None:
            continue
        found = focused_in(child)
        if found is not None:
            return found
    return None


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 1
    command, app_name = argv[1], argv[2]
    if command == "count":
        desktop = pyatspi.Registry.getDesktop(0)
        found = []
        for i in range(desktop.childCount):
            other = desktop.getChildAtIndex(i)
            if other is not None and other.name == app_name:
                found.append(other.childCount)
        print(json.dumps(found))
        return 0
    app = find_application(app_name)
    if app is None:
        print("no application %r on the accessibility bus" % app_name, file=sys.stderr)
        return 2
    if command == "tree":
        print(json.dumps(describe(app)))
        return 0
    if command == "focused":
        obj = focused_in(app)
        if obj is None:
            return 2
        node = describe(obj)
        node.pop("children", None)
        print(json.dumps(node))
        return 0
    if command == "states" and len(argv) == 5:
        obj = with_role_and_name(app, argv[3], argv[4])
        if obj is None:
            return 2
        print(json.dumps(states_of(obj)))
        return 0
    if command == "do" and len(argv) == 5:
        obj = showing_named(app, argv[3])
        if obj is None:
            print("nothing showing is called %r" % argv[3], file=sys.stderr)
            return 2
        action = obj.queryAction()
        for i in range(action.nActions):
            if action.getName(i) == argv[4]:
                return 0 if action.doAction(i) else 3
        print("%r has no action %r" % (argv[3], argv[4]), file=sys.stderr)
        return 3
    print(__doc__, file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
