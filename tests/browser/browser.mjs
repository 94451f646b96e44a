// The browser tests' shared part: Debian's Chromium, headless, driven by
// playwright-core (which never downloads a browser of its own), on a closed
// machine: every request that is neither file:// nor the test's own server on
// 127.0.0.1 is refused and recorded. Console errors and page errors are
// collected for the test to check.
//
// A test starts with `await requireBrowser()`: without Chromium or without
// this folder's node_modules it exits with kSkip (ctest reports the test as
// skipped, saying how to install them), unless TOVREL_REQUIRE_BROWSER=1, when
// that is a failure. Only node's own modules are imported before that check.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync, mkdirSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { dirname, extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

export const kSkip = 77;  // SKIP_RETURN_CODE of the ctest registration
export const here = dirname(fileURLToPath(import.meta.url));
export const nodeModules = join(here, 'node_modules');
export const chromiumPath = process.env.TOVREL_CHROMIUM || '/usr/bin/chromium';

const kChromiumArgs = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

// Exits with kSkip (or 1 when TOVREL_REQUIRE_BROWSER=1) when Chromium or the
// npm packages are missing.
export function requireBrowser() {
  const missing = [];
  if (!existsSync(chromiumPath)) missing.push(`Chromium (${chromiumPath}): apt-get install chromium`);
  if (!existsSync(join(nodeModules, 'playwright-core')))
    missing.push(`the npm packages of ${here}: cd ${here} && npm ci`);
  if (missing.length === 0) return;
  const required = process.env.TOVREL_REQUIRE_BROWSER === '1';
  console.log(`${required ? 'FAILED' : 'SKIPPED'}: the browser test needs ${missing.join('; and ')}` +
              ' (./scripts/setup.sh installs both)');
  process.exit(required ? 1 : kSkip);
}

// Fails the test with a message (the exit status ctest reads).
export function fail(message) {
  console.error(`FAILED: ${message}`);
  process.exitCode = 1;
  throw new Error(message);
}

export function check(condition, message) {
  if (!condition) fail(message);
}

// A fresh, empty folder for a test's files: below TOVREL_BROWSER_WORK (the
// build folder's, given by ctest) or the system's temporary folder.
export function scratch(name) {
  const base = process.env.TOVREL_BROWSER_WORK || join(tmpdir(), 'tovrel-browser');
  const dir = join(base, name);
  rmSync(dir, { recursive: true, force: true });
  mkdirSync(dir, { recursive: true });
  return dir;
}

// A built program's path, given by ctest in the environment (TOVREL_CLI,
// TOVREL_MKDEMO, ...).
export function tool(variable) {
  const path = process.env[variable];
  check(path && existsSync(path), `${variable} does not name a built program (${path}); run the test through ctest`);
  return path;
}

// Runs a program; fails the test when it does not end with status 0.
export function run(program, args, cwd) {
  const result = spawnSync(program, args, { cwd, encoding: 'utf8' });
  check(result.status === 0,
        `${program} ${args.join(' ')} in ${cwd} ended with ${result.status}: ${result.stdout}${result.stderr}`);
  return result.stdout;
}

// The demo installation written by tools/mkdemo into dir/demo, and the given
// entries run on it by tovrel-cli with the options (e.g. ['--format', 'png',
// '--sheets']) into dir/demo/output: that output root.
export const kDemoEntries = ['Mapobjects', 'WholeH3spritelod', 'WholeH3bitmaplod', 'sprites.sll', 'images.bll'];
export function exportDemo(dir, options, entries = kDemoEntries) {
  run(tool('TOVREL_MKDEMO'), ['demo'], dir);
  const demo = join(dir, 'demo');
  for (const entry of entries) run(tool('TOVREL_CLI'), ['--quiet', '--root', 'output', ...options, entry], demo);
  return join(demo, 'output');
}

const kTypes = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.json': 'application/json', '.png': 'image/png', '.bmp': 'image/bmp', '.css': 'text/css',
  '.svg': 'image/svg+xml', '.map': 'application/json',
};

