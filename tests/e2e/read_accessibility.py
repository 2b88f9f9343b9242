"""Reads the running program's accessible tree over AT-SPI, as a screen
reader does, and checks what it is told. Usage: read_accessibility.py STEP
with STEP "main" (the main window), "map" (the map after Tab and Right),
"options" (the Options dialog, open), "current FAMILY" (FAMILY the current
font: the status bar and the sample pane name it) or "error TEXT..." (one
error box is open, and its text has every TEXT).
Prints what it found; exits 1 with the reason on the first wrong answer."""
import re
import sys
import time

import pyatspi


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def find_app(name, seconds=30):
    end = time.time() + seconds
    while time.time() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == name:
                return app
        time.sleep(0.2)
    fail("no application named %r on the accessibility bus" % name)


def nodes(root, limit=5000):
    """Every node under root, depth first, cells of tables included."""
    out, stack = [], [root]
    while stack and len(out) < limit:
        n = stack.pop()
        if n is None:
            continue
        out.append(n)
        stack.extend(n.getChildAtIndex(i) for i in reversed(range(n.childCount)))
    return out


def wait_for(what, find, seconds=10):
    end = time.time() + seconds
    while True:
        found = find()
        if found or time.time() > end:
            return found
        time.sleep(0.2)


def main_window(app):
    frame = next((n for n in nodes(app) if n.getRoleName() == "frame" and n.name == "Quorvel"), None)
    if frame is None:
        fail("no main window")
    everything = nodes(frame)
    by_role = lambda role: [n for n in everything if n.getRoleName() == role]

    lists = [n for n in by_role("list") if n.name == "Fonts"]
    if len(lists) != 1:
        fail("the font list is not named 'Fonts': lists %r" % [n.name for n in by_role("list")])
    print("font list:", lists[0].name, lists[0].childCount, "rows")
    headers = [n.name for n in by_role("table column header")]
    if headers != ["Font Name", "Sample"]:
        fail("header sections %r" % headers)
    print("header sections:", headers)
    if not by_role("tool bar"):
        fail("no tool bar")

    tables = [n for n in by_role("table") if n.name == "Char Map" and n.childCount == 224]
    if len(tables) != 1:
        fail("no character map table of 224 cells: tables %r" % [n.childCount for n in by_role("table")])
    table = tables[0]
    grid = table.queryTable()
    if (grid.nRows, grid.nColumns) != (7, 32):
        fail("the map is %d x %d" % (grid.nRows, grid.nColumns))
    names = [table.getChildAtIndex(i).name for i in range(224)]
    pattern = re.compile(r"^0x[0-9A-F]{2}: (U\+[0-9A-F]{4,6} \S.*|no character)$")
    wrong = [(i, n) for i, n in enumerate(names) if not pattern.match(n or "")]
    if wrong:
        fail("cells without a proper name: %r" % wrong[:5])
    if ["0x%02X" % (32 + i) for i in range(224)] != [n.split(":")[0] for n in names]:
        fail("cells out of order")
    if grid.getAccessibleAt(1, 1).name != "0x41: U+0041 LATIN CAPITAL LETTER A":
        fail("cell (1, 1) is %r" % grid.getAccessibleAt(1, 1).name)
    if names[0x80 - 32] != "0x80: U+20AC EURO SIGN":
        fail("cell 0x80 is %r" % names[0x80 - 32])
    print("map: 7 x 32,", len(set(names)), "distinct cell names, e.g.", names[33])

    # The sample pane is read as what it shows: the font's name, then the
    # sample text typed in through the bus.
    status = [n.name for n in by_role("label")]
    font = status[-1] if status else ""
    if not any(n.name == font and n.getRoleName() == "filler" for n in everything):
        fail("no sample pane named by the current font %r" % font)
    edits = [n for n in by_role("text") if n.name == "Sample Text"]
    if not edits:
        fail("no sample text box")
    edits[0].queryEditableText().setTextContents("Lazy dog")
    if not wait_for("pane", lambda: any(n.name == "Lazy dog" and n.getRoleName() == "filler"
                                         for n in nodes(frame))):
        fail("the sample pane is not named by the sample text")
    print("sample pane: named by the font, then by the sample text")


def map_focus(app):
    """After Tab into the map and Right: the second cell is current."""
    frame = next(n for n in nodes(app) if n.getRoleName() == "frame" and n.name == "Quorvel")
    table = next(n for n in nodes(frame) if n.getRoleName() == "table" and n.name == "Char Map")
    def second_cell_current():
        states = table.getChildAtIndex(1).getState()
        return states.contains(pyatspi.STATE_FOCUSED) and states.contains(pyatspi.STATE_SELECTED)
    if not wait_for("focus", second_cell_current):
        fail("cell 0x21 is not the focused, selected cell")
    if table.getChildAtIndex(0).getState().contains(pyatspi.STATE_SELECTED):
        fail("cell 0x20 is still selected")
    print("map: the keys made", table.getChildAtIndex(1).name, "the focused cell")


def options_dialog(app):
    dialog = wait_for("dialog", lambda: next(
        (n for n in nodes(app) if n.getRoleName() == "dialog" and n.name == "Quorvel - Options"), None))
    if dialog is None:
        fail("the Options dialog is not open")
    boxes = [n.name for n in nodes(dialog) if n.getRoleName() == "text"]
    expected = ["Font size for 'Char Map' window", "Font size for 'Font Sample' window",
                "Font size for popup char sample"]
    if boxes != expected:
        fail("Options boxes named %r" % boxes)
    print("Options boxes:", boxes)


def main_frame(app):
    frame = wait_for("window", lambda: next(
        (n for n in nodes(app) if n.getRoleName() == "frame" and n.name == "Quorvel"), None))
    if frame is None:
        fail("no main window")
    return frame


def current_font(app, family):
    """The status bar's font panel (the label after "Found N font(s)") and
    the sample pane's name."""
    frame = main_frame(app)
    def shown():
        everything = nodes(frame)
        labels = [n.name or "" for n in everything if n.getRoleName() == "label"]
        counts = [i for i, name in enumerate(labels) if re.match(r"^Found \d+ font", name)]
        panel = labels[counts[0] + 1] if counts and counts[0] + 1 < len(labels) else None
        pane = any(n.name == family and n.getRoleName() == "filler" for n in everything)
        return (panel, pane)
    found = wait_for("font", lambda: shown() == (family, True), 20)
    if not found:
        fail("the current font is not %r: status %r, pane named by it: %r" % ((family,) + shown()))
    print("current font:", family)


def error_box(app, texts):
    def boxes():
        return [n for n in nodes(app) if n.getRoleName() == "alert"]
    found = wait_for("box", boxes, 20)
    if not found:
        fail("no error box")
    if len(found) != 1:
        fail("%d error boxes" % len(found))
    said = " ".join(n.name for n in nodes(found[0]) if n.getRoleName() == "label")
    missing = [t for t in texts if t not in said]
    if missing:
        fail("the error box says %r, not %r" % (said, missing))
    print("error box:", said)


if __name__ == "__main__":
    app = find_app("Quorvel")
    step, args = sys.argv[1], sys.argv[2:]
    if step == "current":
        current_font(app, args[0])
    elif step == "error":
        error_box(app, args)
    else:
        {"main": main_window, "map": map_focus, "options": options_dialog}[step](app)
