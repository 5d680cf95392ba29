"""Quorvel as a screen reader sees it over AT-SPI, from outside the program: the windows by their
names as windows, the map list and its lines, the pictures pressed as clicks are and the keys that
do the same, the drive list by what it is, the folder lines with their levels, what is said when a
folder is opened and when "Update" saves, and a name on every control the keyboard reaches. Run by
with_atspi.sh: python3 atspi_check.py QUORVEL"""
import os
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import GLib


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def wait_for(what, condition, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = condition()
        if found:
            return found
        # The events we listen for arrive through the main loop.
        while GLib.MainContext.default().iteration(False):
            pass
        time.sleep(0.1)
    fail("gave up waiting for " + what)


# What a screen reader is told as it happens: each change of a description, with its new text.
told = []


def on_description(event):
    try:
        told.append((event.source.name, event.source.description))
    except Exception:
        pass


KEYSYMS = {"Tab": 0xFF09, "Return": 0xFF0D, "Down": 0xFF54, "space": 0x20}


def key(name):
    """Presses the key `name` as the keyboard would, for the window that has the focus."""
    pyatspi.Registry.generateKeyboardEvent(KEYSYMS[name], None, pyatspi.KEY_SYM)
    time.sleep(0.3)


def children(node):
    try:
        return [node.getChildAtIndex(i) for i in range(node.childCount)]
    except Exception:  # the object went away while we looked
        return []


def find(node, predicate):
    """The first object below `node` (depth first) for which `predicate` holds."""
    for child in children(node):
        if child is None:
            continue
        try:
            if predicate(child):
                return child
        except Exception:
            continue
        found = find(child, predicate)
        if found:
            return found
    return None


def every(node, predicate, into=None):
    into = [] if into is None else into
    for child in children(node):
        if child is not None:
            if predicate(child):
                into.append(child)
            every(child, predicate, into)
    return into


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def quorvel_app():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in children(desktop):
        if app is not None and app.name == "Quorvel":
            return app
    return None


def window(app, name):
    """The window named `name` (a child of the application), while it is on screen."""
    for child in children(app):
        try:
            if child is not None and child.name == name and showing(child):
                return child
        except Exception:
            continue
    return None


def is_window(node, roles=("frame", "window")):
    # Qt gives a window the AT-SPI role of a top-level frame, as screen readers expect of an
    # application's windows; a pane would be a "filler".
    if node.getRoleName() not in roles:
        fail('"%s" is a %s, not a %s' % (node.name, node.getRoleName(), " or ".join(roles)))


def press(node, what, binding=None):
    action = node.queryAction()
    names = [action.getName(i).lower() for i in range(action.nActions)]
    if "press" not in names:
        fail("%s offers no press action, only %s" % (what, names))
    if binding is not None and action.getKeyBinding(names.index("press")) != binding:
        fail("%s's press action tells the key %r, not %r"
             % (what, action.getKeyBinding(names.index("press")), binding))
    action.doAction(names.index("press"))


def picture(root, name):
    return find(root, lambda n: n.getRoleName() == "image" and n.name == name)


def main():
    program = sys.argv[1]
    with tempfile.TemporaryDirectory() as start:
        os.makedirs(os.path.join(start, "dukemaps"))
        os.makedirs(os.path.join(start, "game"))
        open(os.path.join(start, "game", "duke3d.exe"), "w").close()
        for name in ("e1l2.map", "e1l1.map"):
            open(os.path.join(start, "dukemaps", name), "w").close()
        with open(os.path.join(start, "quorvel.ini"), "w", newline="") as ini:
            ini.write("[Dukepath]\r\n%s\r\n\r\n" % os.path.join(start, "game"))
        environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
        quorvel = subprocess.Popen([program], cwd=start, env=environment)
        try:
            check(wait_for("Quorvel on the accessibility bus", quorvel_app), start)
        finally:
            quorvel.kill()
            quorvel.wait()
    print("PASS: windows, the map list, press actions and their keys, drive list, folder levels,"
          " what opening and saving say, and names as a screen reader finds them")


def check_folders(app, configuration, start):
    """The folder lines say their kind and level; opening one and saving with "Update" are said."""
    folders = wait_for("the folder list", lambda: find(
        configuration, lambda n: n.getRoleName() == "list" and n.name == "Folders"))
    lines = [(line.name, line.description) for line in children(folders)]
    depth = len(start.strip("/").split("/")) + 1  # the start folder's level, the root's being 1
    expected = ([("/", "folder above the open one, level 1")]
                + [(name, "folder above the open one, level %d" % (i + 2))
                   for i, name in enumerate(start.strip("/").split("/")[:-1])]
                + [(os.path.basename(start), "open folder, level %d" % depth),
                   ("dukemaps", "subfolder, level %d" % (depth + 1)),
                   ("game", "subfolder, level %d" % (depth + 1))])
    if lines != expected:
        fail("the folder lines say %s, not %s" % (lines, expected))

    pyatspi.Registry.registerEventListener(on_description,
                                           "object:property-change:accessible-description")
    # From the drive list to the folder list, down to "dukemaps", then "game", and open it.
    for name in ("Tab", "Down", "Down", "Return"):
        key(name)
    game = os.path.join(start, "game")
    wait_for("the opened folder to be told",
             lambda: ("Folders", "Open folder: " + game) in told)
    # To the game list, its first line, back to "Update", and press it.
    for name in ("Tab", "Tab", "Down"):
        key(name)
    pyatspi.Registry.generateKeyboardEvent(0xFE20, None, pyatspi.KEY_SYM)  # Shift+Tab
    time.sleep(0.3)
    key("space")
    wait_for('"Update" saving to be told',
             lambda: ("Update", "Saved: the game folder is " + game) in told)


def check(app, start):
    main = wait_for('the window "Quorvel"', lambda: window(app, "Quorvel"))
    is_window(main)

    # The map list: a list by its name, its lines its items, the first marked by the focus.
    maps = wait_for("the map list", lambda: find(main, lambda n: n.getRoleName() == "list"))
    if maps.name != "Maps":
        fail('the map list is named "%s"' % maps.name)
    lines = [(line.name, line.getRoleName()) for line in children(maps)]
    if lines != [("e1l1.map", "list item"), ("e1l2.map", "list item")]:
        fail("the map list holds %s" % lines)
    wait_for("the first map to have the focus",
             lambda: children(maps)[0].getState().contains(pyatspi.STATE_FOCUSED))

    # The logo opens the about window; its own logo there closes it again.
    logo = wait_for("the logo", lambda: picture(main, "Orsiveth Computer Systems"))
    press(logo, "the logo", "F1")
    about = wait_for('the window "About Quorvel"', lambda: window(app, "About Quorvel"))
    is_window(about, ("dialog",))  # read out as it shows
    press(wait_for("the about window's logo",
                   lambda: picture(about, "Orsiveth Computer Systems")), "the about window's logo")
    wait_for("the about window to close", lambda: not window(app, "About Quorvel"))

    # The title picture opens the configuration window, in place of the main window.
    press(wait_for("the title picture", lambda: picture(main, "Click here to configure")),
          "the title picture", "F2")
    configuration = wait_for('the window "Quorvel Configuration"',
                             lambda: window(app, "Quorvel Configuration"))
    drive = wait_for("the drive list",
                     lambda: find(configuration, lambda n: n.getRoleName() == "combo box"))
    if drive.name != "Drive":
        fail('the drive list is named "%s"' % drive.name)

    check_folders(app, configuration, start)

    for name, root in (("Quorvel", main), ("Quorvel Configuration", configuration)):
        focusable = every(root, lambda n: n.getState().contains(pyatspi.STATE_FOCUSABLE)
                          and showing(n))
        if not focusable:
            fail("nothing focusable in " + name)
        unnamed = [n.getRoleName() for n in focusable if not n.name.strip()]
        if unnamed:
            fail("focusable controls without a name in %s: %s" % (name, unnamed))


if __name__ == "__main__":
    main()
