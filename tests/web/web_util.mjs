// What the browser tests and benchmarks share: Debian's Chromium on PATH, and a small static
// server that answers only for regular files inside the folder it is given.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { chromium } from 'playwright-core';

export function chromiumPath() {
  for (const name of ['chromium', 'chromium-browser']) {
    const r = spawnSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' });
    if (r.status === 0 && r.stdout.trim()) return r.stdout.trim();
  }
  throw new Error('no chromium on PATH (scripts/install-deps.sh installs Debian\'s)');
}

/// Debian's Chromium, headless, drawing WebGL in software (SwiftShader through ANGLE: no GPU on
/// the test machines), with `extraArgs` added.
export function launchChromium(extraArgs = []) {
  return chromium.launch({
    executablePath: chromiumPath(),
    headless: true,
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
           '--ignore-gpu-blocklist', ...extraArgs],
  });
}

const contentTypes = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                       '.data': 'application/octet-stream', '.css': 'text/css',
                       '.png': 'image/png', '.jpg': 'image/jpeg', '.json': 'application/json',
                       '.webmanifest': 'application/manifest+json' };

export const contentType = (file) => contentTypes[path.extname(file)] || 'application/octet-stream';

/// `rel` inside `base`, when it names a regular file there (no way out with '..'); else null.
export function fileIn(base, rel) {
  const file = path.join(base, rel);
  if (!file.startsWith(base + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile())
    return null;
  return file;
}

/// Answers with the file (404 when it is null).
export function sendFile(res, file) {
  if (!file) {
    res.writeHead(404);
    res.end();
    return;
  }
  res.writeHead(200, { 'Content-Type': contentType(file) });
  fs.createReadStream(file).pipe(res);
}

/// A server on a free port of 127.0.0.1, calling `handler(name, req, res)` with the request's
/// decoded path.
export function listen(handler) {
  const server = http.createServer((req, res) => {
    handler(decodeURIComponent(new URL(req.url, 'http://x').pathname), req, res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}
