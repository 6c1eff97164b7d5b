#!/usr/bin/python3
# The real widget extension behind a wrapper that misbehaves as a hostile or broken extension would:
#   hostile-extension.py EXTENSION MODES [REQUESTS-FILE]
# MODES, one or more, joined with commas:
#   links  the Now widget's view is 4,900 links in a grid, the add widget's a link around a frame of
#          100,000 points a side; the rest is the extension's own
#   flood  answers as the extension does, and meanwhile writes to its standard error without end
#   slow   answers every request 2 s late (within the host's 3 s limit)
#   catalog  the catalog offers 200 widgets more than the extension's own, kinds it does not know, each named
#          with 2,000 characters and described with 10,000, in every family
#   nopreview  refuses every snapshot asked for the gallery (its preview flag set)
# With REQUESTS-FILE, the kind each timeline request asks for is added to it, a line each.
import json
import subprocess
import sys
import threading
import time

extension = sys.argv[1]
modes = sys.argv[2].split(',')
requests_file = sys.argv[3] if len(sys.argv) > 3 else None


def many_links(side):
    """side x side links in a grid of small texts, hundreds of them within the widget."""
    link = {'type': 'link', 'destination': 'nesk://add?from=widget', 'nodes': [{'type': 'text', 'string': '.'}]}
    column = {'type': 'stack', 'axis': 'vertical', 'alignment': 'leading', 'spacing': 0, 'nodes': [link] * side}
    return {'type': 'stack', 'axis': 'horizontal', 'alignment': 'top', 'spacing': 0, 'nodes': [column] * side}


def huge_frame():
    text = {'type': 'text', 'string': 'Far'}
    frame = {'type': 'frame', 'width': 100000, 'height': 100000, 'flexible': False,
             'alignment': {'horizontal': 'leading', 'vertical': 'top'}, 'nodes': [text]}
    return {'type': 'link', 'destination': 'nesk://add?from=widget', 'nodes': [frame]}


def spoiled(request, reply):
    if 'catalog' in modes and request.get('request') == 'catalog':
        answer = json.loads(reply)
        answer['members'] += [{'type': 'widget', 'kind': 'com.brolt.nesk.widget.stranger%d' % i, 'displayName': 'Stranger ' + 'x' * 2000,
                               'description': 'y' * 10000, 'families': ['systemSmall', 'systemMedium', 'systemLarge', 'systemExtraLarge']} for i in range(200)]
        return json.dumps(answer) + '\n'
    if 'nopreview' in modes and request.get('request') == 'snapshot' and request.get('environment', {}).get('isPreview'):
        return json.dumps({'id': request.get('id'), 'ok': False, 'error': 'no previews here'}) + '\n'
    if 'links' not in modes or request.get('request') != 'timeline':
        return reply
    answer = json.loads(reply)
    root = many_links(70) if request['kind'].endswith('.now') else huge_frame() if request['kind'].endswith('.add') else None
    if root is not None:
        for entry in answer.get('entries', []):
            entry['view']['root'] = root
    return json.dumps(answer) + '\n'


def flood():
    noise = 'noise ' * 20 + '\n'
    while True:
        sys.stderr.write(noise)


child = subprocess.Popen([extension], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
if 'flood' in modes:
    threading.Thread(target=flood, daemon=True).start()
for line in sys.stdin:
    request = json.loads(line)
    if requests_file and request.get('request') == 'timeline':
        with open(requests_file, 'a') as out:
            out.write(request['kind'] + '\n')
    if 'slow' in modes:
        time.sleep(2)
    child.stdin.write(line)
    child.stdin.flush()
    sys.stdout.write(spoiled(request, child.stdout.readline()))
    sys.stdout.flush()
child.stdin.close()
child.wait()
