#!/usr/bin/python3
# The widgets on the desktop, on a headless sway run by this (unprivileged) user:
#   redraw: from `nesk-widget-host reload KIND` (the command started) to the compositor's next frame with the
#           widget's new picture (frame_watch: the output's first damage after it is armed), against the
#           floor of one cold `nesk-widget-host render` of the same widget (medium Now widget, scale 1):
#           start the host and the extension, load the drawing library, ask, lay out and draw. Aim: ratio
#           <= 1.0. Redraws and renders alternate, 25 pairs; the figure is the median of the pairwise ratios,
#           measured once more when it misses.
#   move:   from `nesk-widget-host widgets move ID ...` (the command started; it makes one MoveWidget call
#           on the session bus) to the compositor's first frame showing the widget at its new place,
#           against the same floor of one cold `render`. Aim: ratio <= 0.25. A move only moves the widget's
#           surface: over the moves the extension reads nothing (its read calls, /proc/PID/io) and the
#           widget's picture is not drawn again (the calls of PictureCache::draw, which the surface draws a
#           widget with, counted by gdb's dprintf, attached after the timed moves for five more; two reloads
#           after them must be counted, so that the count is known to see a drawing). Aims: 0 and 0.
#           The compositor does get a new buffer for each move: gtk-layer-shell commits new margins by
#           having GTK paint the window, which then shows the picture the surface kept.
#           "The frame showing it" is the compositor's, not the host's: frame_watch copies the output until
#           the pixel at the middle of the new place changes from the wallpaper (arm X Y). The host's own
#           word that it moved the window would be before sway has composited anything; the output's first
#           damage could be the old place cleared, or another surface.
#   at rest: wake-ups and processor time of the surface host and its extension over 20 s with nothing
#           asked, once the moves' writes of desktop.json and what the host's file monitor heard of them
#           have settled. Aims: <= 20 wake-ups, <= 0.1 % of a core.
#   memory: the surface host's resident memory after 100 and after 1,000 reloads, each drawn on the
#           desktop. Aim: growth <= 1.10 (flat).
#   outputs: the surface host's resident memory after 100 and after 1,000 changes of the output's scale
#           (1 and 2 in turn), each waited for until the output is drawn and then quiet for 150 ms (the
#           host arranges its widgets 100 ms after outputs change). Aim: growth <= 1.05.
#   edits:  the surface host's resident memory after 500 and after 1,000 cycles of AddWidget and
#           RemoveWidget over the bus (`nesk-widget-host widgets add`, then `widgets remove`: each widget
#           gets a surface of its own at the first free spot of a second output, and loses it), 25 at a time, as the host writes
#           desktop.json once for the edits that come within 200 ms. Aim: growth <= 1.05 (flat).
# Then edit mode, on a sway of its own with an output of 1920 x 1080 (the gallery, 760 x 600 points at most,
# centred, leaves room beside it), with a host of its own that shows one medium Now widget at 16, 16:
#   at rest after edit mode: the wake-ups of the host and its extension over 20 s once edit mode has been
#           opened (the gallery shown), used (a drag) and closed, counted as at rest above. Aim: at most one
#           more than over 20 s of the same host before edit mode was ever opened (and <= 20); measured once
#           more on a miss. Edit mode leaves nothing running.
#   gallery: from ShowGallery (the bus call sent: busctl started) to the compositor's frame that shows the
#           last preview in view, the last asked among those the gallery shows without scrolling (the
#           extension draws them one at a time, in the order asked): frame_watch armed on a point 30 points
#           into it, where the host logged it; or to the host's word that it has painted every preview
#           ("the gallery shows every preview", its log's time), when that comes later (the previews out of
#           view). Against one cold `render` of the Now widget at scale 1, as above. Aim: ratio <= 1.0 for
#           the first opening of a host started 0.3 s before (which has had the extension draw the
#           gallery's previews ahead, as a host does once it has read the extension's catalog), 5 hosts,
#           each opening paired with a render, the median of the ratios; the openings after the gallery was
#           closed (SetEditing false), which show the previews kept, are printed too (10 pairs).
#   gallery memory: the host's resident memory after the first opening and closing (its windows let go)
#           and after the 100th, each opening waited for until the point shows the preview and each
#           closing until it shows the wallpaper again. Aim: growth <= 1.05.
#   drag:   from a motion of the virtual pointer, its button held on the widget, to the compositor's frame
#           showing the dragged picture at its new place, median of 50 motions, against the compositor's own
#           frame time: the median time between consecutive frames of frame_ticker, a client with a new
#           picture every frame (60 intervals). Aim: ratio <= 2.0 (within one frame of a frame). The motions
#           go 8 points left and 8 up in turn, with the picture's top-left corner 4 points past the landing
#           grid, so that the landing mark (rounded up onto the grid) is 4 points right of and below it:
#           the point watched, on the picture's first columns or rows at its new place, is shown by the
#           picture alone. The pointer waits on a pipe before each motion, until frame_watch is armed; the
#           time runs from the write that lets it go. Reads by the extension over the drag: aim 0.
# Exits 1 when an aim is missed or the session cannot run.
#   surface-bench.py PREFIX FRAME_WATCH SNAPSHOT WORK [desktop|editing]...   (both when neither is named)
# frame_ticker and virtual_pointer are beside FRAME_WATCH.
import glob
import json
import os
import select
import signal
import subprocess
import sys
import time

