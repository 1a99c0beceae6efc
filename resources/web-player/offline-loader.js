// Lets a published page play when it is opened from a folder or a disc
// (file://), where browsers refuse fetch() of local files. The page loads this
// script only then, before the web player. The files the player fetches from
// the page's folder (its WebAssembly, the movie) lie in this script's folder
// as data in script files, which browsers do load from file://: the file
// "<path>" beside the page is answered from "<this folder>/<path>/1.js",
// "2.js", ..., each a call parvaneOfflinePart(info, base64 text) where info
// gives the part's number, the number of parts, the file's size and type and
// its encoding ("plain", or "deflate" for zlib data). A file not found there
// is left to the browser.
(() => {
  'use strict';
  const script = document.currentScript;
  if (!script || window.parvaneOfflinePart) return;
  const dataFolder = new URL('./', script.src);
  const pageFolder = new URL('../', dataFolder);
  const browserFetch = window.fetch.bind(window);

  // What each part script delivered, found by the script that is running.
  const received = new Map();
  window.parvaneOfflinePart = (info, text) => {
    if (received.has(document.currentScript)) received.set(document.currentScript, { info, text });
  };

  const loadPart = (url) =>
    new Promise((resolve, reject) => {
      const element = document.createElement('script');
      received.set(element, null);
      const settle = () => {
        const part = received.get(element);
        received.delete(element);
        element.remove();
        return part;
      };
      element.onload = () => {
        const part = settle();
        if (part) resolve(part);
        else reject(new Error(`${url} holds no part`));
      };
      element.onerror = () => {
        settle();
        reject(new Error(`${url} is missing`));
      };
      element.src = url;
      document.head.appendChild(element);
    });

  const decodeBase64 = (text) => {
    if (Uint8Array.fromBase64) return Uint8Array.fromBase64(text);
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
  };

  // Reads the parts in order, keeping only their bytes, and answers with them
  // as a server would.
  async function answer(path, url) {
    const folder = new URL(`${path}/`, dataFolder);
    const first = await loadPart(new URL('1.js', folder).href);
    const { parts, size, type, encoding } = first.info;
    const chunks = [decodeBase64(first.text)];
    for (let part = 2; part <= parts; part++) {
      const next = await loadPart(new URL(`${part}.js`, folder).href);
      if (next.info.part !== part) throw new Error(`${path}: part ${part} is out of place`);
      chunks.push(decodeBase64(next.text));
    }
    let body = new Blob(chunks);
    if (encoding === 'deflate') body = body.stream().pipeThrough(new DecompressionStream('deflate'));
    else if (body.size !== size) throw new Error(`${path}: ${body.size} bytes instead of ${size}`);
    const response = new Response(body, {
      status: 200,
      headers: { 'Content-Type': type, 'Content-Length': String(size) },
    });
    // The player takes a movie's own address from its response.
    Object.defineProperty(response, 'url', { value: url });
    return response;
  }

  // The path of a file in the page's folder or below it, as its address
  // writes it; null for anything else.
  const pathInPageFolder = (url) =>
    url.protocol === pageFolder.protocol &&
    url.host === pageFolder.host &&
    url.pathname.startsWith(pageFolder.pathname) &&
    url.pathname.length > pageFolder.pathname.length &&
    !url.search
      ? url.pathname.slice(pageFolder.pathname.length)
      : null;

  window.fetch = function fetch(resource, options) {
    let url;
    try {
      url = new URL(resource instanceof Request ? resource.url : String(resource), document.baseURI);
    } catch {
      return browserFetch(resource, options);
    }
    const method = options?.method ?? (resource instanceof Request ? resource.method : 'GET');
    const path = pathInPageFolder(url);
    if (path === null || method.toUpperCase() !== 'GET') return browserFetch(resource, options);
    return answer(path, url.href).catch((error) => {
      console.info(`offline data: ${error.message}; asking the browser`);
      return browserFetch(resource, options);
    });
  };
})();