// A tiny static server on 127.0.0.1 (a free port): mounts maps URL prefixes
// ('/', '/lib/') to folders; a path that leaves its folder is refused.
// Returns { origin, url(path), close() }.
export async function serve(mounts) {
  const table = Object.entries(typeof mounts === 'string' ? { '/': mounts } : mounts)
    .map(([prefix, folder]) => [prefix, resolve(folder)])
    .sort((a, b) => b[0].length - a[0].length);
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    for (const [prefix, folder] of table) {
      if (!path.startsWith(prefix)) continue;
      const file = normalize(join(folder, path.slice(prefix.length)));
      if (file !== folder && !file.startsWith(folder + sep)) break;
      try {
        if (!statSync(file).isFile()) break;
        response.writeHead(200, { 'Content-Type': kTypes[extname(file).toLowerCase()] || 'application/octet-stream' });
        response.end(readFileSync(file));
        return;
      } catch {
        break;
      }
    }
    response.writeHead(404);
    response.end();
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  const origin = `http://127.0.0.1:${server.address().port}`;
  return {
    origin,
    url: (path) => origin + (path.startsWith('/') ? path : `/${path}`),
    // The browser keeps its connections open: they are ended, not waited for.
    close: () => new Promise((done) => {
      server.close(done);
      server.closeAllConnections();
    }),
  };
}

// A file's file:// URL.
export const fileUrl = (path) => pathToFileURL(resolve(path)).href;

// Chromium with a fresh profile. Use as
//   const browser = await launch();
//   try { const page = await browser.open(url); ... } finally { await browser.close(); }
// browser.open(url, { viewport }) gives a page with:
//   page.errors      console errors and page errors, as text
//   page.warnings    console warnings, as text
//   page.blocked     the URLs refused for leaving the machine
//   page.failed      the requests that failed (blocked ones among them)
//   page.page        the playwright Page (evaluate, screenshot, waitForFunction, ...)
//   page.evaluate(fn, arg), page.screenshot(options) as playwright's
export async function launch(options = {}) {
  const { chromium } = await import('playwright-core');
  const profile = mkdtempSync(join(tmpdir(), 'tovrel-chromium-'));
  let context;
  try {
    context = await chromium.launchPersistentContext(profile, {
      executablePath: chromiumPath,
      headless: true,
      args: kChromiumArgs,
      viewport: options.viewport || { width: 1024, height: 768 },
      ...options.context,
    });
  } catch (error) {
    rmSync(profile, { recursive: true, force: true });
    throw error;
  }
  const allowedOrigins = new Set(options.origins || []);
  const blocked = [];
  // The machine is closed: only files and the test's own server are reached.
  await context.route('**/*', (route) => {
    const url = new URL(route.request().url());
    const local = url.protocol === 'file:' || url.protocol === 'data:' || url.protocol === 'blob:' ||
                  (url.hostname === '127.0.0.1' && (allowedOrigins.size === 0 || allowedOrigins.has(url.origin)));
    if (local) return route.continue();
    blocked.push(url.href);
    return route.abort('blockedbyclient');
  });
  const pages = [];
  return {
    context,
    blocked,
    async open(url, openOptions = {}) {
      const page = await context.newPage();
      if (openOptions.viewport) await page.setViewportSize(openOptions.viewport);
      const errors = [];
      const warnings = [];
      const failed = [];
      page.on('console', (message) => {
        if (message.type() === 'error') errors.push(`console: ${message.text()}`);
        if (message.type() === 'warning') warnings.push(message.text());
      });
      page.on('pageerror', (error) => errors.push(`page error: ${error.message}`));
      page.on('requestfailed', (request) => failed.push(`${request.url()}: ${request.failure()?.errorText}`));
      await page.goto(url, { waitUntil: openOptions.waitUntil || 'load' });
      const handle = {
        page,
        errors,
        warnings,
        failed,
        blocked,
        evaluate: (fn, arg) => page.evaluate(fn, arg),
        screenshot: (shotOptions) => page.screenshot(shotOptions),
      };
      pages.push(handle);
      return handle;
    },
    async close() {
      try {
        await context.close();
      } finally {
        rmSync(profile, { recursive: true, force: true });
      }
    },
  };
}

// Runs a test's body with a browser, closes it whatever happens and sets the
// exit status: 0 when the body returned and nothing failed.
export async function browserTest(name, body, options = {}) {
  requireBrowser();
  const browser = await launch(options);
  try {
    await body(browser);
  } catch (error) {
    process.exitCode = 1;
    console.error(`${name}: ${error?.stack || error}`);
  } finally {
    await browser.close();
  }
  if (process.exitCode) console.log(`${name}: FAILED`);
  else console.log(`${name}: passed`);
}
