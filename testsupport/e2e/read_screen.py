#!/usr/bin/python3
"""read_screen.py COMMAND [ARGUMENT...]: reads what the program shows through the accessibility
tree (AT-SPI), as a screen reader does, and prints it as UTF-8, one value a line. Backslash, tab,
line feed and carriage return inside a value print as \\\\, \\t, \\n and \\r, so a value never
spans lines.

  messages                      the text of each message box that is up
  rows WINDOW                   the rows of the window's list, cells separated by tabs
  items WINDOW CONTROL          the items of a combo box's list
  text WINDOW CONTROL           the text a control holds (edit box, combo box, date box)
  parts WINDOW CONTROL          the names of a control's parts, e.g. the status bar's texts
  description WINDOW CONTROL    what a control is described as, beyond its name
  centre WINDOW CONTROL         where a control is on the screen: x and y of its centre
  item-centre WINDOW CONTROL ITEM
                                where an item of a combo box's dropped-down list is
  cell-centre WINDOW ROW COLUMN where a cell of the window's list is (counted from 0)
  tree                          everything, indented, for a failure report

WINDOW is a window's caption. CONTROL is ROLE:NAME, such as "push button:确定", or ROLE#N, the
N-th control of that role in the window counted from 0: Qt names a combo box after the text it
shows, so combo boxes are found by their place. The exit status is 1 when the window, the
control or the place is not there, 2 when the program does not answer."""
import sys

import pyatspi


class NotThere(Exception):
    pass


def escaped(text):
    return (text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")
            .replace("\r", "\\r"))


def children(accessible):
    return [accessible.getChildAtIndex(i) for i in range(accessible.childCount)]


def program():
    desktop = pyatspi.Registry.getDesktop(0)
    for application in children(desktop):
        if application is not None and application.name == "account-manager":
            return application
    raise NotThere("the program is not on the accessibility bus")


def window(caption):
    for candidate in children(program()):
        if candidate.name == caption:
            return candidate
    raise NotThere(f"no window {caption}")


def descendants(accessible):
    for child in children(accessible):
        if child is None:
            continue
        yield child
        yield from descendants(child)


def control(caption, selector):
    if "#" in selector:
        role, number = selector.rsplit("#", 1)
        found = [a for a in descendants(window(caption)) if a.getRoleName() == role]
        if int(number) < len(found):
            return found[int(number)]
    else:
        role, name = selector.split(":", 1)
        for accessible in descendants(window(caption)):
            if accessible.getRoleName() == role and accessible.name == name:
                return accessible
    raise NotThere(f"no {selector} in {caption}")


def first_of_role(accessible, role):
    for candidate in descendants(accessible):
        if candidate.getRoleName() == role:
            return candidate
    raise NotThere(f"no {role} in {accessible.name}")


def text_of(accessible):
    try:
        text = accessible.queryText()
        return text.getText(0, text.characterCount)
    except NotImplementedError:
        # An editable combo box holds its text in an edit part of its own.
        return text_of(first_of_role(accessible, "text"))


def extents(accessible):
    box = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    if box.width <= 0 or box.height <= 0:
        raise NotThere(f"{accessible.name} is not on the screen")
    return box


def centre(accessible, within=None):
    box = extents(accessible)
    left, right = box.x, box.x + box.width
    if within is not None:
        # A list's items can be wider than the list that shows them.
        outer = extents(within)
        left, right = max(left, outer.x), min(right, outer.x + outer.width)
    return f"{(left + right) // 2} {box.y + box.height // 2}"


def table(caption):
    return first_of_role(window(caption), "table").queryTable()


def combo_list(caption, selector):
    return first_of_role(control(caption, selector), "list")


def print_tree(accessible, depth=0):
    print("  " * depth + f"{accessible.getRoleName()} {escaped(accessible.name)!r}")
    for child in children(accessible):
        if child is not None:
            print_tree(child, depth + 1)


def run(command, arguments):
    if command == "messages":
        for candidate in children(program()):
            if candidate.getRoleName() == "alert":
                # The box's text is its one label with a name; the other shows the icon.
                for part in children(candidate):
                    if part.getRoleName() == "label" and part.name:
                        print(escaped(part.name))
    elif command == "rows":
        cells = table(*arguments)
        for row in range(cells.nRows):
            print("\t".join(escaped(cells.getAccessibleAt(row, column).name)
                            for column in range(cells.nColumns)))
    elif command == "items":
        for item in children(combo_list(*arguments)):
            print(escaped(item.name))
    elif command == "text":
        print(escaped(text_of(control(*arguments))))
    elif command == "parts":
        for part in children(control(*arguments)):
            print(escaped(part.name))
    elif command == "description":
        print(escaped(control(*arguments).description))
    elif command == "centre":
        print(centre(control(*arguments)))
    elif command == "item-centre":
        caption, selector, name = arguments
        items = combo_list(caption, selector)
        for item in children(items):
            if item.name == name:
                print(centre(item, items))
                return
        raise NotThere(f"no item {name}")
    elif command == "cell-centre":
        caption, row, column = arguments
        print(centre(table(caption).getAccessibleAt(int(row), int(column))))
    elif command == "tree":
        print_tree(program())
    else:
        sys.exit(__doc__)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    try:
        run(sys.argv[1], sys.argv[2:])
    except NotThere as reason:
        print(reason, file=sys.stderr)
        sys.exit(1)
    except Exception as reason:  # a D-Bus error: the program is busy or gone
        print(reason, file=sys.stderr)
        sys.exit(2)


main()
