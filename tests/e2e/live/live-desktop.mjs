// The live desktop end to end: a real `nesk-widget-host serve` on a private session bus, with private data,
// config and state folders and nesk-app registered as the nesk: handler, driven through headless Chromium.
// Exits 77 (skipped) only when the browser cannot start, and never in CI.
//   node live-desktop.mjs --bin BUILD/bin --installer tools/nesk-app/install.sh --examples examples
//                         --chromium /usr/bin/chromium [--screenshot FILE.png] [--edit-screenshot FILE.png]
//                         [--sanitized]
import { spawn, execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync, readFileSync, existsSync } from 'node:fs';
import { createRequire } from 'node:module';
import { request } from 'node:http';
import { tmpdir } from 'node:os';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

// In CI (CI=true) nothing skips: a browser that cannot start fails the run.
const cannotStart = process.env.CI === 'true' ? 1 : 77;
const here = dirname(fileURLToPath(import.meta.url));
const require = createRequire(join(here, '..', '..', '..', 'package.json'));
const { chromium } = require('playwright-core');

function option(name, fallback) {
  const at = process.argv.indexOf(`--${name}`);
  if (at < 0 || at + 1 >= process.argv.length) {
    if (fallback !== undefined) return fallback;
    throw new Error(`missing --${name}`);
  }
  return resolve(process.argv[at + 1]);
}
const bin = option('bin');
const installer = option('installer');
const examples = option('examples');
const chromiumPath = option('chromium');
// A sanitized build's extension needs more memory and time than the host's defaults allow.
const hostLimits = process.argv.includes('--sanitized') ? ['--memory-limit', '1024', '--timeout', '20000'] : [];
const screenshot = option('screenshot', '');
const editScreenshot = option('edit-screenshot', '');

let failures = 0;
function check(ok, what) {
  console.log(`${ok ? 'ok' : 'FAILED'}: ${what}`);
  if (!ok) failures += 1;
}
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

const work = mkdtempSync(join(tmpdir(), 'nesk-live-'));
const env = {
  ...process.env,
  XDG_DATA_HOME: join(work, 'data'),
  XDG_CONFIG_HOME: join(work, 'config'),
  XDG_STATE_HOME: join(work, 'state'),
  LC_ALL: 'C.UTF-8',
  LANG: 'C.UTF-8',
};
const appLog = join(work, 'state', 'nesk-app', 'nesk-app.log');
const run = (program, args) => spawnSync(join(bin, program), args, { env, encoding: 'utf8', timeout: 20000 });
const logLines = (pattern) => (existsSync(appLog) ? readFileSync(appLog, 'utf8') : '').split('\n').filter((l) => pattern.test(l));

async function until(what, condition, timeout = 10000) {
  const deadline = Date.now() + timeout;
  while (Date.now() < deadline) {
    if (await condition()) return true;
    await sleep(50);
  }
  console.log(`  (gave up waiting for ${what})`);
  return false;
}

// A raw HTTP request, so that the Host header and the token are exactly what the test says.
function httpRequest(port, method, path, headers = {}, body = '') {
  return new Promise((done, fail) => {
    const req = request({ host: '127.0.0.1', port, method, path, headers: { Host: `127.0.0.1:${port}`, ...headers } }, (res) => {
      let text = '';
      res.on('data', (chunk) => { text += chunk; });
      res.on('end', () => done({ status: res.statusCode, text }));
    });
    req.on('error', fail);
    req.end(body);
  });
}

