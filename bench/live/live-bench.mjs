// What it compares, in one run and on one machine:
//   redraw: from `nesk-widget-host reload KIND` (the command started) to the widget's new picture loaded in
//           the live page (headless Chromium), against the floor of one cold `nesk-widget-host render` of
//           the same widget (medium Now widget, scale 2): start the host, start the extension, load the
//           drawing library, ask, lay out and draw. Aim: ratio <= 1.0.
//   memory: the serving host's resident memory after 100 and after 1,000 reloads, each redrawn in the page.
//           Aim: growth ratio <= 1.10 (flat).
// Redraws and cold renders are timed alternately, A B A B ..., 25 pairs; the figure is the median of the
// pairwise ratios, printed as the other benchmarks print theirs (bench/RatioReporter.hpp), and a figure
// that misses its aim is measured once more before it fails. Exits 1 when an aim is missed; prints
// "skipped" when the browser cannot start.
//   node live-bench.mjs --bin BUILD/bin --examples examples --chromium /usr/bin/chromium [--reloads 1000]
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync, writeFileSync, readFileSync, existsSync, readdirSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const require = createRequire(join(here, '..', '..', 'package.json'));
const { chromium } = require('playwright-core');
const option = (name) => resolve(process.argv[process.argv.indexOf(`--${name}`) + 1]);
const bin = option('bin');
const examples = option('examples');
const chromiumPath = option('chromium');
const kind = 'com.brolt.nesk.widget.now';
const runs = 25;
const reloads = process.argv.includes('--reloads') ? Number(process.argv[process.argv.indexOf('--reloads') + 1]) : 1000;

const work = mkdtempSync(join(tmpdir(), 'nesk-live-bench-'));
const env = { ...process.env, XDG_DATA_HOME: join(work, 'data'), XDG_CONFIG_HOME: join(work, 'config'), XDG_STATE_HOME: join(work, 'state') };
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const milliseconds = (value) => `${value.toFixed(2).padStart(9)} ms`;
const ratioLine = (verdict, figure, measured, floorName, floor, ratio, aim) =>
  console.log(`${verdict.padEnd(5)} ${figure.padEnd(44)} ${milliseconds(measured)} | ${floorName.padEnd(24)} ${milliseconds(floor)} | ` +
              `ratio ${ratio.toFixed(2).padStart(5)} | aim <= ${aim.toFixed(2)}`);
const boundLine = (verdict, figure, value, unit, aim) =>
  console.log(`${verdict.padEnd(5)} ${figure.padEnd(44)} ${value.toFixed(2).padStart(10)} ${unit.padEnd(3)} | aim <= ${aim.toFixed(2)}`);
const idleSeconds = 20;
// The processes of a host: itself and its children (the extension).
const family = (pid) => [pid, ...readdirSync('/proc').filter((name) => /^\d+$/.test(name)).filter((name) => {
  try {
    return Number(readFileSync(`/proc/${name}/stat`, 'utf8').split(') ')[1].split(' ')[1]) === pid;
  } catch {
    return false;
  }
}).map(Number)];
// Context switches (each a wake-up) and processor ticks of a group of processes, summed over their threads.
const counts = (pids) => {
  let switches = 0;
  let ticks = 0;
  for (const pid of pids) {
    for (const task of readdirSync(`/proc/${pid}/task`)) {
      const status = readFileSync(`/proc/${pid}/task/${task}/status`, 'utf8');
      switches += Number(status.match(/^voluntary_ctxt_switches:\s+(\d+)/m)[1]) + Number(status.match(/^nonvoluntary_ctxt_switches:\s+(\d+)/m)[1]);
    }
    const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
    ticks += Number(fields[11]) + Number(fields[12]);
  }
  return { switches, ticks };
};
// Starts counting a host at rest; end() gives its wake-ups, its share of one core and its threads.
const atRest = (hostPid) => {
  const pids = family(hostPid);
  const start = counts(pids);
  const started = performance.now();
  return {
    end() {
      const end = counts(pids);
      const seconds = (performance.now() - started) / 1000;
      const ticksPerSecond = 100;  // USER_HZ, which Linux fixes at 100 for /proc
      return {
        wakeups: end.switches - start.switches,
        cpuPercent: ((end.ticks - start.ticks) / ticksPerSecond / seconds) * 100,
        threads: { host: readdirSync(`/proc/${hostPid}/task`).length, extension: pids.length > 1 ? readdirSync(`/proc/${pids[1]}/task`).length : 0 },
      };
    },
  };
};
const residentKiB = (pid) => Number(readFileSync(`/proc/${pid}/status`, 'utf8').match(/VmRSS:\s+(\d+)/)[1]);

