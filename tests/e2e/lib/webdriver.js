'use strict';
// A WebDriver client small enough to read: plain HTTP through fetch, the
// few commands the end-to-end tests use.

class WebDriverError extends Error {
  constructor(command, value) {
    super(command + ': ' + (value && (value.error + (value.message ? ' (' + value.message + ')' : ''))));
    this.value = value;
  }
}

async function request(base, method, path, body) {
  const res = await fetch(base + path, {
    method,
    headers: body === undefined ? {} : { 'content-type': 'application/json; charset=utf-8' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await res.text();
  let parsed;
  try {
    parsed = JSON.parse(text);
  } catch (_) {
    throw new Error(method + ' ' + path + ': not JSON: ' + text.slice(0, 200));
  }
  if (!res.ok || (parsed.value && parsed.value.error)) throw new WebDriverError(method + ' ' + path, parsed.value);
  return parsed.value;
}

class Session {
  constructor(base, id, capabilities) {
    this.base = base;
    this.id = id;
    this.capabilities = capabilities;
  }

  command(method, path, body) {
    return request(this.base, method, '/session/' + this.id + path, body);
  }

  url() {
    return this.command('GET', '/url');
  }

  navigate(url) {
    return this.command('POST', '/url', { url });
  }

  title() {
    return this.command('GET', '/title');
  }

  // `script` is a function body, as WebDriver takes it.
  executeSync(script, args = []) {
    return this.command('POST', '/execute/sync', { script, args });
  }

  executeAsync(script, args = []) {
    return this.command('POST', '/execute/async', { script, args });
  }

  async screenshot() {
    return Buffer.from(await this.command('GET', '/screenshot'), 'base64');
  }

  async findElement(css) {
    const ref = await this.command('POST', '/element', { using: 'css selector', value: css });
    return Object.values(ref)[0];
  }

  elementText(element) {
    return this.command('GET', '/element/' + element + '/text');
  }

  // The top-level browsing contexts: one for each window of the program.
  windowHandles() {
    return this.command('GET', '/window/handles');
  }

  windowHandle() {
    return this.command('GET', '/window');
  }

  switchToWindow(handle) {
    return this.command('POST', '/window', { handle });
  }

  windowRect() {
    return this.command('GET', '/window/rect');
  }

  delete() {
    return request(this.base, 'DELETE', '/session/' + this.id);
  }
}

async function newSession(base, capabilities) {
  const value = await request(base, 'POST', '/session', { capabilities: { alwaysMatch: capabilities } });
  return new Session(base, value.sessionId, value.capabilities);
}

async function status(base) {
  return request(base, 'GET', '/status');
}

module.exports = { newSession, status, Session, WebDriverError };
