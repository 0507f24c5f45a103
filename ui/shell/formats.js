/* OvraFormats: working in a file format other than the family's own.
 *
 * The registry of each application's formats, what each format carries (a
 * capability table, as data), the controls put out of reach while such a
 * format is chosen, the notice shown before something would be lost, the
 * format a document carries, where Save goes, the picker and the status
 * label. Nothing is lost without the notice having been answered.
 */
(function (root) {
  'use strict';

  const STATES = Object.freeze(['carried', 'writer-gap', 'format-limit', 'unverified']);
  const COMING_REASON = 'Working in this format comes after Word.';
  const NATIVE = ['BUTTON', 'INPUT', 'SELECT', 'TEXTAREA', 'OPTION', 'FIELDSET'];

  const apps = new Map(); // app -> { formats, known, vocabulary }
  const defaultHandlers = new Map(); // app (or '') -> handler
  let prompt = null;
  let directChange = false;
  let reasonCount = 0;

  const blank = (v) => typeof v !== 'string' || v.trim() === '';
  const usable = (f) => !f.status || f.status === 'ready';

  // ---- registry and lookup ------------------------------------------------

  function validateTable(table) {
    if (!table || !Array.isArray(table.features)) return ['no features list'];
    const problems = [];
    const seen = new Set();
    for (const row of table.features) {
      if (!row || !row.id || !row.label) {
        problems.push('a feature has no id or label');
        continue;
      }
      const id = row.id;
      if (seen.has(id)) problems.push(id + ' appears twice');
      seen.add(id);
      if (!STATES.includes(row.state)) {
        problems.push(id + ' has state ' + JSON.stringify(row.state === undefined ? null : row.state));
        continue;
      }
      if (row.state === 'carried') continue;
      const found = !!row.detect || !blank(row.undetectable);
      if (row.state === 'unverified') {
        if (blank(row.note)) problems.push(id + ' is unverified and says what is not known (note)');
        if (!found) {
          problems.push(id + ' is unverified and says neither how a document using it is found (detect) ' +
            'nor why it cannot be (undetectable)');
        }
        continue;
      }
      if (blank(row.reason)) problems.push(id + ' is not carried and gives no reason');
      if (!found) {
        problems.push(id + ' is not carried and says neither how a document using it is found (detect) ' +
          'nor why it cannot be (undetectable)');
      }
      if (row.state === 'writer-gap' && !blank(row.reason) &&
          /(^|[^\w'])(cannot|can't|does not support|unsupported|not supported)(?![\w'])/i.test(row.reason)) {
        problems.push(id + ' is a writer gap and its reason says the format cannot hold it');
      }
      if (row.state === 'format-limit') {
        if (blank(row.spec)) problems.push(id + ' is a format limit with no spec citation');
        if (blank(row.negativeControl)) problems.push(id + ' is a format limit with no negative control');
      }
    }
    return problems;
  }

  function register(app, spec) {
    if (!app || !spec || !Array.isArray(spec.formats) || spec.formats.length === 0) {
      throw new Error("register(app, { formats: [...] }) needs at least the suite's own format");
    }
    if (!spec.formats[0] || !spec.formats[0].own) throw new Error('the first format of ' + app + " must be the suite's own");
    const formats = [];
    const ids = new Set();
    for (const f of spec.formats) {
      if (!f || !f.id || !f.label || !f.ext) throw new Error('a format needs id, label and ext');
      if (ids.has(f.id)) throw new Error('format ' + f.id + ' is registered twice for ' + app);
      ids.add(f.id);
      if (f.capabilities !== undefined && f.capabilities !== null) {
        const problems = validateTable(f.capabilities);
        if (problems.length) throw new Error('capabilities of ' + app + '/' + f.id + ': ' + problems.join('; '));
      }
      formats.push(Object.freeze(Object.assign({}, f, {
        short: f.short || f.label,
        description: f.description || '',
        own: !!f.own,
        reason: f.reason || COMING_REASON,
      })));
    }
    apps.set(app, { formats, known: spec.known || null, vocabulary: null });
  }

  const entry = (app) => apps.get(app) || null;

  function formatsFor(app) {
    const e = entry(app);
    return e ? e.formats.slice() : [];
  }

  function formatInfo(app, id) {
    const e = entry(app);
    return (e && e.formats.find((f) => f.id === id)) || null;
  }

  function ownFormat(app) {
    const e = entry(app);
    return (e && e.formats.find((f) => f.own)) || null;
  }

  function fromPath(app, path) {
    const m = /\.([A-Za-z0-9]+)$/.exec(String(path || ''));
    if (!m) return null;
    const ext = m[1].toLowerCase();
    const f = formatsFor(app).find((x) => String(x.ext).toLowerCase() === ext);
    return f ? f.id : null;
  }

  function label(app, id) {
    const f = formatInfo(app, id);
    return f ? f.label + ' (.' + f.ext + ')' : String(id);
  }

  // ---- capabilities ---------------------------------------------------------

  function rowOf(f, feature) {
    return f.capabilities.features.find((r) => r && r.id === feature) || null;
  }

  function state(app, formatId, feature) {
    const f = formatInfo(app, formatId);
    if (!f || f.own || !f.capabilities) return 'carried';
    const row = rowOf(f, feature);
    return row ? row.state : 'unknown';
  }

  function blockedReason(app, formatId, feature) {
    const s = state(app, formatId, feature);
    if (s === 'carried' || s === 'unverified') return false;
    if (s === 'unknown') return 'This control is not in the ' + label(app, formatId) + ' feature list yet.';
    return rowOf(formatInfo(app, formatId), feature).reason;
  }

  function unknownFeatures(app, formatId, ids) {
    return (ids || []).filter((id) => state(app, formatId, id) === 'unknown');
  }

  function handlerFor(app, given) {
    if (typeof given === 'function') return given;
    return defaultHandlers.get(app) || defaultHandlers.get('') || null;
  }

  function allow(app, formatId, feature, handler) {
    const reason = blockedReason(app, formatId, feature);
    if (!reason) return true;
    const h = handlerFor(app, handler);
    if (h) h(reason, feature);
    return false;
  }

  // The application's default handler for a blocked control; a bare
  // function sets it for every application without one of its own.
  function onBlocked(app, handler) {
    if (typeof app === 'function') defaultHandlers.set('', app);
    else if (typeof handler === 'function') defaultHandlers.set(app, handler);
    else defaultHandlers.delete(typeof app === 'string' ? app : '');
  }

  // ---- controls put out of reach --------------------------------------------

  const scopes = new WeakMap(); // scope -> { app, onBlocked, reasons: Map }

  const isNative = (el) => NATIVE.includes(el.tagName);
  const docOf = (scope) => (scope.nodeType === 9 ? scope : scope.ownerDocument);

  function reasonId(scope, reason) {
    const s = scopes.get(scope);
    let id = s.reasons.get(reason);
    const doc = docOf(scope);
    if (id && doc.getElementById(id)) return id;
    id = 'oo-format-reason-' + reasonCount;
    reasonCount += 1;
    const el = doc.createElement('span');
    el.id = id;
    el.className = 'oo-visually-hidden';
    el.textContent = reason;
    (scope.nodeType === 9 ? scope.body : scope).appendChild(el);
    s.reasons.set(reason, id);
    return id;
  }

  function undo(el) {
    const d = el.dataset;
    if (d.ooBlocked !== '1') return;
    const hadTitle = d.ooHadTitle === '1';
    const title = d.ooTitle;
    const hadDescribed = d.ooHadDescribed === '1';
    const described = d.ooDescribed;
    const wasDisabled = d.ooWasDisabled;
    for (const k of ['ooBlocked', 'ooReason', 'ooFeature', 'ooHadTitle', 'ooTitle', 'ooHadDescribed', 'ooDescribed', 'ooWasDisabled']) {
      delete d[k];
    }
    if (hadTitle) el.setAttribute('title', title || '');
    else el.removeAttribute('title');
    if (hadDescribed) el.setAttribute('aria-describedby', described || '');
    else el.removeAttribute('aria-describedby');
    el.removeAttribute('aria-disabled');
    el.classList.remove('oo-format-blocked');
    if (isNative(el) && wasDisabled !== undefined) el.disabled = wasDisabled === '1';
  }

  function mark(el, reason, feature, scope) {
    const d = el.dataset;
    d.ooHadTitle = el.hasAttribute('title') ? '1' : '0';
    if (d.ooHadTitle === '1') d.ooTitle = el.getAttribute('title');
    d.ooHadDescribed = el.hasAttribute('aria-describedby') ? '1' : '0';
    if (d.ooHadDescribed === '1') d.ooDescribed = el.getAttribute('aria-describedby');
    if (isNative(el)) d.ooWasDisabled = el.disabled ? '1' : '0';
    d.ooReason = reason;
    d.ooFeature = feature;
    d.ooBlocked = '1';
    el.setAttribute('title', reason);
    el.setAttribute('aria-disabled', 'true');
    el.setAttribute('aria-describedby', reasonId(scope, reason));
    el.classList.add('oo-format-blocked');
    if (isNative(el)) el.disabled = true;
  }

  function examine(el, app, formatId, scope) {
    undo(el);
    const feature = el.getAttribute('data-feature');
    const reason = blockedReason(app, formatId, feature);
    if (!reason) return false;
    mark(el, reason, feature, scope);
    return true;
  }

  function guard(scope, app, options) {
    let s = scopes.get(scope);
    const given = options && typeof options.onBlocked === 'function' ? options.onBlocked : null;
    if (s) {
      s.app = app;
      if (given) s.onBlocked = given;
      return s;
    }
    s = { app, onBlocked: given, reasons: new Map() };
    scopes.set(scope, s);
    const view = docOf(scope).defaultView;
    if (view && typeof view.MutationObserver === 'function') {
      // Application code that enables a blocked native control does not
      // bring it back into reach; it is remembered as formerly enabled.
      new view.MutationObserver((records) => {
        for (const r of records) {
          const el = r.target;
          if (el.dataset && el.dataset.ooBlocked === '1' && isNative(el) && !el.disabled) {
            el.dataset.ooWasDisabled = '0';
            el.disabled = true;
          }
        }
      }).observe(scope, { subtree: true, attributes: true, attributeFilter: ['disabled'] });
    }
    const blockedFrom = (target) => {
      let el = target && target.nodeType === 3 ? target.parentElement : target;
      while (el && el.nodeType === 1) {
        if (el.dataset && el.dataset.ooBlocked === '1') return el;
        if (el === scope) break;
        el = el.parentElement;
      }
      return null;
    };
    const stop = (e) => {
      e.preventDefault();
      e.stopPropagation();
      e.stopImmediatePropagation();
    };
    scope.addEventListener('click', (e) => {
      const el = blockedFrom(e.target);
      if (!el) return;
      stop(e);
      const h = handlerFor(s.app, s.onBlocked);
      if (h) h(el.dataset.ooReason, el.dataset.ooFeature);
    }, true);
    scope.addEventListener('keydown', (e) => {
      if (e.key !== 'Enter' && e.key !== ' ') return;
      if (blockedFrom(e.target)) stop(e);
    }, true);
    return s;
  }

  const searchable = (scope) => !!scope && typeof scope.querySelectorAll === 'function' &&
    typeof scope.addEventListener === 'function';

  function controlsIn(node) {
    const out = [];
    if (node.nodeType === 1 && node.hasAttribute('data-feature')) out.push(node);
    if (typeof node.querySelectorAll === 'function') out.push(...node.querySelectorAll('[data-feature]'));
    return out;
  }

  function apply(scope, app, formatId, options) {
    if (!searchable(scope)) return { blocked: 0, unknown: [] };
    guard(scope, app, options);
    let blocked = 0;
    const unknown = [];
    for (const el of controlsIn(scope)) {
      if (examine(el, app, formatId, scope)) blocked += 1;
      const feature = el.getAttribute('data-feature');
      if (state(app, formatId, feature) === 'unknown' && !unknown.includes(feature)) unknown.push(feature);
    }
    return { blocked, unknown };
  }

  function watch(scope, app, formatOf, options) {
    if (!searchable(scope)) return () => {};
    const view = docOf(scope).defaultView;
    if (!view || typeof view.MutationObserver !== 'function') return () => {};
    guard(scope, app, options);
    const observer = new view.MutationObserver((records) => {
      const formatId = typeof formatOf === 'function' ? formatOf() : formatOf;
      for (const r of records) {
        for (const node of r.addedNodes) {
          if (node.nodeType !== 1) continue;
          for (const el of controlsIn(node)) examine(el, app, formatId, scope);
        }
      }
    });
    observer.observe(scope, { childList: true, subtree: true });
    return () => observer.disconnect();
  }

  // ---- content and losses ---------------------------------------------------

  function detected(scopeOrScopes, app, formatId, facts, wanted) {
    const f = formatInfo(app, formatId);
    if (!f || f.own || !f.capabilities) return [];
    const list = (Array.isArray(scopeOrScopes) ? scopeOrScopes : [scopeOrScopes]).filter(Boolean);
    const out = [];
    for (const row of f.capabilities.features) {
      if (!row || !wanted.includes(row.state) || !row.detect) continue;
      let count = 0;
      const detect = String(row.detect);
      if (detect.startsWith('fact:')) {
        const v = facts ? facts[detect.slice(5)] : undefined;
        count = typeof v === 'number' && Number.isFinite(v) ? v : 0;
      } else {
        for (const scope of list) {
          try {
            count += scope.querySelectorAll(detect).length;
          } catch (_) {
            /* a selector the engine cannot read finds nothing */
          }
        }
      }
      if (count > 0) out.push({ id: row.id, label: row.label, state: row.state, reason: row.reason, count });
    }
    return out;
  }

  function findInDocument(scopes_, app, formatId, facts) {
    return detected(scopes_, app, formatId, facts, ['writer-gap', 'format-limit']);
  }

  function notChecked(scopes_, app, formatId, facts) {
    return detected(scopes_, app, formatId, facts, ['unverified']);
  }

  const lower = (list) => (Array.isArray(list) ? list.map((x) => String(x).toLowerCase()) : []);

  // The defaults, and what the capability rows already report.
  function vocabulary(app) {
    const e = entry(app);
    if (!e || !e.known) return null;
    if (e.vocabulary) return e.vocabulary;
    const k = e.known;
    const v = {
      tags: new Set(lower(k.tags)),
      classes: new Set(Array.isArray(k.classes) ? k.classes.map(String) : []),
      attrs: new Set(lower(k.attrs)),
      attrPrefixes: lower(k.attrPrefixes),
      styleProps: new Set(lower(k.styleProps)),
      stylePrefixes: [],
      ignoreInside: Array.isArray(k.ignoreInside) ? k.ignoreInside.slice() : [],
    };
    for (const f of e.formats) {
      if (!f.capabilities) continue;
      for (const row of f.capabilities.features) {
        if (!row || row.state === 'carried' || !row.detect || String(row.detect).startsWith('fact:')) continue;
        const sel = String(row.detect);
        for (const m of sel.matchAll(/\[\s*style\s*\*=\s*(["'])(.*?)\1\s*\]/g)) {
          const text = m[2].trim().toLowerCase();
          if (text.includes(':')) v.styleProps.add(text.slice(0, text.indexOf(':')).trim());
          else if (text) v.stylePrefixes.push(text);
        }
        for (const m of sel.matchAll(/\[\s*(data-[\w-]+)/g)) v.attrs.add(m[1].toLowerCase());
        const bare = sel.replace(/\[[^\]]*\]/g, '');
        for (const m of bare.matchAll(/\.(-?[_a-zA-Z][\w-]*)/g)) v.classes.add(m[1]);
      }
    }
    e.vocabulary = v;
    return v;
  }

  function otherContent(scopes_, app) {
    const v = vocabulary(app);
    if (!v) return [];
    const counts = new Map();
    const add = (item) => counts.set(item, (counts.get(item) || 0) + 1);
    const ignored = (el) => v.ignoreInside.some((sel) => {
      try {
        return !!el.closest(sel);
      } catch (_) {
        return false;
      }
    });
    const allowedStyle = (prop, tag) => v.styleProps.has(prop) || v.styleProps.has(prop + '@' + tag) ||
      prop.startsWith('--') || v.stylePrefixes.some((p) => prop.startsWith(p));
    const list = (Array.isArray(scopes_) ? scopes_ : [scopes_]).filter((s) => s && typeof s.querySelectorAll === 'function');
    for (const scope of list) {
      for (const el of scope.querySelectorAll('*')) {
        if (ignored(el)) continue;
        const tag = el.localName.toLowerCase();
        if (!v.tags.has(tag)) {
          add('<' + tag + '>');
          continue;
        }
        for (const cls of Array.from(el.classList)) if (!v.classes.has(cls)) add('<' + tag + '> class ' + cls);
        const style = el.getAttribute('style');
        if (style) {
          for (const decl of style.split(';')) {
            const at = decl.indexOf(':');
            const prop = (at < 0 ? decl : decl.slice(0, at)).trim().toLowerCase();
            if (prop && !allowedStyle(prop, tag)) add('style ' + prop);
          }
        }
        for (const a of Array.from(el.attributes)) {
          const name = a.name.toLowerCase();
          if (name === 'class' || name === 'style') continue;
          if (v.attrs.has(name) || v.attrPrefixes.some((p) => name.startsWith(p))) continue;
          add('attribute ' + name);
        }
      }
    }
    return Array.from(counts, ([item, count]) => ({ item, count }))
      .sort((a, b) => b.count - a.count || (a.item < b.item ? -1 : a.item > b.item ? 1 : 0));
  }

  const counted = (text, count) => text + (count > 1 ? ' (' + count + ')' : '');

  function otherSentence(items) {
    const list = items || [];
    if (!list.length) return '';
    let text = list.slice(0, 8).map((x) => counted(x.item, x.count)).join(', ');
    if (list.length > 8) text += ', and ' + (list.length - 8) + ' more';
    return 'This document has formatting OvraPage does not make, from a paste, an import or a template: ' + text +
      '. Word may show those parts differently, so look them over in Word after saving.';
  }

  function notCheckedSentence(rows) {
    const list = rows || [];
    if (!list.length) return '';
    return 'OvraPage has not checked what Word keeps of: ' +
      list.map((r) => counted(String(r.label).toLowerCase(), r.count)).join(', ') + '.';
  }

  function leftOutSentences(pictures) {
    const list = pictures || [];
    const out = list.slice(0, 5).map((p) => 'Picture ' + p.n + (blank(p.alt) ? '' : ' (' + p.alt + ')') +
      ' will not be in the Word file: ' + p.left + (blank(p.detail) ? '' : ' (' + p.detail + ')') + '. It is ' + p.where + '.');
    if (list.length > 5) out.push((list.length - 5) + ' more pictures will not be in the Word file either.');
    return out;
  }

  function lossSentences(losses) {
    return (losses || []).map((l) => counted(String(l.label), l.count) + ': ' +
      String(l.reason == null ? '' : l.reason).replace(/\.\s*$/, '') + ', so it would be left out.');
  }

  function lossTitle(request) {
    const r = request || {};
    if (r.intent === 'save') return 'Before this replaces the ' + (r.fileLabel || 'file');
    return 'Before the format changes';
  }

  function setPrompt(fn) {
    prompt = typeof fn === 'function' ? fn : null;
  }

  // Resolves to "go", "copy" or "cancel".
  function confirmLoss(request) {
    const r = Object.assign({ intent: 'change', losses: [], offerCopy: false }, request || {});
    const losses = Array.isArray(r.losses) ? r.losses : [];
    const sentences = Array.isArray(r.sentences) && r.sentences.length ? r.sentences.map(String) : lossSentences(losses);
    if (!losses.length && !sentences.length) return Promise.resolve('go');
    if (prompt) return Promise.resolve().then(() => prompt(r));
    const doc = root.document;
    return new Promise((resolve) => {
      const dialog = doc.createElement('dialog');
      dialog.className = 'oo-close-guard oo-format-loss';
      const heading = doc.createElement('h2');
      heading.className = 'oo-format-loss-title';
      heading.id = 'oo-format-loss-title-' + reasonCount;
      reasonCount += 1;
      heading.textContent = lossTitle(r);
      dialog.setAttribute('aria-labelledby', heading.id);
      const intro = doc.createElement('p');
      intro.textContent = r.intent === 'save'
        ? 'Saving writes this document over the file, and the file as it is now is replaced. About what goes in:'
        : 'Saved as ' + (r.targetLabel || 'the new format') + ', about what goes in:';
      const list = doc.createElement('ul');
      for (const s of sentences) {
        const li = doc.createElement('li');
        li.textContent = s;
        list.appendChild(li);
      }
      const row = doc.createElement('div');
      row.className = 'oo-close-guard-actions';
      let done = false;
      const finish = (answer) => {
        if (done) return;
        done = true;
        if (dialog.open) dialog.close();
        dialog.remove();
        resolve(answer);
      };
      const buttons = [];
      const button = (text, className, answer) => {
        const b = doc.createElement('button');
        b.type = 'button';
        b.className = className;
        b.textContent = text;
        b.addEventListener('click', () => finish(answer));
        row.appendChild(b);
        buttons.push(b);
      };
      if (r.offerCopy) button('Save as another file', 'oo-close-guard-save', 'copy');
      button(r.intent === 'save' ? 'Save over it' : 'Continue', 'oo-close-guard-discard', 'go');
      button('Cancel', 'oo-close-guard-cancel', 'cancel');
      dialog.addEventListener('cancel', (e) => {
        e.preventDefault();
        finish('cancel');
      });
      dialog.append(heading, intro, list, row);
      doc.body.appendChild(dialog);
      if (typeof dialog.showModal === 'function') dialog.showModal();
      else dialog.setAttribute('open', '');
      buttons[0].focus();
    });
  }

  // ---- the document's format ------------------------------------------------

  function known(app, id) {
    if (!formatInfo(app, id)) throw new Error('unknown format ' + id + ' for ' + app);
  }

  function track(app, id, options) {
    known(app, id);
    let current = id;
    let edited = false;
    const listeners = new Set();
    if (options && typeof options.onChange === 'function') listeners.add(options.onChange);
    const notify = (next, old, via) => {
      for (const l of Array.from(listeners)) {
        try {
          l(next, old, via);
        } catch (err) {
          console.error(err);
        }
      }
    };
    const change = (next, via) => {
      const old = current;
      current = next;
      notify(next, old, via);
    };
    return {
      get: () => current,
      edited: () => edited,
      markEdited() {
        edited = true;
      },
      subscribe(listener) {
        if (typeof listener !== 'function') return () => {};
        listeners.add(listener);
        return () => listeners.delete(listener);
      },
      reset(next) {
        known(app, next);
        const old = current;
        current = next;
        edited = false;
        if (old !== next) notify(next, old, 'reset');
      },
      set(next) {
        known(app, next);
        if (edited) throw new Error('the format is set before the first edit; use convert() after it');
        if (next === current) return;
        change(next, 'set');
      },
      convert(next, via) {
        known(app, next);
        if (via !== 'save-as' && !directChange) throw new Error('a format change on a document with content goes through Save as');
        if (next === current) return;
        change(next, via || 'direct');
      },
    };
  }

  function allowDirectChange(on) {
    directChange = !!on;
  }

  function routeSave(request) {
    const r = request || {};
    const f = formatInfo(r.app, r.format);
    if (!f) throw new Error('unknown format ' + r.format + ' for ' + r.app);
    const extensions = [f.ext].concat(formatsFor(r.app).filter((x) => x.id !== f.id && usable(x)).map((x) => x.ext));
    if (r.saveAs || !r.path) return { action: 'pick', format: f.id, extensions };
    return { action: 'write', path: r.path, format: f.id };
  }

  function mountPicker(container, options) {
    const o = options || {};
    const doc = container.ownerDocument;
    container.replaceChildren();
    container.classList.add('oo-format-picker');
    container.setAttribute('role', 'radiogroup');
    container.setAttribute('aria-label', 'Document format');
    const own = ownFormat(o.app);
    let selected = null;
    const cards = [];
    for (const f of formatsFor(o.app)) {
      const card = doc.createElement('button');
      card.type = 'button';
      card.className = 'oo-format-card';
      card.dataset.format = f.id;
      card.setAttribute('role', 'radio');
      const name = doc.createElement('strong');
      name.textContent = f.label;
      const ext = doc.createElement('small');
      ext.textContent = '.' + f.ext;
      const note = doc.createElement('span');
      note.className = 'oo-format-note';
      if (usable(f)) {
        note.textContent = f.description;
        card.addEventListener('click', () => {
          select(f.id);
          if (typeof o.onChoose === 'function') o.onChoose(f.id);
        });
      } else {
        note.textContent = f.reason || COMING_REASON;
        card.setAttribute('aria-disabled', 'true');
        card.title = f.reason || COMING_REASON;
      }
      card.append(name, ext, note);
      container.appendChild(card);
      cards.push([f, card]);
    }
    function select(id) {
      const f = formatInfo(o.app, id);
      if (!f || !usable(f)) return;
      selected = id;
      for (const [g, card] of cards) {
        const on = g.id === id;
        card.setAttribute('aria-checked', on ? 'true' : 'false');
        card.classList.toggle('selected', on);
      }
    }
    select(o.selected && formatInfo(o.app, o.selected) ? o.selected : own ? own.id : null);
    return { select, selected: () => selected };
  }

  function bindLabel(el, app, tracker) {
    const show = () => {
      el.textContent = label(app, tracker.get());
    };
    show();
    return tracker.subscribe(show);
  }

  root.OvraFormats = Object.freeze({
    STATES,
    COMING_REASON,
    register,
    formatsFor,
    formatInfo,
    ownFormat,
    fromPath,
    label,
    validateTable,
    state,
    blockedReason,
    unknownFeatures,
    allow,
    onBlocked,
    apply,
    watch,
    findInDocument,
    notChecked,
    otherContent,
    vocabulary,
    otherSentence,
    notCheckedSentence,
    leftOutSentences,
    lossSentences,
    lossTitle,
    confirmLoss,
    setPrompt,
    track,
    allowDirectChange,
    routeSave,
    mountPicker,
    bindLabel,
  });
})(typeof window !== 'undefined' ? window : globalThis);
