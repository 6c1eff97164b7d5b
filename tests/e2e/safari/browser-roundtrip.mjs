// Chromium with the browser extension loaded sends native messages to NeskSafari, and every reply must be [].
// The host is found through a manifest the installer writes into a fresh profile or, with --system-manifest,
// through the one already in the browser's system-wide folder (as a package installs it), which must name
// --host. Exits 77 (skipped) only when the browser cannot start, and never in CI.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, existsSync, readFileSync, realpathSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

// In CI (CI=true) nothing skips: a browser that cannot start fails the run.
const cannotStart = process.env.CI === 'true' ? 1 : 77;
const here = dirname(fileURLToPath(import.meta.url));

function option(name, { optional = false } = {}) {
  const at = process.argv.indexOf(`--${name}`);
  if (at < 0 && optional) return undefined;
  if (at < 0 || at + 1 >= process.argv.length) throw new Error(`missing --${name}`);
  return resolve(process.argv[at + 1]);
}

const host = option('host');
const installer = option('installer');
const extension = option('extension');
const chromiumPath = option('chromium');
const systemManifest = option('system-manifest', { optional: true });

// playwright-core comes from the project's node_modules, wherever the test runs from.
const require = createRequire(join(here, '..', '..', '..', 'package.json'));
const { chromium } = require('playwright-core');

const hostName = 'com.brolt.nesk.safari';
const messages = [
  ['an empty object', {}],
  ['an object holding every kind of value', { list: [1, 'two', null, 3.5], flag: false, none: null }],
  ['nested values', { action: 'add', items: [1, 2, { deep: [true, false] }], text: 'zażółć 🦊' }],
  ['a 512 KiB message', { text: 'x'.repeat(512 * 1024) }],
];

let failures = 0;
function check(ok, what) {
  console.log(`${ok ? 'ok' : 'FAILED'}: ${what}`);
  if (!ok) failures += 1;
}

const profile = mkdtempSync(join(tmpdir(), 'nesk-safari-profile-'));
let context;
try {
  const manifest = systemManifest ??
    execFileSync('bash', [installer, '--dir', join(profile, 'NativeMessagingHosts'),
                          '--host', host, '--extension', extension], { encoding: 'utf8' }).trim();
  const id = execFileSync('bash', [installer, '--print-id', '--extension', extension], { encoding: 'utf8' }).trim();
  const written = JSON.parse(readFileSync(manifest, 'utf8'));
  check(written.name === hostName && written.type === 'stdio' && written.path === realpathSync(host) &&
        JSON.stringify(written.allowed_origins) === JSON.stringify([`chrome-extension://${id}/`]),
        `host manifest at ${manifest} names the program and only the extension's origin`);

  try {
    if (!existsSync(chromiumPath)) throw new Error(`no browser at ${chromiumPath}`);
    context = await chromium.launchPersistentContext(profile, {
      executablePath: chromiumPath,
      headless: false,
      ignoreDefaultArgs: ['--disable-extensions'],
      timeout: 60000,
      args: [
        '--headless=new', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
        '--disable-component-update', '--disable-sync', '--no-first-run',
        `--disable-extensions-except=${extension}`, `--load-extension=${extension}`,
      ],
    });
  } catch (error) {
    console.log(`${process.env.CI === 'true' ? 'FAILED' : 'SKIPPED'}: the browser cannot start: ${error.message.split('\n')[0]}`);
    process.exitCode = cannotStart;
    throw null;
  }

  // The extension page opens only if the extension loaded under the id its fixed key gives.
  const page = await context.newPage();
  await page.goto(`chrome-extension://${id}/popup.html`);
  check(true, `extension page loaded as chrome-extension://${id}/`);

  for (const [what, message] of messages) {
    const reply = await page.evaluate((m) => window.sendToHost(m), message);
    check(reply === '[]', `${what} is answered with [] (got ${String(reply).slice(0, 80)})`);
  }

  // A person's way: type a message, press Send, read the reply on the page.
  await page.fill('#message', '{"hello": "world"}');
  await page.click('#send');
  await page.waitForFunction(() => !['', '…'].includes(document.getElementById('reply').textContent),
                             null, { timeout: 30000 });
  const shown = await page.textContent('#reply');
  check(shown === '[]', `the page shows the reply [] after Send (shows ${shown})`);

} catch (error) {
  if (error !== null) {
    console.log(`FAILED: ${error && error.stack ? error.stack : error}`);
    failures += 1;
  }
} finally {
  if (context) await context.close().catch(() => {});
  rmSync(profile, { recursive: true, force: true });
}

if (process.exitCode !== cannotStart) {
  console.log(failures === 0 ? 'all browser checks passed' : `${failures} browser check(s) failed`);
  process.exitCode = failures === 0 ? 0 : 1;
}
