#!/usr/bin/python3
# Drives panel-actions-probe through AT-SPI as a screen reader does, and checks what it reads and hears:
# the panels and their actions (names, localized names, descriptions), the probe's output once each
# action has run, the live region's attributes and the text-changed events of each announcement; that a
# panel destroyed by its own action leaves the probe running, gone from the tree, with the action invoked
# on it just after never run.
#   panel-actions.py PROBE-OUTPUT
# Exits with a message on the first thing that is not so.
import sys
import time

import pyatspi
from gi.repository import GLib

output_path = sys.argv[1]
announced = []  # (text, source) of each text insertion anywhere


def fail(message):
    sys.exit('panel-actions: ' + message)


def output():
    with open(output_path) as probe_output:
        return probe_output.read().splitlines()


def pump(until, what, seconds=3):
    """Runs the event loop until until() holds, seconds at most."""
    end = time.monotonic() + seconds
    context = GLib.MainContext.default()
    while True:
        while context.iteration(False):
            pass
        if until():
            return
        if time.monotonic() > end:
            fail('waited in vain for ' + what + '; the probe said ' + repr(output()))
        time.sleep(0.02)


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == 'panel_actions_probe':
            return app
    return None


def walk(node):
    yield node
    for child in node:
        if child is not None:
            yield from walk(child)


def panel(name):
    found = [node for node in walk(application()) if node.getRoleName() == 'panel' and node.name == name]
    return found[0] if len(found) == 1 else None


def actions(node):
    action = node.queryAction()
    return [(action.getName(i), action.getLocalizedName(i), action.getDescription(i)) for i in range(action.nActions)]


def expect(what, got, wanted):
    if got != wanted:
        fail(what + ': ' + repr(got) + ', not ' + repr(wanted))


def ran(name):
    return output().count('ran ' + name)


def heard(text):
    return [source for said, source in announced if said == text]


pyatspi.Registry.registerEventListener(lambda event: announced.append((event.any_data, event.source)), 'object:text-changed:insert')
pump(lambda: application() is not None and 'ready' in output(), 'the probe on the accessibility bus', 5)

LEFT = ('Move left', 'Move left', 'Moves the widget one place to the left')
RIGHT = ('Move right', 'Move right', 'Moves the widget one place to the right')
REMOVE = ('Remove', 'Remove', 'Removes the widget from the desktop')

quiet = panel('Quiet widget')
if quiet is None:
    fail('no panel "Quiet widget"')
expect('the actions of a panel given none', actions(quiet), [])
probe = panel('Probe widget')
if probe is None:
    fail('no panel "Probe widget"')
expect('the actions of "Probe widget"', actions(probe), [LEFT, REMOVE])
# Out of range: nothing runs (the output at the end shows it). The bridge answers every DoAction true,
# before it asks the panel, so the answer says nothing.
probe.queryAction().doAction(2)
probe.queryAction().doAction(-1)

# "Move left" runs and is announced; the panel then offers three actions.
probe.queryAction().doAction(0)
pump(lambda: ran('Move left') == 1 and heard('Moved left'), '"Move left" to run and be announced')
live = heard('Moved left')[0]
attributes = live.getAttributes()
for attribute in ['live:polite', 'container-live:polite', 'atomic:true']:
    if attribute not in attributes:
        fail('the live region has no ' + attribute + ' among ' + repr(attributes))
if not live.getState().contains(pyatspi.STATE_SHOWING):
    fail('the live region is not showing: a screen reader may pass it over')
expect('the actions after "Move left"', actions(probe), [LEFT, RIGHT, REMOVE])

# The same announcement again is heard again.
probe.queryAction().doAction(0)
pump(lambda: ran('Move left') == 2 and len(heard('Moved left')) == 2, 'the second "Move left" to be announced too')
expect('the live region\'s text', live.queryText().getText(0, -1), 'Moved left')

# "Remove" destroys the panel from its own action; "Move left", invoked on it by the probe just before
# and by this script just after, never runs.
action = probe.queryAction()
action.doAction(2)
try:
    action.doAction(0)
except Exception:
    pass  # the panel may be gone from the bus already
pump(lambda: 'panel destroyed' in output() and heard('Removed'), 'the panel to be removed and that announced')
pump(lambda: panel('Probe widget') is None, 'the panel to leave the tree')
time.sleep(0.3)
pump(lambda: True, 'nothing')
expect('the probe\'s output', output(), ['ready', 'ran Move left', 'ran Move left', 'ran Remove', 'panel destroyed'])
expect('the live region\'s text', live.queryText().getText(0, -1), 'Removed')
if application() is None:
    fail('the probe left the accessibility bus')
expect('the actions of "Quiet widget" at the end', actions(panel('Quiet widget')), [])
