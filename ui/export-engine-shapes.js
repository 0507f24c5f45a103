/* The PowerPoint writer's shape passes: groups (the writer writes none), a
 * picture's recolouring and crop, gradient fills on shapes, gradient slide
 * backgrounds, and the number formats of a scatter chart's axes. The marks
 * they read (group, picture) are put on at emission by the functions at the
 * top; every value that reaches the XML is checked again here, since it was
 * built from what a slide says.
 *
 * Adds to ExportEngine: `withGroupMark`, `withPictureMark`,
 * `withGradientMark`, `recolourXml`, `cropXml`, `gradFillXml`,
 * `groupsInSlide`, `picturesInSlide`, `backgroundsInSlide`,
 * `scatterInChart`, `groupsBack`, `picturesBack`, `backgroundsBack`,
 * `scatterAxes`, and the passes over an open package (`groupsIn`,
 * `picturesIn`, `backgroundsIn`, `scatterIn`).
 */
(function (root, install) {
  'use strict';
  const asModule = typeof module === 'object' && module && module.exports;
  const ExportEngine = asModule ? require('./export-engine-marks.js') : root.ExportEngine;
  if (!ExportEngine || typeof ExportEngine.addPart !== 'function' || !ExportEngine.scan) return;
  install(root, ExportEngine);
  if (asModule) module.exports = ExportEngine;
})(typeof window !== 'undefined' ? window : globalThis, function (root, E) {
  'use strict';

  const { MARKS, scan, markText, withName, overPackage, eachPart, SLIDE_PART } = E;
  const CHART_PART = /^ppt\/charts\/chart\d+\.xml$/;
  const SHAPE_KINDS = ['sp', 'pic', 'graphicFrame', 'cxnSp'];
  const HEX = /^[0-9A-F]{6}$/;
  const GROUP_MARK = /\uE004(\d+)\uE005/;
  const PICTURE_MARK = /\uE010(\d+)\uE011/;

  const isNumber = (v) => typeof v === 'number' && Number.isFinite(v);
  const within = (v, lo, hi) => isNumber(v) && v >= lo && v <= hi;
  const srgb = (hex, inner) => '<a:srgbClr val="' + hex + '"' + (inner ? '>' + inner + '</a:srgbClr>' : '/>');

  // ---- marks at emission ----------------------------------------------------

  /** The group mark: the shape's `group` key listed once, its number named. */
  function withGroupMark(shape, groups) {
    if (!shape || typeof shape.group !== 'string' || shape.group === '') return shape;
    let n = groups.indexOf(shape.group);
    if (n < 0) {
      groups.push(shape.group);
      n = groups.length - 1;
    }
    return withName(shape, markText(MARKS.GROUP_OPEN, n, MARKS.GROUP_CLOSE));
  }

  /** The picture mark for an image with a recolouring or a crop. */
  function withPictureMark(shape, pictures) {
    if (!shape || shape.type !== 'image') return shape;
    const effects = recolourXml(shape.recolour);
    const crop = cropXml(shape.crop);
    if (!effects && !crop) return shape;
    pictures.push({ effects, crop });
    return withName(shape, markText(MARKS.PICTURE_OPEN, pictures.length - 1, MARKS.PICTURE_CLOSE));
  }

  /** The picture mark carrying a gradient fill, for a shape, text or list. */
  function withGradientMark(shape, pictures) {
    if (!shape || (shape.type !== 'shape' && shape.type !== 'text' && shape.type !== 'bullets')) return shape;
    const gradFill = gradFillXml(shape.gradient);
    if (!gradFill) return shape;
    pictures.push({ gradFill });
    return withName(shape, markText(MARKS.PICTURE_OPEN, pictures.length - 1, MARKS.PICTURE_CLOSE));
  }

  // ---- the XML of a look ----------------------------------------------------

  /** What goes inside a picture's `a:blip` for its recolouring, or "". */
  function recolourXml(r) {
    if (!r || typeof r !== 'object') return '';
    let out = '';
    const clr = r.clr;
    if (Array.isArray(clr) && clr.length === 3 && HEX.test(clr[0]) && HEX.test(clr[1]) && within(clr[2], 0, 1)) {
      const alpha = Math.round(clr[2] * 100000);
      out += '<a:clrChange><a:clrFrom>' + srgb(clr[0]) + '</a:clrFrom><a:clrTo>' +
        srgb(clr[1], alpha < 100000 ? '<a:alpha val="' + alpha + '"/>' : '') + '</a:clrTo></a:clrChange>';
    }
    if (within(r.bilevel, 0, 1)) out += '<a:biLevel thresh="' + Math.round(r.bilevel * 100000) + '"/>';
    const duo = r.duotone;
    if (Array.isArray(duo) && duo.length === 2 && HEX.test(duo[0]) && HEX.test(duo[1])) {
      out += '<a:duotone>' + srgb(duo[0]) + srgb(duo[1]) + '</a:duotone>';
    }
    if (r.grey === true) out += '<a:grayscl/>';
    const lum = r.lum;
    if (Array.isArray(lum) && lum.length === 2 && within(lum[0], -1, 1) && within(lum[1], -1, 1)) {
      out += '<a:lum bright="' + Math.round(lum[0] * 100000) + '" contrast="' + Math.round(lum[1] * 100000) + '"/>';
    }
    return out;
  }

  /** A crop as an `a:srcRect`, or "". */
  function cropXml(c) {
    if (!c || typeof c !== 'object') return '';
    const sides = ['l', 't', 'r', 'b'];
    const v = {};
    for (const k of sides) {
      if (!(isNumber(c[k]) && c[k] > -10 && c[k] < 1)) return '';
      v[k] = Math.round(c[k] * 100000);
    }
    if (v.l + v.r >= 99000 || v.t + v.b >= 99000) return '';
    const attrs = sides.filter((k) => v[k] !== 0).map((k) => ' ' + k + '="' + v[k] + '"').join('');
    return attrs ? '<a:srcRect' + attrs + '/>' : '';
  }

  /** A gradient spec (PptxUnits.gradientSpec) as an `a:gradFill`, or "". */
  function gradFillXml(g) {
    if (!g || typeof g !== 'object' || !Array.isArray(g.stops)) return '';
    const stops = g.stops;
    if (stops.length < 2 || stops.length > 32) return '';
    let list = '';
    for (const s of stops) {
      if (!s || typeof s !== 'object' || typeof s.color !== 'string' || !HEX.test(s.color) || !within(s.pos, 0, 1)) return '';
      const t = s.transparency;
      const alpha = isNumber(t) && t > 0 && t <= 100 ? '<a:alpha val="' + Math.round((100 - t) * 1000) + '"/>' : '';
      list += '<a:gs pos="' + Math.round(s.pos * 100000) + '">' + srgb(s.color, alpha) + '</a:gs>';
    }
    let way;
    if (g.type === 'linear') {
      if (!isNumber(g.angle)) return '';
      const css = (((g.angle - 90) % 360) + 360) % 360;
      way = '<a:lin ang="' + (Math.round(css * 60000) % 21600000) + '" scaled="0"/>';
    } else if (g.type === 'radial') {
      if (!within(g.cx, 0, 1) || !within(g.cy, 0, 1)) return '';
      const l = Math.round(g.cx * 100000);
      const t = Math.round(g.cy * 100000);
      way = '<a:path path="' + (g.circle === true ? 'circle' : 'rect') + '"><a:fillToRect l="' + l + '" t="' + t +
        '" r="' + (100000 - l) + '" b="' + (100000 - t) + '"/></a:path>';
    } else {
      return '';
    }
    return '<a:gradFill rotWithShape="1"><a:gsLst>' + list + '</a:gsLst>' + way + '</a:gradFill>';
  }

  // ---- groups -----------------------------------------------------------------

  function boxOf(piece) {
    const off = /<a:off\s+x="(-?\d+)"\s+y="(-?\d+)"/.exec(piece);
    const ext = /<a:ext\s+cx="(\d+)"\s+cy="(\d+)"/.exec(piece);
    if (!off || !ext) return null;
    const x = Number(off[1]);
    const y = Number(off[2]);
    return { x, y, r: x + Number(ext[1]), b: y + Number(ext[2]) };
  }

  function groupsInSlide(xml, groups) {
    if (xml.indexOf(MARKS.GROUP_OPEN) < 0) return xml;
    let next = scan.greatestCnvId(xml) + 1;
    const pieces = scan.shapePieces(xml, SHAPE_KINDS, true);
    // The slide as parts: text between pieces, and pieces with their group.
    const parts = [];
    let at = 0;
    for (const p of pieces) {
      parts.push({ text: xml.slice(at, p.start), group: null, piece: false });
      const text = xml.slice(p.start, p.end);
      const m = GROUP_MARK.exec(text);
      parts.push({ text: m ? text.replace(/\uE004\d+\uE005/g, '') : text, group: m ? Number(m[1]) : null, piece: true });
      at = p.end;
    }
    parts.push({ text: xml.slice(at), group: null, piece: false });
    let out = '';
    for (let i = 0; i < parts.length;) {
      const part = parts[i];
      if (part.group === null) {
        out += part.text;
        i += 1;
        continue;
      }
      const members = [part];
      let j = i + 1;
      for (;;) {
        if (j < parts.length && parts[j].group === part.group) {
          members.push(parts[j]);
          j += 1;
        } else if (j + 1 < parts.length && parts[j].group === null && parts[j].text.trim() === '' && parts[j + 1].group === part.group) {
          members.push(parts[j + 1]);
          j += 2;
        } else {
          break;
        }
      }
      i = j;
      const boxes = members.map((m) => boxOf(m.text));
      if (members.length < 2 || boxes.some((b) => !b)) {
        out += members.map((m) => m.text).join('');
        continue;
      }
      const bounds = boxes.reduce((a, b) => ({
        x: Math.min(a.x, b.x), y: Math.min(a.y, b.y), r: Math.max(a.r, b.r), b: Math.max(a.b, b.b),
      }));
      const x = bounds.x;
      const y = bounds.y;
      const cx = bounds.r - x;
      const cy = bounds.b - y;
      const key = part.group < groups.length ? String(groups[part.group]) : '';
      const name = (key.startsWith('group:') ? 'Group ' : 'Diagram ') + (part.group + 1);
      const xfrm = '<a:off x="' + x + '" y="' + y + '"/><a:ext cx="' + cx + '" cy="' + cy + '"/><a:chOff x="' + x + '" y="' + y +
        '"/><a:chExt cx="' + cx + '" cy="' + cy + '"/>';
      out += '<p:grpSp><p:nvGrpSpPr><p:cNvPr id="' + next + '" name="' + name + '"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>' +
        '<p:grpSpPr><a:xfrm>' + xfrm + '</a:xfrm></p:grpSpPr>' + members.map((m) => m.text).join('') + '</p:grpSp>';
      next += 1;
    }
    if (out.indexOf(MARKS.GROUP_OPEN) < 0 && out.indexOf(MARKS.GROUP_CLOSE) < 0) return out;
    return out.replace(/\uE004\d*\uE005?|\uE005/g, '');
  }

  // ---- pictures and gradient fills ------------------------------------------------

  function entryOf(piece, pictures) {
    const tag = scan.firstTag(piece, 'p:cNvPr', false);
    const m = tag && PICTURE_MARK.exec(tag.tag);
    if (!m) return null;
    const n = Number(m[1]);
    return n < pictures.length ? pictures[n] : null;
  }

  function pictureIn(piece, entry) {
    let out = piece;
    const effects = entry && typeof entry.effects === 'string' ? entry.effects : '';
    const crop = entry && typeof entry.crop === 'string' ? entry.crop : '';
    if (crop) {
      const old = scan.firstSelfClosed(out, 'a:srcRect');
      if (old) {
        out = out.slice(0, old.start) + crop + out.slice(old.end);
      } else {
        const blip = scan.firstSelfClosed(out, 'a:blip');
        const openEnd = out.indexOf('</a:blip>');
        if (blip && (openEnd < 0 || blip.start < openEnd)) out = out.slice(0, blip.end) + crop + out.slice(blip.end);
        else if (openEnd >= 0) out = out.slice(0, openEnd + 9) + crop + out.slice(openEnd + 9);
      }
    }
    if (effects) {
      out = scan.replaceFirstBlip(out, (tag, fades, selfClosed) => (selfClosed
        ? tag.slice(0, -2).replace(/\s+$/, '') + '>' + effects + '</a:blip>'
        : tag + fades + effects));
    }
    return out;
  }

  function picturesInSlide(xml, pictures) {
    if (xml.indexOf(MARKS.PICTURE_OPEN) < 0) return xml;
    const list = Array.isArray(pictures) ? pictures : [];
    const out = scan.replacePieces(xml, scan.shapePieces(xml, ['sp', 'pic'], false), (piece, kind) => {
      if (piece.indexOf(MARKS.PICTURE_OPEN) < 0) return piece;
      const entry = entryOf(piece, list);
      const bare = piece.replace(/\uE010\d+\uE011/g, '');
      if (!entry) return bare;
      if (kind === 'sp') {
        if (typeof entry.gradFill !== 'string' || !entry.gradFill) return bare;
        return scan.replaceFirstSpPr(bare, (tag, middle, token) => tag + scan.swapFill(middle, entry.gradFill) + token);
      }
      return pictureIn(bare, entry);
    });
    if (out.indexOf(MARKS.PICTURE_OPEN) < 0 && out.indexOf(MARKS.PICTURE_CLOSE) < 0) return out;
    return out.replace(/\uE010\d*\uE011?|\uE011/g, '');
  }

  // ---- backgrounds ----------------------------------------------------------------

  function backgroundsInSlide(xml, gradFill) {
    if (typeof gradFill !== 'string' || !gradFill) return xml;
    const bg = xml.indexOf('<p:bg>');
    if (bg < 0) return xml;
    const head = /^<p:bg>\s*<p:bgPr\b[^<>]*>\s*/.exec(xml.slice(bg, bg + 4096));
    if (!head) return xml;
    const at = bg + head[0].length;
    if (xml.startsWith('<a:noFill/>', at)) return xml.slice(0, at) + gradFill + xml.slice(at + 11);
    if (xml.startsWith('<a:solidFill>', at)) {
      const end = xml.indexOf('</a:solidFill>', at);
      if (end >= 0) return xml.slice(0, at) + gradFill + xml.slice(end + 14);
    }
    return xml;
  }

  // ---- scatter axes -------------------------------------------------------------

  function scatterInChart(xml) {
    if (xml.indexOf('<c:scatterChart>') < 0) return xml;
    const axes = scan.elementsOf(xml, 'c:valAx');
    const posOf = (ax) => {
      const m = /<c:axPos\s+val="([a-z])"/.exec(xml.slice(ax.start, ax.end));
      return m ? m[1] : '';
    };
    const across = axes.find((ax) => posOf(ax) === 'b' || posOf(ax) === 't');
    const up = axes.find((ax) => posOf(ax) === 'l' || posOf(ax) === 'r');
    if (!across) return xml;
    const acrossText = xml.slice(across.start, across.end);
    const fmt = /<c:numFmt\b[^<>]*?\sformatCode="([^"]*)"/.exec(acrossText);
    if (!fmt || fmt[1] === 'General') return xml;
    const code = fmt[1];
    const edits = [{ start: across.start, end: across.end, text: acrossText.replace('sourceLinked="1"', 'sourceLinked="0"') }];
    if (up) {
      const upText = xml.slice(up.start, up.end);
      edits.push({ start: up.start, end: up.end, text: upText.replace(/(<c:numFmt\b[^<>]*?\sformatCode=")[^"]*"/, '$1General"') });
    }
    for (const xv of scan.elementsOf(xml, 'c:xVal')) {
      const text = xml.slice(xv.start, xv.end);
      const m = /<c:formatCode>([^<]*)<\/c:formatCode>/.exec(text);
      if (m && m[1] === 'General') edits.push({ start: xv.start, end: xv.end, text: text.slice(0, m.index) + '<c:formatCode>' + code + '</c:formatCode>' + text.slice(m.index + m[0].length) });
    }
    edits.sort((a, b) => a.start - b.start);
    let k = 0;
    return scan.replacePieces(xml, edits, () => edits[k++].text);
  }

  // ---- the passes -----------------------------------------------------------

  const groupsIn = (pkg, groups) => eachPart(pkg, (n) => SLIDE_PART.test(n), (xml) => groupsInSlide(xml, groups || []));

  function picturesIn(pkg, pictures) {
    if (!pictures || !pictures.length) return undefined;
    return eachPart(pkg, (n) => SLIDE_PART.test(n), (xml) => picturesInSlide(xml, pictures));
  }

  async function backgroundsIn(pkg, backgrounds) {
    if (!Array.isArray(backgrounds) || !backgrounds.some((b) => typeof b === 'string' && b)) return;
    for (let k = 0; k < backgrounds.length; k += 1) {
      const fill = backgrounds[k];
      const name = 'ppt/slides/slide' + (k + 1) + '.xml';
      if (typeof fill !== 'string' || !fill || !pkg.has(name)) continue;
      pkg.write(name, backgroundsInSlide(await pkg.read(name), fill));
    }
  }

  const scatterIn = (pkg) => eachPart(pkg, (n) => CHART_PART.test(n), (xml) => scatterInChart(xml));

  E.addPart({
    withGroupMark,
    withPictureMark,
    withGradientMark,
    recolourXml,
    cropXml,
    gradFillXml,
    groupsInSlide,
    picturesInSlide,
    backgroundsInSlide,
    scatterInChart,
    groupsIn,
    picturesIn,
    backgroundsIn,
    scatterIn,
    groupsBack: (data, groups) => overPackage(data, (pkg) => groupsIn(pkg, groups)),
    picturesBack: (data, pictures) => (pictures && pictures.length ? overPackage(data, (pkg) => picturesIn(pkg, pictures)) : Promise.resolve(data)),
    backgroundsBack: (data, backgrounds) => (Array.isArray(backgrounds) && backgrounds.some((b) => typeof b === 'string' && b)
      ? overPackage(data, (pkg) => backgroundsIn(pkg, backgrounds)) : Promise.resolve(data)),
    scatterAxes: (data) => overPackage(data, scatterIn),
  });
});