// The host: its address from the first line of output, every line of its log kept.
function startHost() {
  const host = spawn(join(bin, 'nesk-widget-host'), [...hostLimits, 'serve'], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  const state = { host, log: [], exited: null };
  let err = '';
  host.stderr.on('data', (chunk) => {
    err += chunk;
    const lines = err.split('\n');
    err = lines.pop();
    state.log.push(...lines);
  });
  host.on('exit', (code, signal) => { state.exited = { code, signal }; });
  state.address = new Promise((done, fail) => {
    let out = '';
    host.stdout.on('data', (chunk) => {
      out += chunk;
      if (out.includes('\n')) done(out.split('\n')[0]);
    });
    host.on('exit', () => fail(new Error(`the host ended before printing its address: ${state.log.join('\n')}`)));
  });
  state.extensionPid = () => {
    const started = state.log.filter((l) => /started the extension \(pid \d+\)/.test(l)).pop();
    return started ? Number(started.match(/pid (\d+)/)[1]) : null;
  };
  return state;
}

const liveWidgets = (page) => page.locator('figure.widget[data-state="live"]').count();

let context;
let host;
try {
  execFileSync('bash', [installer, '--program', join(bin, 'nesk-app')], { env, encoding: 'utf8' });
  check(run('nesk-app', ['publish', join(examples, 'now-typical.json')]).status === 0, 'nesk-app publishes the first snapshot');
  const noHost = run('nesk-widget-host', ['reload']);
  check(noHost.status !== 0 && /no widget host is running/.test(noHost.stderr), `reload says so when no host runs (${noHost.stderr.trim()})`);

  host = startHost();
  const address = await host.address;
  const origin = new URL(address).origin;
  const port = Number(new URL(address).port);
  const token = new URL(address).searchParams.get('token');
  check(/^http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]{64}$/.test(address), `the first line is the page's address (${address.replace(token, '…')})`);
  check(!host.log.join('\n').includes(token), 'the log never shows the token');

  try {
    if (!existsSync(chromiumPath)) throw new Error(`no browser at ${chromiumPath}`);
    context = await chromium.launchPersistentContext(join(work, 'profile'), {
      executablePath: chromiumPath,
      headless: false,
      timeout: 60000,
      viewport: { width: 900, height: 600 },
      deviceScaleFactor: 2,
      args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
             '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    });
  } catch (error) {
    console.log(`${process.env.CI === 'true' ? 'FAILED' : 'SKIPPED'}: the browser cannot start: ${error.message.split('\n')[0]}`);
    process.exitCode = cannotStart;
    throw null;
  }

  const page = await context.newPage();
  await page.goto(address);
  check(page.url() === `${origin}/`, 'the token moves out of the address bar');
  check((await context.cookies()).length === 0, 'and into no cookie, which every port of the address would receive');
  check(await until('five live widgets', async () => (await liveWidgets(page)) === 5, 20000), 'every placed widget shows');
  await page.reload();
  check(await until('five live widgets after a reload', async () => (await liveWidgets(page)) === 5, 20000),
        'reloading the page keeps its access (the token stays in the tab)');
  const pictures = await page.$$eval('figure.widget img', (images) => images.map((i) => ({
    loaded: i.complete && i.naturalWidth > 0, ratio: i.naturalWidth / i.getBoundingClientRect().width })));
  check(pictures.length === 5 && pictures.every((p) => p.loaded && p.ratio === 2),
        `each picture is loaded and drawn at the device's pixel ratio (${JSON.stringify(pictures)})`);
  const families = await page.$$eval('figure.widget', (figures) => figures.map((f) => `${f.dataset.kind} ${f.dataset.family}`));
  check(JSON.stringify(families) === JSON.stringify([
    'com.brolt.nesk.widget.now small', 'com.brolt.nesk.widget.now medium', 'com.brolt.nesk.widget.add small',
    'com.brolt.nesk.widget.talk small', 'com.brolt.nesk.widget.both medium']),
  `without desktop.json every widget is placed in each of its families (${families.join(', ')})`);

  // Accessibility: what a screen reader gets is what `nesk-widget-host a11y` prints.
  const snapshot = await page.locator('body').ariaSnapshot();
  check(/link "Add to Nesk"/.test(snapshot) && /link "Talk to Nesk"/.test(snapshot) &&
        /button "Add to Nesk"/.test(snapshot) && /button "Talk to Nesk"/.test(snapshot),
  'the accessibility snapshot names "Add to Nesk" and "Talk to Nesk" as links and buttons');
  const now = page.locator('figure.widget[data-kind="com.brolt.nesk.widget.now"][data-family="medium"]');
  const printed = JSON.parse(run('nesk-widget-host', [...hostLimits, 'a11y', 'com.brolt.nesk.widget.now', '--family', 'medium', '--json']).stdout);
  const shown = await now.locator('.element').evaluateAll((nodes) => nodes.map((n) => n.getAttribute('aria-label') || n.textContent));
  check(JSON.stringify(shown) === JSON.stringify(printed.map((e) => e.label)),
        `the Now widget's elements are a11y's, in its order (${shown.join(' | ')})`);
  check(/Send invoice to Acme/.test(await now.ariaSnapshot()), 'the Now widget reads its rows');

  // The look follows the browser's colour scheme as it changes, and the switch of the rendering mode.
  const looks = () => page.$$eval('figure.widget', (figures) => figures.map((f) => new URL(f.dataset.picture, location.href).searchParams.toString()));
  await page.emulateMedia({ colorScheme: 'dark' });
  check(await until('dark pictures', async () => (await looks()).every((q) => /scheme=dark&mode=full-color/.test(q))),
        'the pictures turn dark with prefers-color-scheme, live');
  await page.getByRole('radio', { name: 'Vibrant' }).check();
  check(await until('vibrant pictures', async () => (await looks()).every((q) => /scheme=dark&mode=vibrant/.test(q))),
        'the rendering-mode switch redraws every widget in that mode');
  await page.getByRole('radio', { name: 'Full colour' }).check();
  await page.emulateMedia({ colorScheme: 'light' });
  await until('light pictures', async () => (await looks()).every((q) => /scheme=light&mode=full-color/.test(q)));

  // Taps: the host hit-tests; a link goes to the nesk: handler, a row goes nowhere.
  await now.getByRole('link', { name: 'Add to Nesk' }).click();
  check(await until('the handler to open the link', () => logLines(/Opening Nesk in add mode, from widget/).length === 1),
        'clicking the Now widget\'s add button delivers nesk://add?from=widget to the handler');
  await now.getByText('Send invoice to Acme').click();
  await until('the host to log the tap', () => host.log.some((l) => /tap on widget [0-9A-F-]+ at .*: no link/.test(l)), 5000);
  await sleep(500);
  check(logLines(/Opening Nesk/).length === 1, 'clicking a row delivers nothing');

  // The talk control: one pending record, one notification; nesk-app takes it exactly once.
  const observer = spawn(join(bin, 'nesk-notify'), ['observe', 'com.brolt.nesk.launch', '--ready', '--count', '2', '--timeout', '3'],
                         { env, stdio: ['ignore', 'pipe', 'ignore'] });
  let observed = '';
  observer.stdout.on('data', (chunk) => { observed += chunk; });
  await until('the observer', () => observed.startsWith('ready'));
  const observerDone = new Promise((done) => observer.on('exit', done));
  await page.getByRole('region', { name: 'Control Center' }).getByRole('button', { name: 'Talk to Nesk' }).click();
  await observerDone;
  check(observed.split('\n').filter((l) => l === 'com.brolt.nesk.launch').length === 1, 'pressing the talk control posts one notification');
  const record = run('nesk-defaults', ['read', 'nesk.launch.pending']).stdout;
  check(/<string>talk<\/string>/.test(record) && /<string>control<\/string>/.test(record) && /<real>/.test(record),
        'and leaves the pending record action talk, from control');
  const watcher = spawn(join(bin, 'nesk-app'), ['watch', '--ready', '--timeout', '2'], { env, stdio: ['ignore', 'pipe', 'ignore'] });
  let watched = '';
  watcher.stdout.on('data', (chunk) => { watched += chunk; });
  await until('the watcher', () => watched.startsWith('ready'));
  for (let i = 0; i < 3; i += 1) run('nesk-notify', ['post', 'com.brolt.nesk.launch']);
  await new Promise((done) => watcher.on('exit', done));
  check(watched.split('\n').filter((l) => /^Opening Nesk in talk mode, from control/.test(l)).length === 1 &&
        logLines(/Opening Nesk in talk mode, from control/).length === 1,
  'nesk-app watch handles the launch exactly once, however many notifications arrive');
  check(run('nesk-defaults', ['read', 'nesk.launch.pending']).status !== 0, 'and the record is gone');

  // Policy never: a write alone changes nothing on screen; publishing (write + reload) changes the rows in place.
  await page.evaluate(() => { window.sameDocument = true; });
  const unseen = join(work, 'unseen.json');
  writeFileSync(unseen, JSON.stringify({ date: 787233700, count: 1, rows: [{ id: '2C5B7E1A-0F3D-4A6B-9C8E-7D1F2A3B4C5D', title: 'Never shown', kind: 'time', meta: '09:00' }] }));
  check(run('nesk-defaults', ['write', 'nesk.widget.now', '--data-file', unseen]).status === 0, 'a snapshot is written without a reload');
  await sleep(1500);
  check(!/Never shown/.test(await page.locator('#widgets').ariaSnapshot()), 'a write without a reload changes nothing');
  const fresh = join(work, 'fresh.json');
  writeFileSync(fresh, JSON.stringify({ date: 787233800, count: 2, rows: [
    { id: '6E4A2C1B-3D5F-4B7A-8C9D-0E1F2A3B4C5D', title: 'Water the ferns', kind: 'place', meta: 'Balcony' },
    { id: '7F5B3D2C-4E6A-4C8B-9DAE-1F2A3B4C5D6E', title: 'Book the dentist', kind: 'time', meta: '10:30' }] }));
  check(run('nesk-app', ['publish', fresh]).status === 0, 'nesk-app publishes a new snapshot');
  check(await until('the new rows', async () => /Water the ferns/.test(await now.ariaSnapshot())),
        'the new rows show after publish');
  check(!/Send invoice to Acme|Never shown/.test(await now.ariaSnapshot()) && await page.evaluate(() => window.sameDocument === true),
        'without reloading the page');

  // A dead extension: the placeholder look with the reason, then the widgets again.
  await page.evaluate(() => {
    const status = document.getElementById('status');
    window.statusesShown = [];
    new MutationObserver(() => window.statusesShown.push(status.textContent)).observe(status, { childList: true, characterData: true, subtree: true });
  });
  const pid = host.extensionPid();
  process.kill(pid, 'SIGKILL');
  check(await page.waitForSelector('figure.widget[data-state="placeholder"]', { timeout: 10000 }).then(() => true, () => false),
        'killing the extension shows the placeholder look');
  // The extension starts again at once, so the reason may be gone again by the time the placeholder shows:
  // every text the status line shows is recorded.
  const shownReason = () => page.evaluate(() => window.statusesShown.some((t) => /not running.*killed by signal/.test(t)));
  check(await until('the reason on the page', shownReason, 10000), 'with the reason on the page');
  check(host.log.some((l) => /the extension was killed by signal/.test(l)), 'and on standard error');
  check(await until('the widgets again', async () => (await liveWidgets(page)) === 5 && host.extensionPid() !== pid, 15000),
        'then the widget again, from a new extension process');

  if (screenshot) {
    await page.locator('#status').evaluate((node) => { node.textContent = ''; });
    await page.screenshot({ path: screenshot, fullPage: true, scale: 'css' });
  }

  // Requests the host refuses, and what they leave.
  const before = run('nesk-defaults', ['read', 'nesk.launch.pending']).status;
  const press = JSON.stringify({ control: 'com.brolt.nesk.control.add' });
  const withToken = { 'X-Access-Token': token };
  const refused = [
    ['a request without the token', 'GET', '/api/desktop?scheme=light&mode=full-color&scale=1', {}, '', 403],
    ['a wrong token', 'GET', `/api/desktop?scheme=light&mode=full-color&scale=1&token=${'0'.repeat(64)}`, {}, '', 403],
    ['the token only in a cookie', 'GET', '/api/desktop?scheme=light&mode=full-color&scale=1', { Cookie: `host_token_${port}=${token}` }, '', 403],
    ['a foreign Host', 'GET', `/?token=${token}`, { Host: `attacker.example:${port}` }, '', 403],
    ['localhost by name', 'GET', `/?token=${token}`, { Host: `localhost:${port}` }, '', 403],
    ['an action by GET', 'GET', `/api/press?token=${token}`, {}, '', 404],
    ['an action from another origin', 'POST', '/api/press', { ...withToken, 'Content-Type': 'application/json', Origin: 'http://attacker.example' }, press, 403],
    ['an action that is not JSON', 'POST', '/api/press', { ...withToken, 'Content-Type': 'text/plain' }, press, 415],
    ['another method', 'PUT', `/api/press?token=${token}`, { 'Content-Type': 'application/json' }, press, 405],
    ['a tap at no number', 'POST', '/api/tap', { ...withToken, 'Content-Type': 'application/json' }, '{"widget":0,"x":"a","y":1}', 400],
  ];
  for (const [what, method, path, headers, body, status] of refused) {
    const answer = await httpRequest(port, method, path, headers, body);
    check(answer.status === status, `${what} gets ${status} (got ${answer.status})`);
  }
  check(run('nesk-defaults', ['read', 'nesk.launch.pending']).status === before, 'and no refused action pressed a control');
  const allowed = await httpRequest(port, 'GET', '/api/desktop?scheme=dark&mode=vibrant&scale=1', withToken);
  check(allowed.status === 200 && JSON.parse(allowed.text).widgets.length === 5, 'the token in its header is enough');
  const headers = await page.evaluate(async () => {
    const response = await fetch('/api/desktop?scheme=light&mode=full-color&scale=1',
                                 { headers: { 'X-Access-Token': sessionStorage.getItem('token') } });
    return Object.fromEntries(['access-control-allow-origin', 'content-security-policy'].map((h) => [h, response.headers.get(h)]));
  });
  check(headers['access-control-allow-origin'] === null && /default-src 'none'/.test(headers['content-security-policy']),
        'no cross-origin access is granted, and the page runs under a strict content policy');

  // Edit mode: the gallery, an add from it, a move by the keyboard, a removal and undo, each seen by the
  // running host's other faces (`widgets list` asks it over the session bus).
  const placed = () => JSON.parse(run('nesk-widget-host', ['widgets', 'list', '--json']).stdout || '[]');
  const startWidgets = placed();
  check(startWidgets.length === 5, `the host lists the five widgets placed (${startWidgets.length})`);
  // With nothing in the store, the gallery's Now widget shows the sample.
  check(run('nesk-defaults', ['delete', 'nesk.widget.now']).status === 0 && run('nesk-widget-host', ['reload']).status === 0, 'the store is emptied');
  const editToggle = page.getByRole('button', { name: 'Edit widgets' });
  check(await editToggle.getAttribute('aria-pressed') === 'false' && await page.getByRole('region', { name: 'Widgets you can add' }).count() === 0,
        'outside edit mode there is no gallery, and the toggle is not pressed');
  check(await page.getByRole('button', { name: /^Remove / }).count() === 0, 'nor a remove button');
  await editToggle.click();
  check(await editToggle.getAttribute('aria-pressed') === 'true', 'the Edit widgets toggle is pressed');
  const gallery = page.getByRole('region', { name: 'Widgets you can add' });
  const offers = ['Add Now, small', 'Add Now, medium', 'Add Add, small', 'Add Talk, small', 'Add Add or talk, medium'];
  check(await until('the gallery', async () => (await gallery.getByRole('button').evaluateAll((b) => b.map((n) => n.getAttribute('aria-label'))))
    .join('|') === offers.join('|')), `the gallery offers each widget in each of its families, as buttons named ${offers.join(', ')}`);
  check(/Shows what's in Now, with buttons to add or talk\./.test(await gallery.ariaSnapshot()), 'with the widget\'s description');
  const addNowMedium = gallery.getByRole('button', { name: 'Add Now, medium' });
  const previewImage = addNowMedium.locator('img');
  check(await until('the preview', () => previewImage.evaluate((i) => i.complete && i.naturalWidth > 0)), 'the preview of Now, medium loads');
  const previewBytes = Buffer.from(await previewImage.evaluate(async (i) => {
    const bytes = new Uint8Array(await (await fetch(i.src)).arrayBuffer());
    return Array.from(bytes);
  }));
  const rendered = (args) => {
    const out = join(work, `render-${args.join('-')}.png`);
    const done = run('nesk-widget-host', [...hostLimits, 'render', 'com.brolt.nesk.widget.now', '--family', 'medium', '--scheme', 'light',
                                          '--mode', 'full-color', '--scale', '2', '-o', out, ...args]);
    return done.status === 0 ? readFileSync(out) : Buffer.alloc(0);
  };
  const sample = rendered(['--request', 'snapshot', '--preview']);
  check(sample.length > 0 && previewBytes.equals(sample), 'it is the sample, as `render --request snapshot --preview` draws it with the store empty');
  check(!previewBytes.equals(rendered(['--request', 'snapshot'])), 'and not the empty Now list a snapshot without the preview flag shows');

  await addNowMedium.click();
  const editStatus = page.locator('#edit-status');
  check(await until('the add', async () => placed().length === 6), 'Add Now, medium places a widget the host lists');
  const added = placed().find((w) => !startWidgets.some((s) => s.id === w.id));
  check(added && added.kind === 'com.brolt.nesk.widget.now' && added.family === 'medium', `of kind Now, medium (${JSON.stringify(added)})`);
  check(await until('the announcement', async () => await editStatus.textContent() === 'Added Now, medium') &&
        await editStatus.getAttribute('role') === 'status', 'the status line announces it');
  const addedFigure = page.locator(`figure.widget[data-id="${added.id}"]`);
  check(await until('the new widget to take the focus', () => addedFigure.evaluate((f) => document.activeElement === f)),
        'the new widget shows and takes the focus');
  check(await page.getByRole('group', { name: 'Now, medium' }).count() === 2, 'it reads as a group named Now, medium');

  // Two steps right, one fine step down: 8 points each, 1 with Shift.
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('Shift+ArrowDown');
  const movedTo = { anchor: added.anchor, x: added.x + 16, y: added.y + 1 };
  const placeOfAdded = () => { const w = placed().find((p) => p.id === added.id); return w && { anchor: w.anchor, x: w.x, y: w.y }; };
  check(await until('the moves', async () => JSON.stringify(placeOfAdded()) === JSON.stringify(movedTo)),
        `the arrow keys move it 16 points right and 1 down (${JSON.stringify(placeOfAdded())}, expected ${JSON.stringify(movedTo)})`);
  check(await until('the announcement', async () => /^Moved Now to /.test(await editStatus.textContent())), 'the status line says where it went');
  const shownOnPage = await httpRequest(port, 'GET', '/api/desktop?scheme=light&mode=full-color&scale=1', withToken);
  const onPage = JSON.parse(shownOnPage.text).widgets.find((w) => w.id === added.id);
  check(onPage && onPage.x === movedTo.x && onPage.y === movedTo.y, 'the page is given the same place');

  // A drag moves it by as many points as the pointer went.
  await addedFigure.scrollIntoViewIfNeeded();
  const box = await addedFigure.boundingBox();
  await page.mouse.move(box.x + 40, box.y + 60);
  await page.mouse.down();
  await page.mouse.move(box.x + 52, box.y + 62, { steps: 4 });
  await page.mouse.move(box.x + 64, box.y + 68, { steps: 4 });
  await page.mouse.up();
  const draggedTo = { anchor: movedTo.anchor, x: movedTo.x + 24, y: movedTo.y + 8 };
  check(await until('the drag', async () => JSON.stringify(placeOfAdded()) === JSON.stringify(draggedTo)),
        `dragging it 24 points right and 8 down moves it so (${JSON.stringify(placeOfAdded())})`);
  if (editScreenshot) await page.screenshot({ path: editScreenshot, fullPage: true, scale: 'css' });

  const removeButton = addedFigure.getByRole('button', { name: 'Remove Now' });
  check(await removeButton.count() === 1, 'the widget has a button named Remove Now');
  check(await addedFigure.getByRole('button', { name: 'Resize Now to small' }).count() === 1, 'and one to show it at its other size');
  await removeButton.click();
  check(await until('the removal', async () => placed().length === 5 && !placed().some((w) => w.id === added.id)), 'Remove Now takes it off the desktop');
  check(await until('the page', async () => (await addedFigure.count()) === 0 && await editStatus.textContent() === 'Removed Now'),
        'and off the page, and says so');

  const undo = page.getByRole('button', { name: 'Undo' });
  await undo.click();
  check(await until('the undo', async () => JSON.stringify(placeOfAdded()) === JSON.stringify(draggedTo)), 'Undo brings it back where it was moved to');
  check(await until('the page', async () => (await addedFigure.count()) === 1), 'on the page too');
  // Back through the moves and the add; then there is nothing left to take back, and the page says why.
  for (let i = 0; i < 10 && !/nothing to undo/.test(await editStatus.textContent()); i += 1) {
    await undo.click();
    await sleep(300);
  }
  check(/^Not done: nothing to undo/.test(await editStatus.textContent()), `a refused undo shows the host's reason (${await editStatus.textContent()})`);
  check(JSON.stringify(placed()) === JSON.stringify(startWidgets), 'and the desktop is as it was before the edits');
  await editToggle.click();
  check(await editToggle.getAttribute('aria-pressed') === 'false' && await page.getByRole('region', { name: 'Widgets you can add' }).count() === 0 &&
        await page.getByRole('button', { name: /^Remove / }).count() === 0, 'leaving edit mode hides the gallery and the widgets\' tools');

  // SIGTERM ends the host cleanly, taking the extension with it.
  const lastPid = host.extensionPid();
  host.host.kill('SIGTERM');
  await until('the host to end', () => host.exited !== null);
  check(host.exited && host.exited.code === 0, `SIGTERM ends the host cleanly (${JSON.stringify(host.exited)})`);
  let extensionGone = false;
  try { process.kill(lastPid, 0); } catch { extensionGone = true; }
  check(extensionGone, 'and the extension with it');
} catch (error) {
  if (error !== null) {
    console.log(`FAILED: ${error && error.stack ? error.stack : error}`);
    failures += 1;
  }
} finally {
  if (context) await context.close().catch(() => {});
  if (host && host.exited === null) host.host.kill('SIGKILL');
  rmSync(work, { recursive: true, force: true });
}

if (process.exitCode !== cannotStart) {
  console.log(failures === 0 ? 'all live desktop checks passed' : `${failures} live desktop check(s) failed`);
  process.exitCode = failures === 0 ? 0 : 1;
}
