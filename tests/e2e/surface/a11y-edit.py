#!/usr/bin/python3
# Edits the desktop through AT-SPI alone, as a screen reader's user does, in the application nesk-widget-host:
#   a11y-edit.py press NAME            invokes the push button NAME of the gallery (the dialog "Widgets")
#   a11y-edit.py actions PANEL         prints, as JSON, the names of the actions of the desktop's panel PANEL
#   a11y-edit.py act PANEL ACTION      invokes the action ACTION of the desktop's panel PANEL
#   a11y-edit.py told                  prints the text of the live region screen readers are told through
#   a11y-edit.py dialog                prints, as JSON, the gallery's name and the names of its push buttons
# A desktop's panel is a widget on the desktop: a panel of that name outside the dialog that offers actions
# (the gallery's rows are panels too, and offer none). Each waits 10 s at most for what it looks for.
import json
import sys
import time

import pyatspi


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == 'nesk-widget-host':
            return app
    return None


def walk(node, inside_dialog=False):
    if node is None:
        return
    dialog = inside_dialog or node.getRoleName() == 'dialog'
    yield node, dialog
    for child in node:
        yield from walk(child, dialog)


def actions(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return None
    return action


def find(matches):
    for _ in range(100):
        app = application()
        if app is not None:
            for node, in_dialog in walk(app):
                if matches(node, in_dialog):
                    return node
        time.sleep(0.1)
    return None


def desktop_panel(name):
    def matches(node, in_dialog):
        if in_dialog or node.getRoleName() != 'panel' or node.name != name:
            return False
        action = actions(node)
        return action is not None and action.nActions > 0
    panel = find(matches)
    if panel is None:
        sys.exit('no panel %r with actions on the desktop' % name)
    return panel


def action_names(panel):
    action = panel.queryAction()
    return [action.getName(i) for i in range(action.nActions)]


def main():
    command = sys.argv[1]
    if command == 'press':
        button = find(lambda node, in_dialog: in_dialog and node.getRoleName() == 'push button' and node.name == sys.argv[2])
        if button is None:
            sys.exit('no push button %r in the gallery' % sys.argv[2])
        button.queryAction().doAction(0)
    elif command == 'actions':
        print(json.dumps(action_names(desktop_panel(sys.argv[2]))))
    elif command == 'act':
        panel = desktop_panel(sys.argv[2])
        names = action_names(panel)
        if sys.argv[3] not in names:
            sys.exit('the panel %r offers no action %r (it offers %s)' % (sys.argv[2], sys.argv[3], names))
        panel.queryAction().doAction(names.index(sys.argv[3]))
    elif command == 'told':
        def live(node, in_dialog):
            try:
                attributes = dict(attribute.split(':', 1) for attribute in node.getAttributes())
            except Exception:
                return False
            return attributes.get('live') == 'polite'
        region = find(live)
        if region is None:
            sys.exit('no live region')
        print(region.name or region.queryText().getText(0, -1))
    elif command == 'dialog':
        dialog = find(lambda node, in_dialog: node.getRoleName() == 'dialog')
        if dialog is None:
            sys.exit('no dialog')
        buttons = [node.name for node, _ in walk(dialog) if node.getRoleName() == 'push button']
        print(json.dumps({'name': dialog.name, 'buttons': buttons}, ensure_ascii=False))
    else:
        sys.exit('unknown command %r' % command)


main()
