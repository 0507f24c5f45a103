/* EffectsPanels: the Transitions and Animate tabs.
 *
 * Both pickers write records, never style text: the slide's transition
 * name (the Properties panel's transition select, sent with every save)
 * and `data-od-anim` with an optional inline delay and duration on an
 * element. The editor derives the effects block from those records, so
 * nothing here touches a style sheet the person owns.
 *
 * `create(ctx)` is given the editor's own operations (see editor/ribbon.js) and
 * answers the steps and refreshers the editor calls.
 */
(function (root) {
  'use strict';

  const TRANSITION_STRIP = Object.freeze(['none', 'fade', 'push', 'wipe', 'zoom']);
  const ANIMATION_STRIP = Object.freeze(['fade-in', 'rise', 'fly-in-left', 'zoom-in']);
  const DIRECTION_LABELS = Object.freeze({
    left: 'From left', right: 'From right', top: 'From top', bottom: 'From bottom',
    h: 'Horizontal', v: 'Vertical', in: 'In', out: 'Out',
  });
  const UNSUPPORTED_NOTE = 'This PowerPoint effect is not played here; its original is retained for PowerPoint ' +
    'export while transition settings are unchanged.';

  function directionLabel(direction) {
    return Object.prototype.hasOwnProperty.call(DIRECTION_LABELS, direction) ? DIRECTION_LABELS[direction] : String(direction);
  }

  // The attribute's value in a start tag, double-quoted, single-quoted or bare.
  function attributeIn(tag, name) {
    const re = new RegExp('\\s' + name.replace(/[-]/g, '\\-') + '\\s*=\\s*(?:"([^"]*)"|\'([^\']*)\'|([^\\s>"\']+))', 'i');
    const m = re.exec(tag);
    if (!m) return null;
    return m[1] !== undefined ? m[1] : m[2] !== undefined ? m[2] : m[3];
  }

  function create(ctx) {
    const { el, toast } = ctx;
    let transitionGallery = null;
    let animationGallery = null;

    const T = () => root.Transitions || null;
    const A = () => root.Animations || null;

    function select() {
      return el('slide-transition');
    }

    // ---- the galleries' demo styles ---------------------------------------------

    function buildEffectGalleryCss() {
      const style = el('effects-gallery-css');
      if (!style || style.textContent !== '') return;
      const rules = [];
      const t = T();
      if (t) {
        for (const name of t.NAMES) {
          const frames = t.keyframesFor(name);
          if (frames === '') continue;
          rules.push(frames);
          rules.push('[data-od-fx="t:' + name + '"]:hover .transition-demo { animation: ' + t.keyframeName(name) + ' 0.9s both }');
        }
      }
      const a = A();
      if (a) {
        for (const name of a.names()) {
          rules.push(a.keyframesFor(name));
          rules.push('[data-od-fx="a:' + name + '"]:hover .animation-demo { animation: ' + a.keyframeName(name) + ' 0.9s both }');
        }
      }
      style.textContent = rules.join('\n');
    }

    function decorateEffectTile(demoClass, key) {
      return (tile, item) => {
        tile.setAttribute('data-od-fx', key(item));
        if (item.base) tile.setAttribute('data-base', item.base);
        if (item.effect) tile.setAttribute('data-effect', item.effect);
        const icon = tile.querySelector('.gallery-icon');
        if (icon) {
          icon.classList.add('effect-stage');
          if (!item.none) {
            const demo = tile.ownerDocument.createElement('div');
            demo.className = demoClass;
            icon.appendChild(demo);
          }
        }
        if (demoClass === 'transition-demo' && tile.classList.contains('gallery-tile') && item.approximate) {
          const record = T() ? T().pdfFor(item.first) : null;
          const note = tile.ownerDocument.createElement('span');
          note.className = 'gallery-note';
          note.textContent = 'PDF: ' + (record ? record.style : '');
          tile.appendChild(note);
        }
      };
    }

    function wireStrip(id) {
      const strip = el(id);
      if (strip) for (const tile of strip.querySelectorAll('button[id]')) ctx.wire(tile.id);
    }

    // ---- transitions ------------------------------------------------------------

    function transitionItems() {
      const t = T();
      if (!t) return [];
      return t.baseNames().map((base) => {
        const directions = t.directionsFor(base);
        const first = base === 'none' ? 'none' : (t.resolve(base) || (directions.length ? base + '-' + directions[0] : base));
        const label = base === 'none' ? 'None' : t.TRANSITIONS[first].label;
        const cut = label.indexOf(' from ');
        return {
          id: base,
          base,
          name: base === 'none' ? 'None' : (cut >= 0 ? label.slice(0, cut) : label),
          icon: '',
          none: base === 'none',
          first,
          approximate: t.isApproximate(first),
        };
      });
    }

    function currentTransition() {
      const t = T();
      const box = select();
      const value = box ? box.value : '';
      const canonical = t ? t.resolve(value) : null;
      return canonical || 'none';
    }

    function refreshTransitionUI() {
      const t = T();
      const box = select();
      if (!t || !box) return;
      const current = currentTransition();
      const raw = box.value !== '' ? box.value : null;
      const unsupported = !!raw && raw.startsWith('pptx:') && t.resolve(raw) === null;
      // A name this build does not play is no tile's, not None's.
      const unknown = !!raw && t.resolve(raw) === null;
      const pptx = !!raw && raw.startsWith('pptx:');
      // A facilitator page has no transition of its own: the tab rests.
      const resting = ctx.editingFacilitator();
      const all = el('btn-apply-transition-all');
      if (all) all.disabled = pptx || resting;
      const base = t.parts(current).base;
      for (const id of ['transition-strip', 'transition-gallery']) {
        const host = el(id);
        if (!host) continue;
        for (const tile of host.querySelectorAll('[data-base]')) {
          tile.classList.toggle('active', !unknown && tile.getAttribute('data-base') === base);
          tile.disabled = resting;
        }
      }
      const more = el('btn-transition-more');
      if (more) more.disabled = resting;
      const preview = el('transition-preview');
      if (preview) preview.disabled = resting;
      const direction = el('transition-direction');
      if (direction) {
        const list = t.directionsFor(base);
        const doc = direction.ownerDocument;
        if (list.length === 0) {
          const option = doc.createElement('option');
          option.value = '';
          option.textContent = 'No options';
          direction.replaceChildren(option);
          direction.disabled = true;
        } else {
          direction.replaceChildren(...list.map((d) => {
            const option = doc.createElement('option');
            option.value = d;
            option.textContent = directionLabel(d);
            return option;
          }));
          const own = t.parts(current).direction;
          direction.value = own && list.includes(own) ? own : list[0];
          direction.disabled = resting;
        }
      }
      const note = el('transition-note');
      if (note) {
        const state = ctx.transitionState();
        let text = '';
        if (raw !== null && raw === state.importedValue) text = t.importNote(raw, state.importedSource) || '';
        if (text === '' && unsupported) text = UNSUPPORTED_NOTE;
        if (text === '' && t.isApproximate(current)) {
          text = 'PDF has no match for this; it exports as ' + t.pdfFor(current).style + '.';
        }
        note.textContent = text;
      }
    }

    function setTransition(name) {
      const box = select();
      if (!box) return;
      const value = name === 'none' || !name ? '' : name;
      ctx.ensureTransitionOption(value);
      box.value = value;
      ctx.transitionEdited();
      ctx.markDirty();
      refreshTransitionUI();
      replayEffects();
    }

    function chooseTransitionBase(base) {
      const t = T();
      if (!t) return;
      setTransition(t.compose(base, t.parts(currentTransition()).direction));
    }

    function buildTransitionGallery() {
      const G = root.RibbonGallery;
      const expander = el('btn-transition-more');
      const panel = el('transition-gallery');
      if (!G || !expander || !panel) return null;
      return G.create({
        strip: el('transition-strip'),
        expander,
        panel,
        items: transitionItems(),
        featured: TRANSITION_STRIP,
        idPrefix: 'transition-',
        decorate: decorateEffectTile('transition-demo', (item) => 't:' + item.first),
        onPick: (item) => chooseTransitionBase(item.base),
      });
    }

    function initTransitions() {
      buildEffectGalleryCss();
      transitionGallery = buildTransitionGallery();
      wireStrip('transition-strip');
      const more = el('btn-transition-more');
      if (more) {
        ctx.wire('btn-transition-more');
        more.addEventListener('click', () => {
          if (transitionGallery) transitionGallery.build();
          refreshTransitionUI();
        });
      }
      const direction = el('transition-direction');
      if (direction) {
        ctx.wire('transition-direction');
        direction.addEventListener('change', () => {
          const t = T();
          if (t) setTransition(t.compose(t.parts(currentTransition()).base, direction.value));
        });
      }
      ctx.onClick('transition-preview', () => replayEffects());
      ctx.onClick('btn-apply-transition-all', () => ctx.applyTransitionToAll());
      const box = select();
      if (box) {
        box.addEventListener('change', () => {
          refreshTransitionUI();
          replayEffects();
        });
      }
      refreshTransitionUI();
    }

    // ---- animations -------------------------------------------------------------

    function animationItems() {
      const a = A();
      if (!a) return [];
      const item = (effect, category, table) => ({ id: effect, effect, name: table[effect].label, icon: '', category });
      return [
        ...Object.keys(a.ENTRANCE).map((name) => item(name, 'Entrance', a.ENTRANCE)),
        ...Object.keys(a.EMPHASIS).map((name) => item(name, 'Emphasis', a.EMPHASIS)),
      ];
    }

    function selectedAttribute(name) {
      const sel = ctx.canvasSelection();
      const D = root.SlideDoc;
      if (!sel || !Array.isArray(sel.path) || !D) return null;
      const text = ctx.bodyText();
      const range = D.findElementRange(text, sel.path);
      if (!range) return null;
      return attributeIn(ctx.startTagOf(text.slice(range.start, range.end)), name);
    }

    function currentAnimation() {
      const a = A();
      if (!a) return null;
      const own = selectedAttribute('data-od-anim');
      if (own !== null) {
        const resolved = a.resolve(own);
        if (resolved) return resolved;
      }
      const classes = selectedAttribute('class');
      if (classes) {
        for (const token of classes.split(/\s+/)) {
          if (!token.startsWith('od-anim-')) continue;
          const resolved = a.resolve(token.slice('od-anim-'.length));
          if (resolved) return resolved;
        }
      }
      return null;
    }

    function refreshAnimationUI() {
      const current = currentAnimation();
      for (const id of ['animation-strip', 'animation-gallery']) {
        const host = el(id);
        if (!host) continue;
        for (const tile of host.querySelectorAll('[data-effect]')) {
          tile.classList.toggle('active', current !== null && tile.getAttribute('data-effect') === current);
        }
      }
    }

    function applyAnimation(name) {
      const delay = (el('anim-delay') && el('anim-delay').value) || '0s';
      const duration = (el('anim-duration') && el('anim-duration').value) || '';
      const done = ctx.mutateSelection((element) => {
        element.setAttribute('data-od-anim', name);
        if (delay === '0s') element.style.removeProperty('animation-delay');
        else element.style.setProperty('animation-delay', delay);
        if (duration === '') element.style.removeProperty('animation-duration');
        else element.style.setProperty('animation-duration', duration);
        const left = element.getAttribute('style');
        if (left !== null && left.trim() === '') element.removeAttribute('style');
      });
      if (!done) return;
      refreshAnimationUI();
      replayEffects();
      toast('Animation applied', 'success');
    }

    function clearAnimation() {
      const a = A();
      const done = ctx.mutateSelection((element) => {
        element.removeAttribute('data-od-anim');
        element.style.removeProperty('animation-delay');
        element.style.removeProperty('animation-duration');
        const left = element.getAttribute('style');
        if (left !== null && left.trim() === '') element.removeAttribute('style');
        for (const token of Array.from(element.classList)) {
          if (!token.startsWith('od-anim-')) continue;
          const rest = token.slice('od-anim-'.length);
          if (rest === 'slide-in' || (a && Object.prototype.hasOwnProperty.call(a.ENTRANCE, rest))) element.classList.remove(token);
        }
        if (element.classList.length === 0) element.removeAttribute('class');
      });
      if (!done) return;
      refreshAnimationUI();
      replayEffects();
      toast('Animation cleared', 'success');
    }

    function buildAnimationGallery() {
      const G = root.RibbonGallery;
      const expander = el('btn-anim-more');
      const panel = el('animation-gallery');
      if (!G || !expander || !panel) return null;
      return G.create({
        strip: el('animation-strip'),
        expander,
        panel,
        items: animationItems(),
        groups: ['Entrance', 'Emphasis'],
        featured: ANIMATION_STRIP,
        idPrefix: 'anim-',
        decorate: decorateEffectTile('animation-demo', (item) => 'a:' + item.effect),
        onPick: (item) => applyAnimation(item.effect),
      });
    }

    function initAnimations() {
      buildEffectGalleryCss();
      animationGallery = buildAnimationGallery();
      wireStrip('animation-strip');
      const more = el('btn-anim-more');
      if (more) {
        ctx.wire('btn-anim-more');
        more.addEventListener('click', () => {
          if (animationGallery) animationGallery.build();
          refreshAnimationUI();
        });
      }
      ctx.onClick('anim-clear', () => clearAnimation());
      ctx.onClick('anim-preview', () => replayEffects());
      for (const id of ['anim-delay', 'anim-duration']) {
        const box = el(id);
        if (!box) continue;
        ctx.wire(id);
        box.addEventListener('change', () => {
          const current = currentAnimation();
          if (current) applyAnimation(current);
        });
      }
    }

    // ---- replay -----------------------------------------------------------------

    // Frames reload rather than restart their animations. The canvas copy
    // carries a fresh bridge token on every drawing, so forgetting what it
    // shows reloads it; emptying it by hand would look to the bridge like a
    // load of some other page and cut the selection's channel.
    function replayEffects() {
      const side = el('slide-preview');
      if (side) side.srcdoc = '';
      ctx.forgetCanvasCopy();
      ctx.updatePreview();
    }

    return {
      initTransitions,
      initAnimations,
      refreshTransitionUI,
      refreshAnimationUI,
      replayEffects,
      setTransition,
      chooseTransitionBase,
      currentTransition,
      currentAnimation,
      transitionItems,
      animationItems,
      directionLabel,
    };
  }

  const published = Object.freeze({ create, TRANSITION_STRIP, ANIMATION_STRIP, directionLabel });
  if (typeof module === 'object' && module && module.exports) module.exports = published;
  else root.EffectsPanels = published;
})(typeof window !== 'undefined' ? window : globalThis);
