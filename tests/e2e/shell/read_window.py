#!/usr/bin/env python3
"""Reads a program's window through the accessibility bus (AT-SPI), as a screen reader does.

  read_window.py PID app                        wait until the program is on the bus
  read_window.py PID find ROLE NAME [STATE]     wait for a node of that role and name (and
                                                state, e.g. busy); print the path to it
  read_window.py PID press ROLE NAME            wait for it, then do its press action
  read_window.py listen OUT READY               until ended, write a line to OUT for each
                                                node that shows (AT-SPI's showing state
                                                turning on): ROLE 'NAME'; touch READY once
                                                listening

ROLE is AT-SPI's role name ("push button", "progress bar"); an empty NAME matches any name.
Each waits up to QV_READ_SECONDS (30) for the tree to show it, re-reading the tree each time.
"""
import os
import sys
import time

import pyatspi

SECONDS = float(os.environ.get("QV_READ_SECONDS", "30"))
DEEPEST = 64


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            continue
    return None


def walk(node, path, depth=0):
    if node is None or depth > DEEPEST:
        return
    yield node, path
    try:
        count = node.childCount
    except Exception:
        return
    for i in range(count):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        yield from walk(child, path + [i], depth + 1)


def matches(node, role, name, state):
    try:
        if node.getRoleName() != role:
            return False
        if name and node.name != name:
            return False
        if state and not node.getState().contains(getattr(pyatspi, "STATE_" + state.upper())):
            return False
        return True
    except Exception:
        return False


def find(pid, role, name, state):
    app = application(pid)
    if app is None:
        return None
    app.clear_cache()
    for node, path in walk(app, []):
        if matches(node, role, name, state):
            return node, path
    return None


def wait(what):
    deadline = time.monotonic() + SECONDS
    while True:
        found = what()
        if found is not None:
            return found
        if time.monotonic() > deadline:
            return None
        time.sleep(0.2)


def describe(pid):
    app = application(pid)
    if app is None:
        return "the program is not on the bus"
    app.clear_cache()
    lines = []
    for node, path in walk(app, []):
        try:
            lines.append("  " * len(path) + f"{node.getRoleName()} '{node.name}'")
        except Exception:
            lines.append("  " * len(path) + "(gone)")
    return "\n".join(lines)


def listen(out, ready):
    def heard(event):
        try:
            if event.detail1 != 1:
                return
            line = f"{event.source.getRoleName()} '{event.source.name}'\n"
        except Exception:
            return
        with open(out, "a") as f:
            f.write(line)

    pyatspi.Registry.registerEventListener(heard, "object:state-changed:showing")
    open(ready, "w").close()
    pyatspi.Registry.start()
    return 0


def main(argv):
    if len(argv) == 4 and argv[1] == "listen":
        return listen(argv[2], argv[3])
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    pid, command, rest = int(argv[1]), argv[2], argv[3:]
    if command == "app":
        if wait(lambda: application(pid)) is None:
            print(f"no application of process {pid} on the accessibility bus", file=sys.stderr)
            return 1
        print("on the bus")
        return 0
    if command in ("find", "press") and len(rest) >= 2:
        role, name, state = rest[0], rest[1], rest[2] if len(rest) > 2 else ""
        found = wait(lambda: find(pid, role, name, state))
        if found is None:
            print(f"no {role} '{name}' {state} in:\n{describe(pid)}", file=sys.stderr)
            return 1
        node, path = found
        if command == "press":
            action = node.queryAction()
            names = [action.getName(i) for i in range(action.nActions)]
            lowered = [n.lower() for n in names]
            if "press" not in lowered:
                print(f"{role} '{name}' offers no press action: {names}", file=sys.stderr)
                return 1
            if not action.doAction(lowered.index("press")):
                print(f"{role} '{name}' refused the press", file=sys.stderr)
                return 1
        print("/".join(str(i) for i in path))
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
