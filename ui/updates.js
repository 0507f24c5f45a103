/* The update offer: a quiet check 45 s after the page loads, the check the
 * About pane asks for, the bar that offers a newer version, and the
 * install, which saves the deck first and restarts into the new version.
 * The shell's update service checks every download's signature against the
 * program's own key before anything is installed; nothing here can skip it.
 */
(function (root) {
  'use strict';

  const FIRST_CHECK_MS = 45000;
  const OFFER_RETRY_MS = 60000;
  const DEFAULT_SITE = 'https://ovraoffice.example';
  const bridge = root.DeckIO || null;

  let inPlace = true;

  function shell() {
    return root.__OVRA_SHELL__ || null;
  }

  // Through DeckIO only, which marks what changes the deck.
  function invoke(cmd, args) {
    if (bridge) return bridge.invoke(cmd, args);
    return Promise.reject('The desktop bridge is missing from this window');
  }

  function log(...values) {
    console.log('[updates]', ...values);
  }

  function textOf(err) {
    if (typeof err === 'string') return err;
    if (err && typeof err.message === 'string') return err.message;
    return String(err);
  }

  function byId(id) {
    return root.document ? root.document.getElementById(id) : null;
  }

  async function familySite() {
    if (root.Account && typeof root.Account.site === 'function') {
      try {
        return String(await root.Account.site());
      } catch (_) {
        // The setting below, then the default.
      }
    }
    try {
      const value = await invoke('get_setting', { key: 'accountSite' });
      if (typeof value === 'string' && value.trim() !== '') return value.trim().replace(/\/+$/, '');
    } catch (_) {
      // The default stands.
    }
    return DEFAULT_SITE;
  }

  async function siteHost() {
    const site = await familySite();
    const m = /^[a-z][a-z0-9+.-]*:\/\/([^/?#]+)/i.exec(site);
    return m ? m[1] : site;
  }

  function presenting() {
    const doc = root.document;
    if (!doc) return false;
    return (doc.body && doc.body.classList.contains('presenting')) || root.currentMode === 'viewer' ||
      !!doc.fullscreenElement;
  }

  function shown(element) {
    return !!element && element.getClientRects().length > 0;
  }

  // ---- the bar --------------------------------------------------------------

  let offered = null;
  let wired = false;

  function wireBar() {
    if (wired) return;
    wired = true;
    const bar = byId('update-bar');
    byId('update-later').addEventListener('click', () => {
      bar.hidden = true;
    });
    byId('update-site').addEventListener('click', async () => {
      try {
        await invoke('open_in_browser', { url: (await familySite()) + '/download/' });
      } catch (err) {
        log('the download page was not opened:', err);
      }
      bar.hidden = true;
    });
    byId('update-install').addEventListener('click', () => {
      if (offered) install(offered);
    });
  }

  function offer(update) {
    if (presenting()) {
      log('a show is on screen; the offer of', update.version, 'waits');
      setTimeout(() => offer(update), OFFER_RETRY_MS);
      return;
    }
    const bar = byId('update-bar');
    if (!bar) return;
    wireBar();
    offered = update;
    byId('update-text').textContent = 'Deck ' + update.version + ' is available.';
    const tabs = root.document.querySelector('.ribbon-tabs');
    if (tabs && shown(tabs)) tabs.after(bar);
    else root.document.body.insertBefore(bar, root.document.body.firstChild);
    byId('update-site').hidden = inPlace;
    const installButton = byId('update-install');
    installButton.hidden = !inPlace;
    installButton.disabled = false;
    bar.hidden = false;
  }

  function say(words) {
    byId('update-text').textContent = words;
  }

  function keptError(err) {
    return !!err && typeof err === 'object' && err.kept === true;
  }

  async function saveFirst(again) {
    // Found by name: a property of the window, or the global name the
    // editor's script declares.
    const editor = root.Editor || (typeof Editor !== 'undefined' ? Editor : null);
    if (!editor || typeof editor.saveBeforeUpdate !== 'function') return;
    await editor.saveBeforeUpdate(again);
  }

  async function install(update) {
    const installButton = byId('update-install');
    installButton.disabled = true;
    try {
      // Before anything is downloaded: an installer may end the program.
      try {
        await saveFirst(false);
      } catch (err) {
        throw new Error(keptError(err)
          ? 'The update was not installed. The deck is as you left it; install the update when you are ready'
          : 'Could not save your work, so the update was not applied');
      }
      let total = 0;
      let got = 0;
      say('Downloading...');
      await update.downloadAndInstall((notice) => {
        if (!notice) return;
        if (notice.event === 'started') {
          total = Number(notice.contentLength) > 0 ? Number(notice.contentLength) : 0;
          say('Downloading...');
        } else if (notice.event === 'progress') {
          got += Number(notice.chunkLength) || 0;
          say(total > 0 ? 'Downloading... ' + Math.round((got / total) * 100) + '%' : 'Downloading...');
        } else if (notice.event === 'finished') {
          say('Installing...');
        }
      });
      try {
        log('quarantine:', await invoke('clear_macos_quarantine', {}));
      } catch (err) {
        log('quarantine not cleared:', err);
      }
      try {
        await saveFirst(true);
      } catch (err) {
        log('the deck was not saved again:', err);
        say('The update is installed and applies when the app next starts. Your changes are still open here.');
        installButton.hidden = true;
        return;
      }
      say('Restarting into the new version...');
      await shell().process.relaunch();
    } catch (err) {
      log('the update was not installed:', err);
      installButton.disabled = false;
      say('That update could not be installed.');
      if (typeof root.showToast === 'function') root.showToast('Could not install the update: ' + textOf(err), 'error');
    }
  }

  // ---- the check ------------------------------------------------------------

  async function checkForUpdates(options) {
    const opts = options || {};
    const tell = (kind, detail, message, tone) => {
      if (!opts.interactive) return;
      if (typeof opts.report === 'function') opts.report(kind, detail);
      else if (typeof root.showToast === 'function') root.showToast(message, tone);
    };
    const gate = root.OvraUpdateGate;
    if (gate && (await gate.managed(invoke))) {
      tell('managed', gate.MESSAGE, gate.MESSAGE, 'info');
      return null;
    }
    const s = shell();
    if (!s || !s.updater || typeof s.updater.check !== 'function') {
      tell('unsupported', null, 'This build cannot update itself.', 'info');
      return null;
    }
    let update;
    try {
      update = await s.updater.check();
    } catch (err) {
      log('the check failed:', err);
      tell('unreachable', null, 'Could not reach ' + (await siteHost()) + ' to check for updates.', 'error');
      return null;
    }
    if (!update) {
      tell('latest', null, 'Deck is up to date.', 'success');
      return null;
    }
    log('version', update.version, 'is available');
    offer(update);
    if (opts.interactive && typeof opts.report === 'function') opts.report('available', update.version);
    return update;
  }

  async function firstCheck() {
    try {
      inPlace = (await invoke('can_update_in_place', {})) !== false;
    } catch (_) {
      inPlace = false;
    }
    try {
      await checkForUpdates({ interactive: false });
    } catch (err) {
      log('the first check failed:', err);
    }
  }

  root.checkForUpdates = checkForUpdates;
  if (root.document) setTimeout(firstCheck, FIRST_CHECK_MS);
})(typeof window !== 'undefined' ? window : globalThis);
