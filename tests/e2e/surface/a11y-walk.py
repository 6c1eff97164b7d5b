#!/usr/bin/python3
# Reads the desktop surface through AT-SPI, as a screen reader does: prints, as JSON, the panels of the
# application nesk-widget-host with their size and their elements (role, name and size, in order), and how
# many objects the application has in all, then invokes the first action
# of the element NAME of the panel PANEL, if they are given.
#   a11y-walk.py [PANEL NAME | --count]
import json
import sys
import time

import pyatspi


def application():
    for _ in range(100):
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == 'nesk-widget-host':
                return app
        time.sleep(0.1)
    sys.exit('no application nesk-widget-host on the accessibility bus')


def size(node):
    return list(node.queryComponent().getSize())


def count(node):
    return 1 + sum(count(child) for child in node if child is not None)


def panels(node, found):
    if node.getRoleName() == 'panel' and node.name:
        found.append(node)
        return
    for child in node:
        if child is not None:
            panels(child, found)


found = []
panels(application(), found)
shown = [{'panel': p.name, 'size': size(p), 'elements': [{'role': e.getRoleName(), 'name': e.name, 'size': size(e)} for e in p]}
         for p in found]
if len(sys.argv) == 2 and sys.argv[1] == '--count':
    print(json.dumps({'panels': shown, 'objects': count(application())}))
    sys.exit(0)
print(json.dumps(shown))
if len(sys.argv) > 2:
    for panel in found:
        for element in panel:
            if panel.name == sys.argv[1] and element.name == sys.argv[2]:
                element.queryAction().doAction(0)
                sys.exit(0)
    sys.exit('no element named ' + sys.argv[2] + ' in a panel ' + sys.argv[1])
