#!/usr/bin/python3
# The widgets on the desktop, on a headless sway run by this (unprivileged) user, in one run:
#   redraw: from `nesk-widget-host reload KIND` (the command started) to the compositor's next frame with the
#           widget's new picture (frame_watch: the output's first damage after it is armed), against the
#           floor of one cold `nesk-widget-host render` of the same widget (medium Now widget, scale 1):
#           start the host and the extension, load the drawing library, ask, lay out and draw. Aim: ratio
#           <= 1.0. Redraws and renders alternate, 25 pairs; the figure is the median of the pairwise ratios,
#           measured once more when it misses.
#   at rest: wake-ups and processor time of the surface host and its extension over 20 s with nothing
#           asked. Aims: <= 20 wake-ups, <= 0.1 % of a core.
#   memory: the surface host's resident memory after 100 and after 1,000 reloads, each drawn on the
#           desktop. Aim: growth <= 1.10 (flat).
#   outputs: the surface host's resident memory after 100 and after 1,000 changes of the output's scale
#           (1 and 2 in turn), each waited for until the output is drawn and then quiet for 150 ms (the
#           host arranges its widgets 100 ms after outputs change). Aim: growth <= 1.05.
# Exits 1 when an aim is missed or the session cannot run.
#   surface-bench.py PREFIX FRAME_WATCH SNAPSHOT WORK
import glob
import os
import select
import signal
import subprocess
import sys
import time

prefix, frame_watch, snapshot, work = sys.argv[1:5]
kind = 'com.brolt.nesk.widget.now'
host_program = os.path.join(prefix, 'bin', 'nesk-widget-host')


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


def resident_kib(pid):
    with open(f'/proc/{pid}/status') as status:
        for line in status:
            if line.startswith('VmRSS:'):
                return int(line.split()[1])
    return 0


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

        def redraw():
            # Armed on a quiet output: a frame already due (the last one's follow-up commits, which a busy
            # machine may put in a frame of their own) is taken first.
            while True:
                watch.stdin.write('arm\n')
                watch.stdin.flush()
                said('armed')
                if not coming(0.05):
                    break
                said('frame')
            started = time.perf_counter()
            reload = subprocess.Popen([host_program, 'reload', kind], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            said('frame')
            took = (time.perf_counter() - started) * 1000
            if reload.wait() != 0:
                raise RuntimeError('nesk-widget-host reload failed')
            return took

        cold = os.path.join(work, 'cold.png')

        def render():
            started = time.perf_counter()
            subprocess.run([host_program, 'render', kind, '--family', 'medium', '--scale', '1', '-o', cold], check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            return (time.perf_counter() - started) * 1000

        for _ in range(3):
            redraw()

        figure, aim = 'redraw on the desktop, reload to frame', 1.0

        def measure():
            redraws, renders, ratios = [], [], []
            for _ in range(25):
                redraws.append(redraw())
                renders.append(render())
                ratios.append(redraws[-1] / renders[-1])
            return median(redraws), median(renders), median(ratios)

        measured = measure()
        if measured[2] > aim:
            ratio_line('again', figure, measured[0], 'one cold render', measured[1], measured[2], aim)
            measured = measure()
        ratio_line('PASS' if measured[2] <= aim else 'FAIL', figure, measured[0], 'one cold render', measured[1], measured[2], aim)
        missed |= measured[2] > aim

        # At rest: nothing asked for 20 s (the extension's children reaped, the frame watcher idle).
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
        after1000 = resident_kib(host.pid)
        growth = after1000 / after100
        print(f'INFO  surface host resident memory after 100 reloads {after100 / 1024:.1f} MB, after {reloads} {after1000 / 1024:.1f} MB',
              flush=True)
        bound_line('PASS' if growth <= 1.1 else 'FAIL', f'  growth, after 100 to after {reloads} reloads', growth, 'x', 1.1)
        missed |= growth > 1.1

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
        after1000 = resident_kib(host.pid)
        growth = after1000 / after100
        print(f'INFO  surface host resident memory after 100 output scale changes {after100 / 1024:.1f} MB, '
              f'after {changes} {after1000 / 1024:.1f} MB', flush=True)
        bound_line('PASS' if growth <= 1.05 else 'FAIL', f'  growth, 100 to {changes} output scale changes', growth, 'x', 1.05)
        missed |= growth > 1.05
    finally:
        if watch:
            watch.stdin.close()
            watch.wait()
        host.send_signal(signal.SIGTERM)
        host.wait()
    return 1 if missed else 0


def outer():
    """A headless sway, then this script again on a private session bus."""
    env = dict(os.environ, HOME=work, XDG_RUNTIME_DIR=os.path.join(work, 'run'), XDG_DATA_HOME=os.path.join(work, 'data'),
               XDG_CONFIG_HOME=os.path.join(work, 'config'), XDG_STATE_HOME=os.path.join(work, 'state'), LANG='C.UTF-8',
               XDG_DATA_DIRS=os.path.join(prefix, 'share') + ':/usr/share')
    os.makedirs(env['XDG_RUNTIME_DIR'], mode=0o700, exist_ok=True)
    config = os.path.join(work, 'sway.config')
    with open(config, 'w') as out:
        out.write('output HEADLESS-1 resolution 800x600 scale 1 bg #204060 solid_color\ndefault_border none\n')
    sway = subprocess.Popen(['sway', '-c', config], env=dict(env, WLR_BACKENDS='headless', WLR_RENDERER='pixman', WLR_LIBINPUT_NO_DEVICES='1'),
                            stdout=subprocess.DEVNULL, stderr=open(os.path.join(work, 'sway.log'), 'w'))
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
        inner_run = subprocess.Popen(['dbus-run-session', '--', sys.executable, __file__, *sys.argv[1:5], 'inner'], env=env,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        for line in inner_run.stdout:
            if 'dbus-daemon' not in line and 'SpiRegistry' not in line:
                print(line, end='', flush=True)
        return inner_run.wait()
    finally:
        sway.terminate()
        sway.wait()


if __name__ == '__main__':
    try:
        sys.exit(inner() if sys.argv[5:] == ['inner'] else outer())
    except (RuntimeError, OSError, subprocess.CalledProcessError) as error:
        print(f'failed: {error}', flush=True)
        sys.exit(1)
