/* Account: the page's one way to the family's account site.
 *
 * Signing in is the authorization code flow with a fresh proof key on every
 * attempt: the user approves in the system browser, where they are already
 * signed in to the site, and nothing is typed here. This module makes the
 * proof key and the state, builds the authorization address and judges what
 * the browser brings back; the host opens the loopback port the browser
 * returns to, trades the code for a token and keeps the token where no page
 * can read it. Every later call is a host command that carries the token
 * itself, so a slide's script can never reach it.
 *
 * Being offline is not being signed out: the last answer of the site is kept
 * and goes on naming the user for GRACE_DAYS.
 */
(function (root, factory) {
  'use strict';
  const Account = factory(root);
  if (typeof module === 'object' && module && module.exports) {
    module.exports = Account;
  } else {
    root.Account = Account;
  }
})(typeof window !== 'undefined' ? window : globalThis, function (root) {
  'use strict';

  const DEFAULT_SITE = 'https://ovraoffice.example';
  const GRACE_DAYS = 30;
  const DAY_MS = 24 * 60 * 60 * 1000;

  const REVOKED =
    'Your saved sign-in was not accepted, so you have been signed out. Signing in again will fix it.';
  const NO_STREAMING = 'Streaming is not available from this account system yet.';
  const STREAMING_UNREACHABLE = 'Streaming could not be reached.';

  // Taken once: the export hides window.DeckIO while slides render.
  // Through DeckIO only, which marks what changes the deck.
  const bridge = root.DeckIO && typeof root.DeckIO.invoke === 'function' ? root.DeckIO : null;

  let lastSignOutReason = null;
  let streamingNote = null;

  function call(cmd, args) {
    if (bridge) return bridge.invoke(cmd, args);
    return Promise.reject('this needs the desktop app');
  }

  function messageOf(err) {
    if (typeof err === 'string') return err;
    if (err && typeof err.message === 'string') return err.message;
    return String(err);
  }

  function now() {
    return root.Date ? root.Date.now() : Date.now();
  }

  // ---- proof key -----------------------------------------------------------

  const B64 = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_';

  /** Base64url without padding. */
  function b64url(bytes) {
    let out = '';
    let i = 0;
    for (; i + 2 < bytes.length; i += 3) {
      const n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
      out += B64[n >> 18] + B64[(n >> 12) & 63] + B64[(n >> 6) & 63] + B64[n & 63];
    }
    if (i < bytes.length) {
      const n = (bytes[i] << 16) | ((i + 1 < bytes.length ? bytes[i + 1] : 0) << 8);
      out += B64[n >> 18] + B64[(n >> 12) & 63];
      if (i + 1 < bytes.length) out += B64[(n >> 6) & 63];
    }
    return out;
  }

  function randomText(count) {
    const bytes = new Uint8Array(count);
    root.crypto.getRandomValues(bytes);
    return b64url(bytes);
  }

  async function challengeOf(verifier) {
    const digest = await root.crypto.subtle.digest('SHA-256', new TextEncoder().encode(verifier));
    return b64url(new Uint8Array(digest));
  }

  function deviceName() {
    const nav = root.navigator || {};
    const data = nav.userAgentData;
    const platform = (data && data.platform) || nav.platform || 'this computer';
    return 'Deck on ' + platform;
  }

  // application/x-www-form-urlencoded, spaces as "+".
  function formEncode(value) {
    return encodeURIComponent(String(value))
      .replace(/%20/g, '+')
      .replace(/[!'()*~]/g, (c) => '%' + c.charCodeAt(0).toString(16).toUpperCase());
  }

  function authorizeAddress(site, fields) {
    return site + '/account/authorize/?' + fields.map(([k, v]) => formEncode(k) + '=' + formEncode(v)).join('&');
  }

  // ---- members ---------------------------------------------------------------

  async function site() {
    try {
      const value = await call('get_setting', { key: 'accountSite' });
      if (typeof value === 'string' && value.trim() !== '') return value.trim().replace(/\/+$/, '');
    } catch (_) {
      // The family's site stands.
    }
    return DEFAULT_SITE;
  }

  async function signedIn() {
    try {
      return (await call('account_signed_in', {})) === true;
    } catch (_) {
      return false;
    }
  }

  function shownName(payload) {
    if (!payload) return '';
    const name = (payload.name === undefined || payload.name === null ? '' : String(payload.name)).trim();
    if (name !== '') return name;
    const username = (payload.username === undefined || payload.username === null ? '' : String(payload.username)).trim();
    const at = username.indexOf('@');
    return at >= 0 ? username.slice(0, at) : username;
  }

  // What a sign-in ended by Cancel, or by a second press, rejects with:
  // the host's words for a stopped wait.
  const CANCELLED = 'Sign-in was cancelled. Nothing was changed.';

  // The attempt under way, if any. A second one ends it: its own listener
  // replaces the first's on the host, which ends the first's wait. It opens
  // that listener only once the first attempt's has been opened (or never
  // will be), and an ended attempt tidies nothing up after that, so nothing
  // of the first can close the second's.
  let attempt = null;

  async function cancelSignIn() {
    if (attempt) attempt.cancelled = true;
    try {
      await call('cancel_sign_in', {});
    } catch (_) {
      // Nothing was pending.
    }
  }

  function signIn(onStep) {
    const before = attempt;
    if (before) before.cancelled = true;
    let opened = () => {};
    const mine = { cancelled: false, opened: new Promise((go) => { opened = go; }) };
    attempt = mine;
    const settled = (async () => {
      if (before) await before.opened;
      return runSignIn(onStep, mine, opened);
    })();
    settled.catch(() => {}).then(() => {
      if (attempt === mine) attempt = null;
    });
    return settled;
  }

  async function runSignIn(onStep, mine, opened) {
    const step = typeof onStep === 'function' ? onStep : () => {};
    const stopped = () => {
      if (mine.cancelled) throw new Error(CANCELLED);
    };
    let verifier;
    let state;
    let address;
    try {
      stopped();
      const base = await site();
      verifier = randomText(48);
      const challenge = await challengeOf(verifier);
      state = randomText(16);
      stopped();
      const port = await call('begin_sign_in', { state });
      // Cancelled while the port was being opened: it goes too.
      if (mine.cancelled) await call('cancel_sign_in', {}).catch(() => {});
      stopped();
      address = authorizeAddress(base, [
        ['redirect_uri', 'http://127.0.0.1:' + port + '/callback'],
        ['code_challenge', challenge],
        ['code_challenge_method', 'S256'],
        ['state', state],
        ['device_name', deviceName()],
        ['app', 'deck'],
      ]);
    } finally {
      opened();
    }
    step('Waiting for your browser...');

    // Past here an attempt that was ended leaves the host alone: whoever
    // ended it has closed its listener already.
    const giveUp = () => (mine.cancelled ? Promise.resolve() : call('cancel_sign_in', {}).catch(() => {}));

    // The wait runs while the browser starts, which the host watches for a
    // moment to see that it did not fail: a browser quick to come back
    // finds it there. The host answers only the return that carries this
    // state, since anything else on this machine can reach the port too.
    const waiting = call('await_sign_in', { state });
    waiting.catch(() => {});
    try {
      await call('open_in_browser', { url: address });
    } catch (err) {
      await giveUp();
      stopped();
      throw err;
    }

    let back;
    try {
      stopped();
      back = await waiting;
    } catch (err) {
      await giveUp();
      stopped();
      throw new Error(messageOf(err));
    }
    stopped();
    const got = back || {};
    if (got.error !== null && got.error !== undefined) {
      throw new Error(got.error === 'access_denied' ? 'You declined the sign-in.' : 'The site refused the sign-in: ' + got.error);
    }
    if (got.state !== state) throw new Error('That sign-in did not match the one this app started.');
    if (typeof got.code !== 'string' || got.code === '') throw new Error('The browser came back without a code.');

    step('Finishing...');
    try {
      await call('account_exchange', { code: got.code, verifier });
    } catch (err) {
      throw new Error(
        typeof err === 'string' ? err : err && err.message ? err.message : 'The site would not complete the sign-in. Try again.',
      );
    }
    const name = (await whoAmI()) || '';
    await call('set_setting', { key: 'accountName', value: name });
    return name;
  }

  async function signOut() {
    try {
      await call('account_sign_out', {});
    } catch (_) {
      // The host forgets the account whatever the network did.
    }
  }

  async function rememberAccount(payload) {
    const p = payload || {};
    const record = {
      username: p.username === undefined || p.username === null ? '' : p.username,
      name: p.name === undefined || p.name === null ? '' : p.name,
      checked: now(),
    };
    try {
      await call('set_setting', { key: 'accountCache', value: JSON.stringify(record) });
    } catch (_) {
      // A cache that cannot be kept only costs the offline grace.
    }
    return record;
  }

  async function rememberedAccount() {
    try {
      const text = await call('get_setting', { key: 'accountCache' });
      if (typeof text !== 'string' || text === '') return null;
      const kept = JSON.parse(text);
      return kept && typeof kept === 'object' && !Array.isArray(kept) ? kept : null;
    } catch (_) {
      return null;
    }
  }

  // A clock set back never makes a kept answer look newer than it is.
  function ageInDays(kept) {
    if (!kept || typeof kept.checked !== 'number') return Infinity;
    return Math.max(0, (now() - kept.checked) / DAY_MS);
  }

  async function fromCache() {
    const kept = await rememberedAccount();
    if (!kept || ageInDays(kept) > GRACE_DAYS) return null;
    return shownName(kept) || null;
  }

  async function whoAmI() {
    lastSignOutReason = null;
    if (!(await signedIn())) return null;
    let reply;
    try {
      reply = await call('account_whoami', {});
    } catch (_) {
      return fromCache();
    }
    const status = reply && typeof reply.status === 'number' ? reply.status : 0;
    if (status === 401) {
      // The site no longer honours the token; the host has forgotten it.
      lastSignOutReason = REVOKED;
      return null;
    }
    if (status < 200 || status > 299) return null;
    if (!reply.body) return fromCache();
    await rememberAccount(reply.body);
    return shownName(reply.body);
  }

  async function destinations() {
    streamingNote = null;
    if (!(await signedIn())) return [];
    let reply;
    try {
      reply = await call('account_destinations', {});
    } catch (_) {
      streamingNote = STREAMING_UNREACHABLE;
      return [];
    }
    const status = reply && typeof reply.status === 'number' ? reply.status : 0;
    if (status === 404) {
      streamingNote = NO_STREAMING;
      return [];
    }
    if (status < 200 || status > 299) return [];
    const list = reply.body && reply.body.destinations;
    return Array.isArray(list) ? list : [];
  }

  return Object.freeze({
    site,
    signedIn,
    signIn,
    cancelSignIn,
    signOut,
    whoAmI,
    destinations,
    signOutReason: () => lastSignOutReason,
    streamingUnavailable: () => streamingNote,
    shownName,
    GRACE_DAYS,
  });
});
