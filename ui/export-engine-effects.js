/* The PowerPoint writer's entrance effects and click actions. The writer
 * writes neither: an animated shape carries an effect mark in its name, a
 * shape with a click action an action mark at the end of its name and a
 * linked run an action mark at the start of its text; these passes write
 * each slide's `p:timing` and each `a:hlinkClick` with the relationship it
 * needs, and take the marks out. An effect or action that cannot be written
 * is dropped, never guessed.
 *
 * Adds to ExportEngine: `ANIM_OUT`, `ANIM_DEFAULT_MS`, `animMs`, `animOf`,
 * `withAnimMark`, `timingFor`, `animsInSlide`, `animsBack`,
 * `withActionMark`, `withLinkMarks`, `hlinkFor`, `actionsInSlide`,
 * `actionsBack`, and the passes over an open package (`animsIn`,
 * `actionsIn`).
 */
(function (root, install) {
  'use strict';
  const asModule = typeof module === 'object' && module && module.exports;
  const ExportEngine = asModule ? require('./export-engine-marks.js') : root.ExportEngine;
  if (!ExportEngine || typeof ExportEngine.addPart !== 'function' || !ExportEngine.scan) return;
  install(root, ExportEngine, asModule ? require : null);
  if (asModule) module.exports = ExportEngine;
})(typeof window !== 'undefined' ? window : globalThis, function (root, E, load) {
  'use strict';

  const { MARKS, scan, markText, withName, attrText, overPackage, eachPart, SLIDE_PART } = E;
  const hasOwn = Object.prototype.hasOwnProperty;
  const SHAPE_KINDS = ['sp', 'pic', 'graphicFrame', 'cxnSp'];
  const REL_NS = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships';
  const SLIDE_REL = REL_NS + '/slide';
  const LINK_REL = REL_NS + '/hyperlink';
  const MAX_MS = 3600000;
  const ANIM_DEFAULT_MS = 600;

  const row = (presetID, presetSubtype, drawn) => Object.freeze({ presetID, presetSubtype, drawn });
  const ANIM_OUT = Object.freeze({
    'fade-in': row(10, 0, 'fade'),
    rise: row(42, 0, 'rise'),
    sink: row(47, 0, 'sink'),
    'fly-in-down': row(2, 1, 'fly'),
    'fly-in-right': row(2, 2, 'fly'),
    'fly-in-up': row(2, 4, 'fly'),
    'fly-in-left': row(2, 8, 'fly'),
    'wipe-in-down': row(22, 1, 'wipe(down)'),
    'wipe-in-left': row(22, 2, 'wipe(left)'),
    'wipe-in-up': row(22, 4, 'wipe(up)'),
    'wipe-in-right': row(22, 8, 'wipe(right)'),
    'split-in-h': row(16, 42, 'barn(outHorizontal)'),
    'split-in-v': row(16, 37, 'barn(outVertical)'),
    'zoom-in': row(23, 16, 'zoom'),
    stretch: row(17, 10, 'stretch'),
    'grow-turn': row(10, 0, 'fade'),
    swivel: row(10, 0, 'fade'),
    'bounce-in': row(10, 0, 'fade'),
  });
  // Where a fly comes in from, by subtype: the start values of x and y.
  const FLY_FROM = {
    1: ['#ppt_x', '0-#ppt_h/2'],
    2: ['1+#ppt_w/2', '#ppt_y'],
    4: ['#ppt_x', '1+#ppt_h/2'],
    8: ['0-#ppt_w/2', '#ppt_y'],
  };

  // ---- entrance effects ---------------------------------------------------------

  /** A finite number rounded and clamped to 0..3,600,000; else null. */
  function animMs(v) {
    if (typeof v !== 'number' || !Number.isFinite(v)) return null;
    return Math.min(MAX_MS, Math.max(0, Math.round(v)));
  }

  function animations() {
    if (root.Animations && typeof root.Animations.resolve === 'function') return root.Animations;
    if (load) {
      try {
        return load('./animations.js');
      } catch (_) {
        return null;
      }
    }
    return null;
  }

  /** An effect as this export can write it, or null. */
  function animOf(anim) {
    if (!anim || typeof anim !== 'object' || typeof anim.name !== 'string') return null;
    const library = animations();
    let name = anim.name;
    if (library) {
      try {
        name = library.resolve(name);
      } catch (_) {
        name = null;
      }
    }
    if (typeof name !== 'string' || !hasOwn.call(ANIM_OUT, name)) return null;
    return { name, delayMs: animMs(anim.delayMs), durMs: animMs(anim.durMs) };
  }

  /** The effect mark for a shape with a writable `anim`. */
  function withAnimMark(shape, anims) {
    const effect = shape ? animOf(shape.anim) : null;
    if (!effect) return shape;
    anims.push(effect);
    return withName(shape, markText(MARKS.EFFECT_OPEN, anims.length - 1, MARKS.EFFECT_CLOSE));
  }

  /** A slide's `p:timing` for [shape id, effect, is text] entries, or null. */
  function timingFor(effects) {
    let id = 5;
    const entries = [];
    (Array.isArray(effects) ? effects : []).forEach((entry, k) => {
      if (!Array.isArray(entry)) return;
      const effect = animOf(entry[1]);
      const spid = String(entry[0]);
      if (!effect || !/^\d+$/.test(spid)) return;
      entries.push({ k, spid, effect, text: entry[2] === true, start: effect.delayMs === null ? 0 : effect.delayMs });
    });
    if (!entries.length) return null;
    entries.sort((a, b) => a.start - b.start || a.k - b.k);
    const target = (s) => '<p:tgtEl><p:spTgt spid="' + s + '"/></p:tgtEl>';
    const filter = (s, d, name) => '<p:animEffect transition="in" filter="' + name + '"><p:cBhvr><p:cTn id="' + (id++) +
      '" dur="' + d + '"/>' + target(s) + '</p:cBhvr></p:animEffect>';
    const prop = (s, d, attr, from, to) => '<p:anim calcmode="lin" valueType="num"><p:cBhvr additive="base"><p:cTn id="' + (id++) +
      '" dur="' + d + '" fill="hold"/>' + target(s) + '<p:attrNameLst><p:attrName>' + attr + '</p:attrName></p:attrNameLst></p:cBhvr>' +
      '<p:tavLst><p:tav tm="0"><p:val><p:strVal val="' + from + '"/></p:val></p:tav><p:tav tm="100000"><p:val><p:strVal val="' + to +
      '"/></p:val></p:tav></p:tavLst></p:anim>';
    let pars = '';
    for (const e of entries) {
      const out = ANIM_OUT[e.effect.name];
      const d = e.effect.durMs === null ? ANIM_DEFAULT_MS : e.effect.durMs;
      const appear = out.drawn === 'fade' && d === 0;
      const preset = appear ? 1 : out.presetID;
      const subtype = appear ? 0 : out.presetSubtype;
      const s = e.spid;
      let body = '<p:par><p:cTn id="' + (id++) + '" presetID="' + preset + '" presetClass="entr" presetSubtype="' + subtype +
        '" fill="hold" grpId="0" nodeType="withEffect"><p:stCondLst><p:cond delay="' + e.start + '"/></p:stCondLst><p:childTnLst>';
      body += '<p:set><p:cBhvr><p:cTn id="' + (id++) + '" dur="1" fill="hold"><p:stCondLst><p:cond delay="0"/></p:stCondLst></p:cTn>' +
        target(s) + '<p:attrNameLst><p:attrName>style.visibility</p:attrName></p:attrNameLst></p:cBhvr><p:to><p:strVal val="visible"/></p:to></p:set>';
      if (d > 0) {
        if (out.drawn === 'fly') {
          const from = FLY_FROM[out.presetSubtype];
          body += prop(s, d, 'ppt_x', from[0], '#ppt_x') + prop(s, d, 'ppt_y', from[1], '#ppt_y');
        } else if (out.drawn === 'rise' || out.drawn === 'sink') {
          body += filter(s, d, 'fade') + prop(s, d, 'ppt_y', out.drawn === 'rise' ? '#ppt_y+.1' : '#ppt_y-.1', '#ppt_y');
        } else if (out.drawn === 'zoom') {
          body += prop(s, d, 'ppt_w', '0', '#ppt_w') + prop(s, d, 'ppt_h', '0', '#ppt_h');
        } else if (out.drawn === 'stretch') {
          body += prop(s, d, 'ppt_w', '0', '#ppt_w');
        } else {
          body += filter(s, d, out.drawn);
        }
      }
      pars += body + '</p:childTnLst></p:cTn></p:par>';
    }
    const built = [];
    for (const e of entries) if (e.text && built.indexOf(e.spid) < 0) built.push(e.spid);
    const slideTarget = '<p:tgtEl><p:sldTgt/></p:tgtEl>';
    return '<p:timing><p:tnLst><p:par><p:cTn id="1" dur="indefinite" restart="never" nodeType="tmRoot"><p:childTnLst>' +
      '<p:seq concurrent="1" nextAc="seek"><p:cTn id="2" dur="indefinite" nodeType="mainSeq"><p:childTnLst><p:par>' +
      '<p:cTn id="3" fill="hold"><p:stCondLst><p:cond delay="indefinite"/><p:cond evt="onBegin" delay="0"><p:tn val="2"/></p:cond>' +
      '</p:stCondLst><p:childTnLst><p:par><p:cTn id="4" fill="hold"><p:stCondLst><p:cond delay="0"/></p:stCondLst><p:childTnLst>' +
      pars + '</p:childTnLst></p:cTn></p:par></p:childTnLst></p:cTn></p:par></p:childTnLst></p:cTn>' +
      '<p:prevCondLst><p:cond evt="onPrev" delay="0">' + slideTarget + '</p:cond></p:prevCondLst>' +
      '<p:nextCondLst><p:cond evt="onNext" delay="0">' + slideTarget + '</p:cond></p:nextCondLst></p:seq>' +
      '</p:childTnLst></p:cTn></p:par></p:tnLst>' +
      (built.length ? '<p:bldLst>' + built.map((s) => '<p:bldP spid="' + s + '" grpId="0" animBg="1"/>').join('') + '</p:bldLst>' : '') +
      '</p:timing>';
  }

  const EFFECT_MARK = /\uE00D(\d+)\uE00E/;
  const EFFECT_MARKS = /\uE00D\d*\uE00E?|\uE00E/g;

  /**
   * One slide's effects: the marked shapes' ids, the marks out, and the
   * slide's timing when it has none yet. A shape written twice (the two
   * copies of a kept equation) is listed once.
   */
  function animsInSlide(xml, anims) {
    if (xml.indexOf(MARKS.EFFECT_OPEN) < 0) return xml;
    const list = [];
    const seen = new Set();
    let out = scan.replacePieces(xml, scan.shapePieces(xml, SHAPE_KINDS, false), (piece, kind) => {
      if (piece.indexOf(MARKS.EFFECT_OPEN) < 0) return piece;
      const tag = scan.firstTag(piece, 'p:cNvPr', true);
      const m = tag && EFFECT_MARK.exec(tag.tag);
      if (m && !seen.has(tag.id)) {
        const effect = Array.isArray(anims) ? anims[Number(m[1])] : undefined;
        if (effect) {
          seen.add(tag.id);
          list.push([tag.id, effect, kind === 'sp' && piece.indexOf('<p:txBody>') >= 0]);
        }
      }
      return piece.replace(EFFECT_MARKS, '');
    });
    out = out.replace(EFFECT_MARKS, '');
    if (!list.length || out.indexOf('<p:timing') >= 0) return out;
    const timing = timingFor(list);
    if (!timing) return out;
    const cSld = out.indexOf('</p:cSld>');
    const ext = cSld >= 0 ? out.indexOf('<p:extLst', cSld) : -1;
    const at = ext >= 0 ? ext : out.lastIndexOf('</p:sld>');
    if (at < 0) return out;
    return out.slice(0, at) + timing + out.slice(at);
  }

  function animsIn(pkg, anims) {
    if (!anims || !anims.length) return undefined;
    return eachPart(pkg, (n) => SLIDE_PART.test(n), (xml) => animsInSlide(xml, anims));
  }

  // ---- click actions and links ------------------------------------------------

  /** The mark for a shape's click action, always the last of its name. */
  function withActionMark(shape, actions) {
    if (!shape || typeof shape.action !== 'string') return shape;
    actions.push({ action: shape.action, tip: typeof shape.actionTip === 'string' ? shape.actionTip : null });
    return withName(shape, markText(MARKS.ACTION_OPEN, actions.length - 1, MARKS.ACTION_CLOSE));
  }

  /** The action mark in front of each linked run's text. */
  function withLinkMarks(runs, actions) {
    return runs.map((run) => {
      if (!run || !run.link || typeof run.link.action !== 'string' || typeof run.omml === 'string') return run;
      const text = typeof run.text === 'string' ? run.text : '';
      if (text.charAt(0) === MARKS.EQUATION_OPEN) return run;
      actions.push({ action: run.link.action, tip: typeof run.link.tip === 'string' ? run.link.tip : null });
      return Object.assign({}, run, { text: markText(MARKS.ACTION_OPEN, actions.length - 1, MARKS.ACTION_CLOSE) + text });
    });
  }

  const JUMPS = { next: 'nextslide', previous: 'previousslide', first: 'firstslide', last: 'lastslide' };

  /** Where an action goes: {action, rel} or null when it cannot be written. */
  function hlinkFor(action, slideIds) {
    if (typeof action !== 'string') return null;
    if (hasOwn.call(JUMPS, action)) return { action: 'ppaction://hlinkshowjump?jump=' + JUMPS[action], rel: null };
    const ids = Array.isArray(slideIds) ? slideIds : [];
    if (action.startsWith('slide:')) {
      const target = action.slice(6);
      let n = 0;
      if (/^#\d+$/.test(target)) n = Number(target.slice(1));
      else n = ids.indexOf(target) + 1;
      if (!(Number.isSafeInteger(n) && n >= 1) || (ids.length && n > ids.length)) return null;
      return { action: 'ppaction://hlinksldjump', rel: { type: SLIDE_REL, target: 'slide' + n + '.xml', external: false } };
    }
    if (action.startsWith('url:')) {
      const address = action.slice(4).trim();
      if (!/^(?:https?:\/\/|mailto:)/i.test(address)) return null;
      return { action: null, rel: { type: LINK_REL, target: address, external: true } };
    }
    return null;
  }

  function hlinkXml(link, relId, tip) {
    return '<a:hlinkClick xmlns:r="' + REL_NS + '" r:id="' + (link.rel ? relId : '') + '"' +
      (link.action ? ' action="' + attrText(link.action) + '"' : '') +
      (typeof tip === 'string' ? ' tooltip="' + attrText(tip) + '"' : '') + '/>';
  }

  function relXml(relId, rel) {
    return '<Relationship Id="' + relId + '" Type="' + rel.type + '" Target="' + attrText(rel.target) + '"' +
      (rel.external ? ' TargetMode="External"' : '') + '/>';
  }

  const LINK_AFTER = ['a:hlinkMouseOver', 'a:rtl', 'a:extLst'];

  /** One slide's actions: {xml, added} (relationship elements to add). */
  function actionsInSlide(xml, hasRels, actions, slideIds) {
    const list = Array.isArray(actions) ? actions : [];
    const added = [];
    const given = new Set();
    const relate = (relId, rel) => {
      if (!given.has(relId)) {
        given.add(relId);
        added.push(relXml(relId, rel));
      }
    };
    // Each action number is looked up and written once, however many
    // shapes carry it.
    const known = new Map();
    const writable = (n) => {
      if (known.has(n)) return known.get(n);
      const act = list[n];
      const link = act ? hlinkFor(act.action, slideIds) : null;
      const w = !link || (link.rel && !hasRels) ? null : { link, tip: act.tip, shape: null, run: null };
      known.set(n, w);
      return w;
    };
    let out = xml;
    if (out.indexOf(MARKS.ACTION_OPEN) < 0) return { xml: out, added };
    out = scan.replaceActionTags(out, (t) => {
      const name = t.before !== '' ? t.before : 'Link ' + (t.number + 1);
      const tag = t.tag.replace(t.name[0], ' name="' + name + '"');
      const w = writable(t.number);
      if (!w) return tag + (t.closed ? '</p:cNvPr>' : '');
      const relId = 'rIdAct' + (t.number + 1);
      if (w.link.rel) relate(relId, w.link.rel);
      if (w.shape === null) w.shape = hlinkXml(w.link, relId, w.tip);
      const open = t.selfClosed ? tag.slice(0, -2).trimEnd() + '>' : tag;
      return open + w.shape + (t.selfClosed || t.closed ? '</p:cNvPr>' : '');
    });
    out = scan.replaceLinkRuns(out, (r) => {
      let props = r.props;
      let inner = '';
      let openTag = props;
      if (!r.selfClosed) {
        const g = props.indexOf('>');
        openTag = props.slice(0, g + 1);
        inner = scan.withoutElements(props.slice(g + 1, props.length - 8), 'a:hlinkClick');
      } else {
        openTag = props.slice(0, -2).trimEnd() + '>';
      }
      const w = writable(r.number);
      if (w) {
        const relId = 'rIdLink' + (r.number + 1);
        if (w.link.rel) relate(relId, w.link.rel);
        if (w.run === null) w.run = hlinkXml(w.link, relId, w.tip);
        let at = -1;
        for (const name of LINK_AFTER) {
          const found = scan.firstTag(inner, name, false);
          if (found && (at < 0 || found.start < at)) at = found.start;
        }
        inner = at < 0 ? inner + w.run : inner.slice(0, at) + w.run + inner.slice(at);
      }
      props = inner === '' ? openTag.slice(0, -1) + '/>' : openTag + inner + '</a:rPr>';
      return props + '<a:t>';
    });
    if (out.indexOf(MARKS.ACTION_OPEN) >= 0 || out.indexOf(MARKS.ACTION_CLOSE) >= 0) out = out.replace(/\uE002\d*\uE003?|\uE003/g, '');
    return { xml: out, added };
  }

  async function actionsIn(pkg, actions, slideIds) {
    if (!actions || !actions.length) return;
    for (const name of pkg.slides()) {
      const xml = await pkg.read(name);
      if (xml === null || xml.indexOf(MARKS.ACTION_OPEN) < 0) continue;
      const rels = name.replace(/^ppt\/slides\/(slide\d+\.xml)$/, 'ppt/slides/_rels/$1.rels');
      const hasRels = pkg.has(rels);
      const done = actionsInSlide(xml, hasRels, actions, slideIds);
      pkg.write(name, done.xml);
      if (done.added.length && hasRels) {
        const relXmlText = await pkg.read(rels);
        const at = relXmlText.indexOf('</Relationships>');
        if (at >= 0) pkg.write(rels, relXmlText.slice(0, at) + done.added.join('') + relXmlText.slice(at));
      }
    }
  }

  E.addPart({
    ANIM_OUT,
    ANIM_DEFAULT_MS,
    animMs,
    animOf,
    withAnimMark,
    timingFor,
    animsInSlide,
    animsIn,
    animsBack: (data, anims) => (anims && anims.length ? overPackage(data, (pkg) => animsIn(pkg, anims)) : Promise.resolve(data)),
    withActionMark,
    withLinkMarks,
    hlinkFor,
    actionsInSlide,
    actionsIn,
    actionsBack: (data, actions, slideIds) => (actions && actions.length
      ? overPackage(data, (pkg) => actionsIn(pkg, actions, slideIds)) : Promise.resolve(data)),
  });
});
