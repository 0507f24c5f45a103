/* The four code panes (Body, CSS, JS and the whole document): their
 * CodeMirror editors, reading and writing their text, switching between them. */
Editor.controller('panes', function (ctx) {
  'use strict';

  const { el, log } = ctx.common;

  let lastRawSync = null;

  function parseSlideHTML(html) {
    const parts = SlideDoc.parseSlideDocument(html);
    ctx.slideEnvelope = parts.envelope;
    return parts;
  }

  function assembleSlideHTML(css, body, js) {
    return SlideDoc.assembleSlideDocument({ css, body, js, envelope: ctx.slideEnvelope });
  }

  function hintFor(mode) {
    const hint = window.CodeMirror && window.CodeMirror.hint;
    if (!hint) return null;
    if (mode === 'css') return hint.css || null;
    if (mode === 'javascript') return hint.javascript || null;
    return hint.html || null;
  }

  function createCM(textareaId, mode) {
    const CM = window.CodeMirror;
    const area = el(textareaId);
    if (!CM || typeof CM.fromTextArea !== 'function' || !area) return null;
    const hint = hintFor(mode);
    const complete = (cm) => {
      if (hint && typeof cm.showHint === 'function') cm.showHint({ hint, completeSingle: false });
    };
    const cm = CM.fromTextArea(area, {
      mode,
      lineNumbers: true,
      lineWrapping: true,
      indentUnit: 2,
      tabSize: 2,
      indentWithTabs: false,
      extraKeys: {
        'Ctrl-S': () => { ctx.saving.saveDeck(); },
        'Cmd-S': () => { ctx.saving.saveDeck(); },
        'Ctrl-Space': complete,
        Tab: (c) => {
          if (c.somethingSelected()) c.indentSelection('add');
          else c.replaceSelection('  ', 'end', '+input');
        },
      },
    });
    cm.on('inputRead', (c, change) => {
      if (!change || change.origin !== '+input') return;
      const typed = change.text.join('');
      const ch = typed.slice(-1);
      const opens = ch === '<' || ch === '/' || (mode !== 'htmlmixed' && /[A-Za-z-]/.test(ch));
      if (opens && typed.length === 1) complete(c);
    });
    cm.on('change', () => ctx.saving.markDirty());
    return cm;
  }

  function initCodeMirror() {
    for (const pane of ctx.PANES) ctx.cmInstances[pane.key] = createCM(pane.textarea, pane.mode);
    const area = el('editor-body');
    if (area && !ctx.cmInstances.body) {
      for (const pane of ctx.PANES) {
        const box = el(pane.textarea);
        if (box) box.addEventListener('input', () => ctx.saving.markDirty());
      }
    }
    log('CodeMirror initialized (structured)');
  }

  function getActiveCM() {
    return ctx.cmInstances[ctx.activePane] || null;
  }

  function textareaOf(key) {
    const pane = ctx.PANES.find((p) => p.key === key);
    return pane ? el(pane.textarea) : null;
  }

  function getCMValue(key) {
    const cm = ctx.cmInstances[key];
    if (cm) return cm.getValue();
    const area = textareaOf(key);
    return area ? area.value : '';
  }

  // A pane wraps its lines, and wrapping one line measures it piece by
  // piece at a cost that grows faster than the line: an imported chart is
  // one line of megabytes. A text holding a line this long is shown
  // unwrapped.
  const LONGEST_WRAPPED_LINE = 10000;

  function hasLongLine(text) {
    for (let start = 0; start < text.length;) {
      let end = text.indexOf('\n', start);
      if (end < 0) end = text.length;
      if (end - start > LONGEST_WRAPPED_LINE) return true;
      start = end + 1;
    }
    return false;
  }

  function setCMValue(key, value, options) {
    const text = String(value === null || value === undefined ? '' : value);
    const cm = ctx.cmInstances[key];
    if (cm) {
      if (cm.getValue() !== text) {
        const wrap = !hasLongLine(text);
        if (cm.getOption('lineWrapping') !== wrap) cm.setOption('lineWrapping', wrap);
        cm.setValue(text);
      }
      if (options && options.resetHistory) cm.clearHistory();
      return;
    }
    const area = textareaOf(key);
    if (area) area.value = text;
  }

  function getEditorContent() {
    if (ctx.activePane === 'raw') return getCMValue('raw');
    return assembleSlideHTML(getCMValue('css'), getCMValue('body'), getCMValue('js'));
  }

  function refreshSoon(cm) {
    if (cm) setTimeout(() => cm.refresh(), 10);
  }

  function setEditorContent(html) {
    ctx.loadingSlide += 1;
    try {
      setCMValue('raw', html, { resetHistory: true });
      const parts = parseSlideHTML(html);
      // A different slide's undo history is not this slide's.
      setCMValue('body', parts.body, { resetHistory: true });
      setCMValue('css', parts.css, { resetHistory: true });
      setCMValue('js', parts.js, { resetHistory: true });
    } finally {
      ctx.loadingSlide -= 1;
    }
    refreshSoon(getActiveCM());
  }

  function insertAtCursor(text) {
    const cm = getActiveCM();
    if (cm) {
      cm.replaceRange(String(text), cm.getCursor());
      cm.focus();
    }
    ctx.saving.markDirty();
  }

  function wrapSelection(before, after) {
    const cm = getActiveCM();
    if (cm) {
      cm.replaceSelection(String(before) + cm.getSelection() + String(after));
      cm.focus();
    }
    ctx.saving.markDirty();
  }

  function switchPane(target) {
    if (!ctx.PANES.some((p) => p.key === target)) return;
    if (target !== ctx.activePane) {
      if (target === 'raw') {
        setCMValue('raw', getEditorContent());
        lastRawSync = getCMValue('raw');
      } else if (ctx.activePane === 'raw') {
        const raw = getCMValue('raw');
        // A visit to Raw without an edit changes nothing and loses no undo step.
        if (raw !== lastRawSync) {
          const parts = parseSlideHTML(raw);
          setCMValue('body', parts.body);
          setCMValue('css', parts.css);
          setCMValue('js', parts.js);
        }
      }
    }
    ctx.activePane = target;
    for (const tab of document.querySelectorAll('.struct-tab')) {
      tab.classList.toggle('active', tab.dataset.pane === target);
    }
    for (const pane of ctx.PANES) {
      const box = el('pane-' + pane.key);
      if (box) box.classList.toggle('active', pane.key === target);
    }
    refreshSoon(getActiveCM());
  }

  function initStructuredTabs() {
    for (const tab of document.querySelectorAll('.struct-tab')) {
      tab.addEventListener('click', () => switchPane(tab.dataset.pane));
    }
  }

  return Object.freeze({
    initCodeMirror,
    getActiveCM,
    textareaOf,
    getCMValue,
    setCMValue,
    getEditorContent,
    refreshSoon,
    setEditorContent,
    insertAtCursor,
    wrapSelection,
    initStructuredTabs,
  });
});
