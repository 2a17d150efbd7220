// A small static server for the browser build's page: `node web/serve.mjs DIR [--host H]
// [--port P]` serves DIR (build/web/page) and prints its address. Files go out with their
// types (WebAssembly must be application/wasm to be compiled as it downloads), compressed when
// the browser takes gzip, never cached stale, and with the cross-origin isolation headers a
// threaded build would need. Only files inside DIR are served; nothing is written.
import {createReadStream, promises as fs} from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import {pathToFileURL} from 'node:url';
import zlib from 'node:zlib';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
  '.json': 'application/json',
};

// Starts serving `root`; resolves to the server and its address once it listens.
export async function serve(root, {host = '127.0.0.1', port = 0} = {}) {
  const base = await fs.realpath(root);
  const server = http.createServer(async (request, response) => {
    const fail = (code, text) => {
      response.writeHead(code, {'Content-Type': 'text/plain; charset=utf-8'});
      response.end(text + '\n');
    };
    if (request.method !== 'GET' && request.method !== 'HEAD') return fail(405, 'GET only');
    let name;
    try {
      name = decodeURIComponent(new URL(request.url, 'http://page').pathname);
    } catch {
      return fail(400, 'bad address');
    }
    if (name.endsWith('/')) name += 'index.html';
    let file;
    try {
      file = await fs.realpath(path.join(base, path.normalize(name)));
    } catch {
      return fail(404, 'not found');
    }
    // Never a file outside the page's folder, whatever the address or a link says.
    if (file !== base && !file.startsWith(base + path.sep)) return fail(404, 'not found');
    const stat = await fs.stat(file).catch(() => null);
    if (!stat || !stat.isFile()) return fail(404, 'not found');
    const headers = {
      'Content-Type': types[path.extname(file)] || 'application/octet-stream',
      'Cache-Control': 'no-cache',
      'Cross-Origin-Opener-Policy': 'same-origin',
      'Cross-Origin-Embedder-Policy': 'require-corp',
      'Vary': 'Accept-Encoding',
    };
    const gzip = /\bgzip\b/.test(request.headers['accept-encoding'] || '');
    if (gzip) headers['Content-Encoding'] = 'gzip';
    else headers['Content-Length'] = stat.size;
    response.writeHead(200, headers);
    if (request.method === 'HEAD') return response.end();
    const stream = createReadStream(file);
    stream.on('error', () => response.destroy());
    (gzip ? stream.pipe(zlib.createGzip({level: 6})) : stream).pipe(response);
  });
  await new Promise((done, failed) => {
    server.once('error', failed);
    server.listen(port, host, done);
  });
  const where = server.address();
  const shown = where.family === 'IPv6' ? `[${where.address}]` : where.address;
  return {server, url: `http://${shown}:${where.port}/`};
}

// As a command: serve until stopped.
if (import.meta.url === pathToFileURL(process.argv[1] || '').href) {
  const args = process.argv.slice(2);
  let root = null;
  let host = '127.0.0.1';
  let port = 8080;
  for (let i = 0; i < args.length; ++i) {
    if (args[i] === '--host') host = args[++i];
    else if (args[i] === '--port') port = Number(args[++i]);
    else root = args[i];
  }
  if (!root || !Number.isInteger(port) || port < 0 || port > 65535) {
    console.error('usage: node web/serve.mjs DIR [--host HOST] [--port PORT]');
    process.exit(2);
  }
  serve(root, {host, port}).then(({url}) => {
    console.log(`pawtown: the page is at ${url}`);
  }, (error) => {
    console.error(`pawtown: cannot serve the page: ${error.message}`);
    process.exit(1);
  });
}
