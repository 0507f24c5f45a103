/* The About pane of a File page: the build facts every application of the
 * family shows alike, so that a report of a fault can quote them, a button
 * that copies them as text, and "Check for updates" where the update
 * module is there.
 */
(function (root) {
  'use strict';

  // The row that names the window layer the program is built on: its
  // version is the web engine's.
  const SHELL_NAME = 'WebKitGTK';
  const COMMIT_DIRTY = ' (with uncommitted changes)';

  function shellInvoke() {
    const shell = root.__OVRA_SHELL__;
    return shell && shell.core && typeof shell.core.invoke === 'function' ? shell.core.invoke : null;
  }

  function agent() {
    return root.navigator && typeof root.navigator.userAgent === 'string' ? root.navigator.userAgent : '';
  }

  function engine() {
    const m = /AppleWebKit\/([^\s]+)/.exec(agent());
    return m ? 'AppleWebKit ' + m[1] : '';
  }

  function text(value) {
    return typeof value === 'string' ? value : value === undefined || value === null ? '' : String(value);
  }

  function commitText(info, words) {
    const state = text(info.gitState);
    if (state.startsWith('git failed')) return 'unknown (' + state + ')';
    return text(info.commit) + (info.modified === true ? words : '');
  }

  function localDate(value) {
    const t = text(value);
    if (t === '') return '';
    const ms = Date.parse(t);
    if (Number.isNaN(ms)) return t;
    try {
      return new Date(ms).toLocaleString(undefined, { dateStyle: 'medium', timeStyle: 'short' });
    } catch (_) {
      return new Date(ms).toLocaleString();
    }
  }

  function lines(info) {
    const i = info || {};
    const release = text(i.release);
    const build = text(i.build);
    return [
      text(i.app) + ' ' + text(i.version),
      'OvraOffice ' + text(i.suiteVersion) + (release === '' ? ', development build' : ' (' + release + ')'),
      'Build ' + (build === '' ? 'not recorded' : build) + ', commit ' + commitText(i, ' with uncommitted changes'),
      'Built ' + text(i.built) + ' for ' + text(i.target) + ' (' + text(i.profile) + ')',
      SHELL_NAME + ' ' + text(i.shellVersion),
      agent(),
    ];
  }

  function updateWording(kind, detail) {
    switch (kind) {
      case 'latest': return 'You have the latest version';
      case 'unreachable': return 'Could not reach the update server';
      case 'managed': return text(detail);
      case 'unsupported': return 'This build cannot update itself';
      case 'available': return 'Version ' + text(detail) + ' is available';
      default: return '';
    }
  }

  function factList(doc, pairs) {
    const list = doc.createElement('dl');
    list.className = 'about-facts';
    for (const [term, value] of pairs) {
      if (value === '') continue;
      const dt = doc.createElement('dt');
      dt.textContent = term;
      const dd = doc.createElement('dd');
      dd.textContent = value;
      list.append(dt, dd);
    }
    return list;
  }

  function paragraph(doc, className, words) {
    const p = doc.createElement('p');
    if (className) p.className = className;
    p.textContent = words;
    return p;
  }

  function copyButton(doc, info) {
    const button = doc.createElement('button');
    button.type = 'button';
    button.className = 'about-copy';
    button.textContent = 'Copy details';
    let timer = null;
    button.addEventListener('click', async () => {
      let words = 'Copied';
      try {
        await root.navigator.clipboard.writeText(lines(info).join('\n'));
      } catch (_) {
        words = 'Could not reach the clipboard';
      }
      button.textContent = words;
      if (timer) clearTimeout(timer);
      timer = setTimeout(() => {
        button.textContent = 'Copy details';
      }, 2000);
    });
    return button;
  }

  function updateControls(doc, host) {
    const button = doc.createElement('button');
    button.type = 'button';
    button.className = 'about-update';
    button.textContent = 'Check for updates';
    const status = doc.createElement('p');
    status.className = 'about-update-status';
    status.setAttribute('role', 'status');
    button.addEventListener('click', async () => {
      if (button.disabled) return;
      button.disabled = true;
      status.textContent = 'Checking for updates...';
      let outcome = null;
      let wording = '';
      try {
        await root.checkForUpdates({
          interactive: true,
          report: (kind, detail) => {
            outcome = kind;
            wording = updateWording(kind, detail);
          },
        });
      } catch (_) {
        wording = 'The check for updates failed';
        outcome = null;
      }
      status.textContent = wording;
      button.disabled = false;
      // The offer shows under the ribbon, which the File page covers.
      if (outcome === 'available') {
        const back = doc.getElementById('backstage-back') || doc.getElementById('bs-back');
        if (back && back.offsetParent !== null && host.isConnected) back.click();
      }
    });
    return [button, status];
  }

  async function fill(host) {
    if (!host) return;
    const doc = host.ownerDocument || root.document;
    host.replaceChildren();
    const call = shellInvoke();
    if (!call) {
      host.appendChild(paragraph(doc, '', 'Build details are available in the desktop app.'));
      return;
    }
    let info;
    try {
      info = (await call('about_info', {})) || {};
    } catch (err) {
      host.replaceChildren(paragraph(doc, '', 'The build details could not be read: ' +
        (typeof err === 'string' ? err : err && err.message ? err.message : String(err))));
      return;
    }
    host.replaceChildren();
    host.appendChild(paragraph(doc, 'about-app', text(info.app) + ' ' + text(info.version)));
    host.appendChild(factList(doc, [
      ['Suite', 'OvraOffice ' + text(info.suiteVersion)],
      ['Release', text(info.release) === '' ? 'Development build' : text(info.release)],
    ]));
    const fold = doc.createElement('details');
    fold.className = 'about-build';
    const summary = doc.createElement('summary');
    summary.textContent = 'Build details';
    const profile = text(info.profile);
    fold.append(summary, factList(doc, [
      ['Build', text(info.build) === '' ? 'not recorded' : text(info.build)],
      ['Commit', commitText(info, COMMIT_DIRTY)],
      ['Committed', localDate(info.commitDate)],
      ['Built', localDate(info.built)],
      ['Platform', text(info.target) + (profile === 'release' ? '' : ', ' + profile + ' build')],
      [SHELL_NAME, text(info.shellVersion)],
      ['Engine', engine()],
    ]));
    host.append(fold, copyButton(doc, info));
    const android = /android/i.test(text(info.target)) || /android/i.test(agent());
    if (typeof root.checkForUpdates === 'function' && !android) host.append(...updateControls(doc, host));
  }

  function wireFolds() {
    for (const fold of root.document.querySelectorAll('.about-fold')) {
      fold.addEventListener('toggle', () => {
        if (!fold.open) return;
        const body = fold.querySelector('#about-body, .about-body');
        if (body) fill(body);
      });
    }
  }

  if (root.document) {
    // Deferred page scripts run while the page is interactive, before DOMContentLoaded.
    const state = root.document.readyState;
    if (state === 'loading' || state === 'interactive') root.document.addEventListener('DOMContentLoaded', wireFolds);
    else wireFolds();
  }

  root.OvraAbout = Object.freeze({ fill, lines, updateWording });
})(typeof window !== 'undefined' ? window : globalThis);