prefix, frame_watch, snapshot, work = sys.argv[1:5]
kind = 'com.brolt.nesk.widget.now'
host_program = os.path.join(prefix, 'bin', 'nesk-widget-host')
# Beside frame_watch: a client with a new picture each frame, and a virtual pointer.
frame_ticker = os.path.join(os.path.dirname(frame_watch), 'frame_ticker')
virtual_pointer = os.path.join(os.path.dirname(frame_watch), 'virtual_pointer')


def median(values):
    return sorted(values)[len(values) // 2]


def ratio_line(verdict, figure, measured, floor_name, floor, ratio, aim):
    print(f'{verdict:<5} {figure:<44} {measured:9.2f} ms | {floor_name:<24} {floor:9.2f} ms | ratio {ratio:5.2f} | aim <= {aim:.2f}', flush=True)


def bound_line(verdict, figure, value, unit, aim):
    print(f'{verdict:<5} {figure:<44} {value:10.2f} {unit:<3} | aim <= {aim:.2f}', flush=True)


def wait_for(predicate, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if predicate():
            return
        time.sleep(0.02)
    raise RuntimeError(f'{what} did not happen within {seconds} s')


def logged(text):
    with open(os.path.join(work, 'host.log'), encoding='utf-8', errors='replace') as log:
        return text in log.read()


def family(pid):
    """The host and its children (the extension)."""
    children = []
    for name in os.listdir('/proc'):
        if name.isdigit():
            try:
                with open(f'/proc/{name}/stat') as stat:
                    if int(stat.read().rsplit(') ', 1)[1].split()[1]) == pid:
                        children.append(int(name))
            except (OSError, IndexError, ValueError):
                pass
    return [pid] + children


def counts(pids):
    """Context switches (each a wake-up) of each thread, and the processes' processor ticks."""
    switches, ticks = {}, 0
    for pid in pids:
        for task in os.listdir(f'/proc/{pid}/task'):
            try:
                with open(f'/proc/{pid}/task/{task}/status') as status:
                    switches[task] = sum(int(line.split()[1]) for line in status
                                         if line.startswith(('voluntary_ctxt_switches', 'nonvoluntary_ctxt_switches')))
            except OSError:
                pass  # a thread that has just ended
        with open(f'/proc/{pid}/stat') as stat:
            fields = stat.read().rsplit(') ', 1)[1].split()
            ticks += int(fields[11]) + int(fields[12])
    return switches, ticks


def wakeups_between(before, after):
    """The threads' wake-ups from one count to the next: those of a thread that ended meanwhile are lost
    with it, those of a thread that started count whole."""
    return sum(count - before.get(task, 0) for task, count in after.items())


def proc_field(path, field):
    """The number after field in one of /proc's files of lines "field: number ..."."""
    with open(path) as lines:
        for line in lines:
            if line.startswith(field + ':'):
                return int(line.split()[1])
    return 0


def resident_kib(pid):
    return proc_field(f'/proc/{pid}/status', 'VmRSS')


def memory_growth(what, first, at_first, last, at_last, aim):
    """Prints the surface host's resident memory (KiB) after first and after last of what, and its growth
    against aim; whether it missed."""
    growth = at_last / at_first
    print(f'INFO  surface host resident memory after {first} {what} {at_first / 1024:.1f} MB, after {last} {at_last / 1024:.1f} MB',
          flush=True)
    bound_line('PASS' if growth <= aim else 'FAIL', f'  growth, {first} to {last} {what}', growth, 'x', aim)
    return growth > aim


def cold_render(out):
    """One cold `render` of the medium widget at scale 1 to out, the floor of the redraws: in ms."""
    started = time.perf_counter()
    subprocess.run([host_program, 'render', kind, '--family', 'medium', '--scale', '1', '-o', out], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return (time.perf_counter() - started) * 1000


def png_size(path):
    """A PNG's width and height, from its header."""
    with open(path, 'rb') as picture:
        header = picture.read(24)
    return int.from_bytes(header[16:20], 'big'), int.from_bytes(header[20:24], 'big')


def extension_reads(pid):
    """The read calls a process has made (a request read from the host is one at least)."""
    return proc_field(f'/proc/{pid}/io', 'syscr')


class DrawingCount:
    """The host's drawings of its widgets (calls of PictureCache::draw, which the surface draws a widget's
    picture with), counted by gdb attached to it: a dprintf line for each."""

    def __init__(self, pid):
        self.said = os.path.join(work, 'drawings.out')
        self.counted = 0
        self.gdb = subprocess.Popen(['gdb', '-nx', '-batch', '-iex', 'set debuginfod enabled off', '-p', str(pid),
                                     '-ex', 'dprintf widgethost::serve::PictureCache::draw,"drawn\\n"', '-ex', 'continue'],
                                    stdin=subprocess.DEVNULL, stdout=open(self.said, 'w'), stderr=subprocess.DEVNULL)
        wait_for(lambda: 'Dprintf 1 at' in self.text(), 60, 'gdb attached to the host')

    def text(self):
        with open(self.said, errors='replace') as said:
            return said.read()

    def since_last(self):
        time.sleep(0.2)  # the paints that follow a frame
        total = self.text().count('drawn\n')
        counted, self.counted = total - self.counted, total
        return counted

    def end(self):
        self.gdb.send_signal(signal.SIGINT)
        self.gdb.wait()


def inner():
    missed = False
    with open(os.path.join(work, 'desktop.json'), 'w') as desktop:
        desktop.write('[{"kind": "%s", "family": "medium"}]\n' % kind)
    log = open(os.path.join(work, 'host.log'), 'w')
    host = subprocess.Popen([host_program, 'serve', '--surface', '--desktop', os.path.join(work, 'desktop.json')],
                            stdout=subprocess.DEVNULL, stderr=log)
    watch = None
    try:
        wait_for(lambda: logged('start of every widget: asked 1 widget'), 20, 'the first widget')
        wait_for(lambda: logged('showing 1 widget'), 20, 'the widget on the desktop')
        watch = subprocess.Popen([frame_watch, 'HEADLESS-1'], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        heard = b''

        def coming(seconds):
            """Whether frame_watch says something within seconds."""
            return b'\n' in heard or bool(select.select([watch.stdout.fileno()], [], [], seconds)[0])

        def said(word):
            nonlocal heard
            while b'\n' not in heard:
                if not coming(30):
                    raise RuntimeError(f'frame_watch did not say "{word}" within 30 s')
                chunk = os.read(watch.stdout.fileno(), 256)
                if not chunk:
                    raise RuntimeError(f'frame_watch ended before it said "{word}"')
                heard += chunk
            line, heard = heard.split(b'\n', 1)
            if line.decode() != word:
                raise RuntimeError(f'frame_watch said "{line.decode()}", not "{word}"')

        said('ready')

        def armed_on_quiet(command='arm'):
            # Armed on a quiet output: a frame already due (the last one's follow-up commits, which a busy
            # machine may put in a frame of their own) is taken first.
            while True:
                watch.stdin.write('arm\n')
                watch.stdin.flush()
                said('armed')
                if not coming(0.05):
                    break
                said('frame')
            if command != 'arm':
                watch.stdin.write(command + '\n')
                watch.stdin.flush()
                said('armed')

        reloads_made = 0

        def redraw():
            nonlocal reloads_made
            reloads_made += 1
            armed_on_quiet()
            started = time.perf_counter()
            reload = subprocess.Popen([host_program, 'reload', kind], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            said('frame')
            took = (time.perf_counter() - started) * 1000
            if reload.wait() != 0:
                raise RuntimeError('nesk-widget-host reload failed')
            return took

        cold = os.path.join(work, 'cold.png')

        def render():
            return cold_render(cold)

        def against_render(figure, aim, task):
            """Times task against one cold render, 25 pairs after 3 to warm up, once more on a miss; whether
            the aim was missed."""
            for _ in range(3):
                task()

            def measure():
                tasks, renders, ratios = [], [], []
                for _ in range(25):
                    tasks.append(task())
                    renders.append(render())
                    ratios.append(tasks[-1] / renders[-1])
                return median(tasks), median(renders), median(ratios)

            measured = measure()
            if measured[2] > aim:
                ratio_line('again', figure, measured[0], 'one cold render', measured[1], measured[2], aim)
                measured = measure()
            ratio_line('PASS' if measured[2] <= aim else 'FAIL', figure, measured[0], 'one cold render', measured[1], measured[2], aim)
            return measured[2] > aim

        missed |= against_render('redraw on the desktop, reload to frame', 1.0, redraw)

        # Moves between the top-left and the bottom-left corner of the 800 x 600 output, 16 points in; the
        # widget is as large as its cold render at scale 1.
        widget = json.loads(subprocess.run([host_program, 'widgets', 'list', '--json'], check=True, capture_output=True,
                                           text=True).stdout)[0]
        width, height = png_size(cold)
        places = [('top-left', 16 + width // 2, 16 + height // 2), ('bottom-left', 16 + width // 2, 600 - 16 - height // 2)]
        moves_made = 0

        def move():
            nonlocal moves_made
            anchor, x, y = places[(moves_made + 1) % 2]
            armed_on_quiet(f'arm {x} {y}')
            started = time.perf_counter()
            moving = subprocess.Popen([host_program, 'widgets', 'move', widget['id'], '--output', 'HEADLESS-1', '--anchor', anchor,
                                       '--x', '16', '--y', '16'], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            said('frame')
            took = (time.perf_counter() - started) * 1000
            if moving.wait() != 0:
                raise RuntimeError('nesk-widget-host widgets move failed: ' + moving.stderr.read())
            moves_made += 1
            return took

        extension = [pid for pid in family(host.pid) if pid != host.pid]
        reads_before = [extension_reads(pid) for pid in extension]
        missed |= against_render('move on the desktop, MoveWidget to frame', 0.25, move)
        # What moves draw: five more, with the widget's drawings counted; then two reloads, which draw.
        drawings = DrawingCount(host.pid)
        for _ in range(5):
            move()
        moves_drawn = drawings.since_last()
        reads = sum(extension_reads(pid) - before for pid, before in zip(extension, reads_before))
        for _ in range(2):
            redraw()
        reloads_drawn = drawings.since_last()
        drawings.end()
        print(f'INFO  drawings of the widget over the 2 reloads after the moves: {reloads_drawn}', flush=True)
        if reloads_drawn < 2:
            print('FAIL  the reloads were not seen drawing: the count of drawings sees nothing', flush=True)
            missed = True
        bound_line('PASS' if reads == 0 else 'FAIL', f'  {moves_made} moves: reads by the extension', reads, '', 0)
        bound_line('PASS' if moves_drawn == 0 else 'FAIL', '  5 moves: drawings of the widget', moves_drawn, '', 0)
        missed |= reads != 0 or moves_drawn != 0

        # At rest: nothing asked for 20 s (the extension's children reaped, the frame watcher idle), once
        # the moves' last write of desktop.json and its echo in the file monitor (100 ms) are over.
        time.sleep(1)
        pids = family(host.pid)
        before, started = counts(pids), time.monotonic()
        time.sleep(20)
        after, seconds = counts(pids), time.monotonic() - started
        wakeups = wakeups_between(before[0], after[0])
        cpu = (after[1] - before[1]) / os.sysconf('SC_CLK_TCK') / seconds * 100
        threads = len(os.listdir(f'/proc/{host.pid}/task'))
        print(f'INFO  threads at rest: surface host {threads}', flush=True)
        bound_line('PASS' if wakeups <= 20 else 'FAIL', 'at rest 20 s, wake-ups of host and extension', wakeups, '', 20)
        bound_line('PASS' if cpu <= 0.1 else 'FAIL', '  processor time, % of one core', cpu, '%', 0.1)
        missed |= wakeups > 20 or cpu > 0.1

        reloads = 1000
        after100 = 0
        for i in range(reloads):
            redraw()
            if i + 1 == 100:
                after100 = resident_kib(host.pid)
        missed |= memory_growth('reloads', 100, after100, reloads, resident_kib(host.pid), 1.1)

        def quiet(seconds):
            """Waits until the output has had no new frame for seconds."""
            while True:
                watch.stdin.write('arm\n')
                watch.stdin.flush()
                said('armed')
                if not coming(seconds):
                    return
                said('frame')

        changes = 1000
        after100 = 0
        quiet(0.15)
        for i in range(changes):
            watch.stdin.write('arm\n')
            watch.stdin.flush()
            said('armed')
            subprocess.run(['swaymsg', '-q', 'output', 'HEADLESS-1', 'scale', '2' if i % 2 == 0 else '1'], check=True)
            said('frame')
            quiet(0.15)
            if i + 1 == 100:
                after100 = resident_kib(host.pid)
        missed |= memory_growth('output scale changes', 100, after100, changes, resident_kib(host.pid), 1.05)

        def together(commands):
            """Runs the commands at once; what each printed."""
            running = [subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True) for command in commands]
            printed = [process.communicate() for process in running]
            for process, (out, error) in zip(running, printed):
                if process.returncode != 0:
                    raise RuntimeError(f'{process.args[1:3]} failed: {error.strip()}')
            return [out.strip() for out, _ in printed]

        # On an output of their own (1920 x 1080 points), where each finds a free spot; the host knows the
        # output once an add on it is no longer refused (its log may be past its budget by now).
        subprocess.run(['swaymsg', '-q', 'create_output'], check=True)
        add_on_second = [host_program, 'widgets', 'add', kind, '--family', 'small', '--output', 'HEADLESS-2']
        first_on_second = []

        def second_output_known():
            added = subprocess.run(add_on_second, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
            if added.returncode == 0:
                first_on_second.append(added.stdout.strip())
            return added.returncode == 0

        wait_for(second_output_known, 20, 'the second output')
        together([[host_program, 'widgets', 'remove', first_on_second[0]]])
        cycles, batch = 1000, 25
        after500 = 0
        for done in range(batch, cycles + 1, batch):
            ids = together([add_on_second] * batch)
            together([[host_program, 'widgets', 'remove', added] for added in ids])
            if done == cycles // 2:
                after500 = resident_kib(host.pid)
        missed |= memory_growth('AddWidget and RemoveWidget cycles', cycles // 2, after500, cycles, resident_kib(host.pid), 1.05)
    finally:
        if watch:
            watch.stdin.close()
            watch.wait()
        host.send_signal(signal.SIGTERM)
        host.wait()
    return 1 if missed else 0


class Watch:
    """frame_watch on an output: arm it (on a point or not), then wait for the frame it says."""

    def __init__(self, output):
        self.process = subprocess.Popen([frame_watch, output], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.heard = b''
        self.said('ready')

    def coming(self, seconds):
        """Whether frame_watch says something within seconds."""
        return b'\n' in self.heard or bool(select.select([self.process.stdout.fileno()], [], [], seconds)[0])

    def said(self, word, seconds=30):
        while b'\n' not in self.heard:
            if not self.coming(seconds):
                raise RuntimeError(f'frame_watch did not say "{word}" within {seconds} s')
            chunk = os.read(self.process.stdout.fileno(), 256)
            if not chunk:
                raise RuntimeError(f'frame_watch ended before it said "{word}"')
            self.heard += chunk
        line, self.heard = self.heard.split(b'\n', 1)
        if line.decode() != word:
            raise RuntimeError(f'frame_watch said "{line.decode()}", not "{word}"')

    def arm(self, command='arm'):
        """Armed with command; a frame said meanwhile is of the copy armed before (a blinking caret's)."""
        self.process.stdin.write(command + '\n')
        self.process.stdin.flush()
        while True:
            try:
                self.said('armed')
                return
            except RuntimeError as error:
                if 'said "frame"' not in str(error):
                    raise

    def quiet(self, seconds, command='arm'):
        """Armed (with command) once the output has had no new frame for seconds."""
        while True:
            self.arm()
            if not self.coming(seconds):
                break
            self.said('frame')
        if command != 'arm':
            self.arm(command)

    def end(self):
        self.process.stdin.close()
        self.process.wait()


def editing():
    """The edit mode's benchmarks, on a host of their own (see the top of this file)."""
    missed = False
    gallery_call = ['busctl', '--user', 'call', 'org.desktopplatform.WidgetCenter', '/org/desktopplatform/WidgetCenter',
                    'org.desktopplatform.WidgetCenter']
    desktop_file = os.path.join(work, 'editing-desktop.json')
    cold = os.path.join(work, 'editing-cold.png')

    def render():
        return cold_render(cold)

    def start_host(name):
        with open(desktop_file, 'w') as desktop:
            desktop.write('[{"kind": "%s", "family": "medium", "output": "HEADLESS-1", "anchor": "top-left", "x": 16, "y": 16}]\n' % kind)
        log_path = os.path.join(work, name)
        host = subprocess.Popen([host_program, 'serve', '--surface', '--desktop', desktop_file], stdout=subprocess.DEVNULL,
                                stderr=open(log_path, 'w'))

        def text():
            with open(log_path, encoding='utf-8', errors='replace') as log:
                return log.read()

        wait_for(lambda: 'showing 1 widget' in text(), 20, 'the widget on the desktop')
        return host, text

    def stop(host):
        host.send_signal(signal.SIGTERM)
        host.wait()

    def call(*arguments):
        subprocess.run(gallery_call + list(arguments), check=True, stdout=subprocess.DEVNULL)

    watch = Watch('HEADLESS-1')
    host = None
    try:
        render()
        width, height = png_size(cold)
        host, text = start_host('editing-host.log')
        # At rest before edit mode was ever opened, as the at-rest figure above is counted.
        time.sleep(1)
        pids = family(host.pid)
        before = counts(pids)
        time.sleep(20)
        rest_before = wakeups_between(before[0], counts(pids)[0])
        print(f'INFO  at rest 20 s before edit mode was opened, wake-ups of host and extension {rest_before}', flush=True)

        # The first opening tells where each preview is: the point watched is inside the last preview in view
        # that the extension is asked for (it draws one at a time, in the order asked), 30 points in from
        # its top-left corner (past the placeholder's rounded corner). The gallery is 760 x 600 points,
        # centred; those below its bottom are out of view until the list is scrolled.
        gallery_left, gallery_top = (1920 - 760) // 2, (1080 - 600) // 2
        watch.quiet(0.1)
        call('ShowGallery')
        wait_for(lambda: text().count('the gallery shows every preview') == 1, 30, 'the gallery with every preview')
        shown = [[int(number) for number in line.rsplit(' at ', 1)[1].split(', ')] for line in text().splitlines()
                 if ' the gallery shows ' in line and ' at ' in line]
        in_view = [(x + 30, y + 30) for x, y in shown if y + 30 < gallery_top + 600 - 60]
        if not in_view:
            raise RuntimeError(f'no preview is in view: {shown}')
        qx, qy = in_view[-1]
        print(f'INFO  gallery: {len(shown)} previews, {len(in_view)} in view; watched at {qx}, {qy}', flush=True)

        def logged_at(message, nth):
            """When the host logged message for the nth time (wall clock, seconds since the epoch)."""
            lines = [line for line in text().splitlines() if line.endswith(message)]
            clock = lines[nth - 1].split(' ', 2)[1]
            hours, minutes, seconds = clock.split(':')
            midnight = time.mktime(time.localtime()[:3] + (0, 0, 0, 0, 0, -1))
            return midnight + int(hours) * 3600 + int(minutes) * 60 + float(seconds)

        def close_gallery():
            watch.quiet(0.05, f'arm {qx} {qy}')
            call('SetEditing', 'b', 'false')
            watch.said('frame')

        def open_gallery(nth):
            """ShowGallery to the compositor's frame that shows the last preview in view, or to the host's word
            that every preview is painted when that comes later (the previews out of view, or one the extension
            had not drawn yet, its placeholder shown first), in ms."""
            watch.quiet(0.05, f'arm {qx} {qy}')
            wall, started = time.time(), time.perf_counter()
            call('ShowGallery')
            watch.said('frame')
            shown_at = (time.perf_counter() - started) * 1000
            wait_for(lambda: text().count('the gallery shows every preview') == nth, 30, 'the gallery with every preview')
            every = (logged_at('the gallery shows every preview', nth) - wall) * 1000
            return max(shown_at, every)

        close_gallery()
        # Memory from here (the first opening and closing over, their windows let go) to the 100th.
        time.sleep(0.5)
        at_first = resident_kib(host.pid)
        opened = 1

        # Opening again: the previews are kept. Each is closed before the next.
        warm, renders, ratios = [], [], []
        for _ in range(10):
            opened += 1
            warm.append(open_gallery(opened))
            close_gallery()
            renders.append(render())
            ratios.append(warm[-1] / renders[-1])
        ratio_line('INFO', 'gallery opened again, ShowGallery to frame', median(warm), 'one cold render', median(renders),
                   median(ratios), 1.0)
        # And 89 more, each waited for on the screen: the previews shown, then the gallery gone.
        for _ in range(89):
            watch.quiet(0.02, f'arm {qx} {qy}')
            call('ShowGallery')
            watch.said('frame')
            close_gallery()
        time.sleep(0.5)
        missed |= memory_growth('gallery openings and closings', 1, at_first, 100, resident_kib(host.pid), 1.05)

        # The compositor's own frame time: between two frames of a client with a new picture on each.
        ticker = subprocess.Popen([frame_ticker], stdout=subprocess.PIPE, text=True)
        try:
            if ticker.stdout.readline().strip() != 'ready':
                raise RuntimeError('frame_ticker did not start')
            stamps = []
            for _ in range(61):
                watch.arm(f'arm {1920 - 16} 16')
                watch.said('frame')
                stamps.append(time.perf_counter())
        finally:
            ticker.terminate()
            ticker.wait()
        frame_time = median([(b - a) * 1000 for a, b in zip(stamps, stamps[1:])])

        # A drag: the widget (top-left at 16, 16) pressed in its middle and carried down beside the gallery,
        # then moved 8 points left and 8 up in turn. Its picture's top-left corner is kept at 4 past the
        # landing grid (8 points) on each axis, so that the landing mark, which rounds it up to the grid, is
        # 4 points right of and below it: the picture's first 3 columns (or rows) at its new place show it
        # alone, where neither it nor the mark was before. That point is watched.
        subprocess.run([host_program, 'widgets', 'edit'], check=True, stdout=subprocess.DEVNULL)
        watch.quiet(0.3)
        press_x, press_y = 16 + width // 2, 16 + height // 2
        places, left, top = [], 396, 812
        for step in range(50):
            if step % 2 == 0:
                left -= 8
                places.append((left, top, left + 1, top + height // 2))
            else:
                top -= 8
                places.append((left, top, left + width // 2, top + 1))
        if max(x for _, _, x, _ in places) >= gallery_left or min(y for _, y, _, _ in places) <= 16 + height:
            raise RuntimeError(f'the drag of a widget of {width} x {height} points would pass over the gallery or the widget')
        go = os.path.join(work, 'go')
        os.mkfifo(go)
        commands = ['press', str(press_x), str(press_y), 'move', str(press_x + 396 - 16), str(press_y + 812 - 16)]
        for x, y, _, _ in places:
            commands += ['run', f'read line < {go}', 'move', str(press_x + x - 16), str(press_y + y - 16)]
        commands += ['run', f'read line < {go}', 'release']
        extension = [pid for pid in family(host.pid) if pid != host.pid]
        reads_before = [extension_reads(pid) for pid in extension]
        pointer = subprocess.Popen([virtual_pointer, '1920', '1080', *commands], stderr=subprocess.PIPE, text=True)
        motions = []
        try:
            for step, (_, _, x, y) in enumerate(places):
                watch.quiet(0.1 if step == 0 else 0.03, f'arm {x} {y}')
                with open(go, 'w') as signal_go:
                    started = time.perf_counter()
                    signal_go.write('\n')
                watch.said('frame', 10)
                motions.append((time.perf_counter() - started) * 1000)
            reads = sum(extension_reads(pid) - before for pid, before in zip(extension, reads_before))
            with open(go, 'w') as signal_go:
                signal_go.write('\n')
            if pointer.wait(30) != 0:
                raise RuntimeError('virtual_pointer failed: ' + pointer.stderr.read())
        finally:
            if pointer.poll() is None:
                pointer.kill()
                pointer.wait()
        dragged = median(motions)
        drag_ratio = dragged / frame_time
        ratio_line('PASS' if drag_ratio <= 2.0 else 'FAIL', 'drag, motion to frame showing the picture', dragged,
                   "compositor's frame", frame_time, drag_ratio, 2.0)
        bound_line('PASS' if reads == 0 else 'FAIL', f'  {len(motions)} motions: reads by the extension', reads, '', 0)
        missed |= drag_ratio > 2.0 or reads != 0
        call('SetEditing', 'b', 'false')

        # At rest with edit mode closed: no more wake-ups than before it was ever opened.
        def rest_after():
            time.sleep(1)
            pids = family(host.pid)
            before = counts(pids)
            time.sleep(20)
            return wakeups_between(before[0], counts(pids)[0])

        # One wake-up more than before is a stray one (a host at rest is woken now and then, 0 to 2 times in 20 s
        # here, either way); anything edit mode left running (a timer, a frame clock) wakes it far more often.
        limit = min(rest_before + 1, 20)
        after = rest_after()
        if after > limit:
            bound_line('again', 'at rest 20 s after edit mode, wake-ups', after, '', limit)
            after = rest_after()
        bound_line('PASS' if after <= limit else 'FAIL', 'at rest 20 s after edit mode, wake-ups', after, '', limit)
        missed |= after > limit
        stop(host)
        host = None

        # The first opening of a host started 0.3 s before, against one cold render; 5 hosts.
        cold_times, renders, ratios = [], [], []
        for run in range(5):
            host, text = start_host(f'editing-cold-{run}.log')
            time.sleep(0.3)
            cold_times.append(open_gallery(1))
            stop(host)
            host = None
            renders.append(render())
            ratios.append(cold_times[-1] / renders[-1])
        cold_ratio = median(ratios)
        ratio_line('PASS' if cold_ratio <= 1.0 else 'FAIL', 'gallery opened first, ShowGallery to frame', median(cold_times),
                   'one cold render', median(renders), cold_ratio, 1.0)
        missed |= cold_ratio > 1.0
    finally:
        watch.end()
        if host:
            stop(host)
    return 1 if missed else 0


def session(part, resolution):
    """A headless sway with one output of resolution, then this script again for part on a private session bus."""
    env = dict(os.environ, HOME=work, XDG_RUNTIME_DIR=os.path.join(work, 'run'), XDG_DATA_HOME=os.path.join(work, 'data'),
               XDG_CONFIG_HOME=os.path.join(work, 'config'), XDG_STATE_HOME=os.path.join(work, 'state'), LANG='C.UTF-8',
               XDG_DATA_DIRS=os.path.join(prefix, 'share') + ':/usr/share')
    os.makedirs(env['XDG_RUNTIME_DIR'], mode=0o700, exist_ok=True)
    config = os.path.join(work, 'sway.config')
    with open(config, 'w') as out:
        out.write(f'output HEADLESS-1 resolution {resolution} scale 1 bg #204060 solid_color\ndefault_border none\n')
    sway = subprocess.Popen(['sway', '-c', config], env=dict(env, WLR_BACKENDS='headless', WLR_RENDERER='pixman', WLR_LIBINPUT_NO_DEVICES='1'),
                            stdout=subprocess.DEVNULL, stderr=open(os.path.join(work, f'sway-{part}.log'), 'w'))
    try:
        # Published before the session bus is there: nothing starts a host for its reload.
        subprocess.run([os.path.join(prefix, 'bin', 'nesk-app'), 'publish', snapshot], check=True, env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: os.path.exists(os.path.join(env['XDG_RUNTIME_DIR'], 'wayland-1')), 10, 'sway')
        env['WAYLAND_DISPLAY'] = 'wayland-1'
        # Its IPC socket, for swaymsg to change the output.
        wait_for(lambda: glob.glob(os.path.join(env['XDG_RUNTIME_DIR'], 'sway-ipc.*.sock')), 10, "sway's IPC socket")
        env['SWAYSOCK'] = glob.glob(os.path.join(env['XDG_RUNTIME_DIR'], 'sway-ipc.*.sock'))[0]
        # What the bus's own daemons say (the accessibility bus the surface starts) is left out.
        inner_run = subprocess.Popen(['dbus-run-session', '--', sys.executable, __file__, *sys.argv[1:5], part], env=env,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        for line in inner_run.stdout:
            if 'dbus-daemon' not in line and 'SpiRegistry' not in line:
                print(line, end='', flush=True)
        return inner_run.wait()
    finally:
        sway.terminate()
        sway.wait()
        for socket in glob.glob(os.path.join(env['XDG_RUNTIME_DIR'], 'wayland-1*')) + glob.glob(os.path.join(env['XDG_RUNTIME_DIR'], 'sway-ipc.*')):
            os.remove(socket)


def outer(parts):
    """The desktop's figures on an output of 800 x 600, then edit mode's on one of 1920 x 1080, where the
    gallery (at most 760 x 600, centred) leaves room beside it for a widget and its drag."""
    failed = 0
    if 'desktop' in parts:
        failed |= session('inner', '800x600')
    if 'editing' in parts:
        failed |= session('inner-editing', '1920x1080')
    return failed


if __name__ == '__main__':
    try:
        if sys.argv[5:] == ['inner']:
            sys.exit(inner())
        if sys.argv[5:] == ['inner-editing']:
            sys.exit(editing())
        sys.exit(outer(sys.argv[5:] or ['desktop', 'editing']))
    except (RuntimeError, OSError, subprocess.CalledProcessError) as error:
        print(f'failed: {error}', flush=True)
        sys.exit(1)