let host;
let browser;
let missed = false;
try {
  mkdirSync(join(work, 'config', 'nesk-widget-host'), { recursive: true });
  writeFileSync(join(work, 'config', 'nesk-widget-host', 'desktop.json'), JSON.stringify([{ kind, family: 'medium' }]));
  spawnSync(join(bin, 'nesk-app'), ['publish', join(examples, 'now-typical.json')], { env });

  host = spawn(join(bin, 'nesk-widget-host'), ['serve'], { env, stdio: ['ignore', 'pipe', 'ignore'] });
  const address = await new Promise((done, fail) => {
    let out = '';
    host.stdout.on('data', (chunk) => { out += chunk; if (out.includes('\n')) done(out.split('\n')[0]); });
    host.on('exit', () => fail(new Error('the host ended')));
  });
  // At rest: nothing asks anything of the host for 20 s after it has settled (the extension started and
  // every widget loaded); the host and its extension may wake 20 times and spend 0.1 % of a core at most.
  await new Promise((done) => setTimeout(done, 3000));
  const rest = atRest(host.pid);
  await new Promise((done) => setTimeout(done, idleSeconds * 1000));
  const rested = rest.end();
  console.log(`INFO  threads at rest: host ${rested.threads.host}, extension ${rested.threads.extension}`);
  boundLine(rested.wakeups <= 20 ? 'PASS' : 'FAIL', `at rest ${idleSeconds} s, wake-ups of host and extension`, rested.wakeups, '', 20);
  boundLine(rested.cpuPercent <= 0.1 ? 'PASS' : 'FAIL', `  processor time, % of one core`, rested.cpuPercent, '%', 0.1);
  if (rested.wakeups > 20 || rested.cpuPercent > 0.1) missed = true;

  try {
    if (!existsSync(chromiumPath)) throw new Error(`no browser at ${chromiumPath}`);
    browser = await chromium.launch({ executablePath: chromiumPath, headless: false, timeout: 60000,
      args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
             '--disable-background-networking', '--disable-component-update', '--disable-sync'] });
  } catch (error) {
    console.log(`skipped: the browser cannot start: ${error.message.split('\n')[0]}`);
    throw null;
  }
  const page = await (await browser.newContext({ deviceScaleFactor: 2 })).newPage();
  await page.goto(address);
  await page.waitForSelector('figure.widget[data-state="live"]', { timeout: 20000 });

  // One reload, timed from the command's start to the new picture shown in the page.
  const reloadOnce = async () => {
    const shown = page.evaluate(() => new Promise((done) => window.addEventListener('widget-shown', () => done(), { once: true })));
    await page.evaluate(() => 0);  // the listener is in place before the reload starts
    const started = performance.now();
    spawn(join(bin, 'nesk-widget-host'), ['reload', kind], { env, stdio: 'ignore' });
    await shown;
    return performance.now() - started;
  };
  const picture = join(work, 'cold.png');
  const renderOnce = () => {
    const started = performance.now();
    const done = spawnSync(join(bin, 'nesk-widget-host'), ['render', kind, '--family', 'medium', '-o', picture], { env });
    if (done.status !== 0) throw new Error(`render failed: ${done.stderr}`);
    return performance.now() - started;
  };
  const measure = async () => {
    const redraws = [];
    const renders = [];
    const ratios = [];
    for (let i = 0; i < runs; i += 1) {
      redraws.push(await reloadOnce());
      renders.push(renderOnce());
      ratios.push(redraws[i] / renders[i]);
    }
    return { redraw: median(redraws), render: median(renders), ratio: median(ratios) };
  };
  for (let i = 0; i < 3; i += 1) await reloadOnce();
  const redrawFigure = 'redraw after reload, command to picture shown';
  const redrawAim = 1.0;
  let redraw = await measure();
  if (redraw.ratio > redrawAim) {
    ratioLine('again', redrawFigure, redraw.redraw, 'one cold render', redraw.render, redraw.ratio, redrawAim);
    redraw = await measure();
  }
  ratioLine(redraw.ratio <= redrawAim ? 'PASS' : 'FAIL', redrawFigure, redraw.redraw, 'one cold render', redraw.render, redraw.ratio, redrawAim);
  if (redraw.ratio > redrawAim) missed = true;

  let after100 = 0;
  for (let i = 0; i < reloads; i += 1) {
    await reloadOnce();
    if (i + 1 === 100) after100 = residentKiB(host.pid);
  }
  const after1000 = residentKiB(host.pid);
  const growth = after1000 / after100;
  console.log(`INFO  host resident memory after 100 reloads ${(after100 / 1024).toFixed(1)} MB, after ${reloads} ${(after1000 / 1024).toFixed(1)} MB`);
  boundLine(growth <= 1.1 ? 'PASS' : 'FAIL', `  growth, after 100 to after ${reloads} reloads`, growth, 'x', 1.1);
  if (growth > 1.1) missed = true;
} catch (error) {
  if (error !== null) {
    console.log(`failed: ${error && error.stack ? error.stack : error}`);
    missed = true;
  }
} finally {
  if (browser) await browser.close().catch(() => {});
  if (host) host.kill('SIGTERM');
  rmSync(work, { recursive: true, force: true });
}
process.exitCode = missed ? 1 : 0;
