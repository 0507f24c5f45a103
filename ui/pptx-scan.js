/* PptxScan: what a deck made from a PowerPoint package does not carry, in
 * the words a person reads.
 *
 * It reads the package the way a person would audit it before anything is
 * changed: every construct it knows is carried (silent), recognised and not
 * carried or carried only in part (a row, counted per slide and grouped), or
 * routine markup that carries no intent (silent); every other element on a
 * slide and every other part of the package is named as other content.
 * Nothing recognised goes without a word.
 *
 * It touches neither the host nor the document: bytes and the page's zip
 * library in, counts out, and `lines` words them. The package is read under
 * the limits of the host's PowerPoint reader, through `ZipLimits`.
 *
 * Every counting rule reads a slide's text forward once, also a text full of
 * start tags that never end: a search remembers its last answer and reuses
 * it for every later question up to it, and the rules only ask at growing
 * positions. No regular expression ever runs over the package's text.
 */
(function (root, factory) {
  'use strict';
  if (typeof module === 'object' && module && module.exports) {
    module.exports = factory(require('./zip-limits.js'), root);
  } else {
    root.PptxScan = factory(root.ZipLimits, root);
  }
})(typeof window !== 'undefined' ? window : globalThis, function (ZipLimits, root) {
  'use strict';
  if (!ZipLimits) throw new Error('pptx-scan needs zip-limits to be loaded before it.');

  const KEPT_NOTE = 'Saved to PowerPoint, it is written back as it was, unless what it is on is changed here.';
  const NO_ZIP = 'no JSZip to read the package with';

  // ---- What the scan knows ------------------------------------------------

  const ROWS = Object.freeze([
    ['animation', 'lost', '%N% animation effect%S% on %WHERE% with no match in Deck (exits, emphasis, motion paths, effects started by clicking a shape, and entrances such as random bars or wheel): not played here.'],
    ['animation-start', 'degraded', '%N% entrance effect%S% on %WHERE% waited for a click or came in a paragraph at a time: here the whole shape comes in, in turn, once the slide opens.'],
    ['group', 'degraded', '%N% group%S% on %WHERE%: each becomes one Deck group; a group inside a group is merged into it.'],
    ['flip', 'degraded', '%N% flipped shape%S% on %WHERE%: drawn unflipped.'],
    ['effects', 'lost', 'Glows, reflections, soft edges and other effects on %WHERE%: not kept.'],
    ['shadow', 'lost', 'Shadows on pictures and on text on %WHERE%: not kept.'],
    ['custom-shape', 'degraded', '%N% hand-drawn shape%S% worked out from formulas on %WHERE%: drawn as a rectangle.'],
    ['custom-shape-other', 'degraded', '%N% hand-drawn shape%S% on %WHERE% with points far outside the shape, too many points, or parts that differ in fill: drawn as a rectangle.'],
    ['gradient', 'lost', '%N% gradient or pattern fill%S% on lines, text, table cells or groups on %WHERE%: not kept.'],
    ['equation', 'unverified', '%N% equation%S% on %WHERE%: drawn from PowerPoint\'s equations, and written back to PowerPoint as they were; check how they look on those slides.'],
    ['smartart', 'lost', 'SmartArt on %WHERE%: not kept.'],
    ['media', 'lost', 'Audio or video on %WHERE%: not kept.'],
    ['ole', 'lost', '%N% embedded object%S% on %WHERE%: not kept.'],
    ['ink', 'lost', 'Ink drawings on %WHERE%: not kept.'],
    ['hyperlink', 'lost', '%N% link%S% in table text on %WHERE%: the words stay, the link does not.'],
    ['picture-effects', 'lost', '%N% picture%S% recoloured in other ways (hue, replaced colour, transparency effects) on %WHERE%: shown without it.'],
    ['picture-crop', 'degraded', '%N% picture%S% cropped to almost nothing on %WHERE%: saved to PowerPoint as a picture of how they look.'],
    ['connector-glue', 'lost', '%N% connector end%S% attached to shapes on %WHERE%: the lines stay, but no longer follow the shapes when they move.'],
    ['line-style', 'lost', '%N% sketch-style line%S% on %WHERE%: drawn as plain lines.'],
    ['line-dash', 'degraded', '%N% dashed outline%S% on rectangles or ovals on %WHERE%: drawn and saved as the nearest plain dash or dot.'],
  ].map(([id, fate, line]) => Object.freeze({ id, fate, line })));

  // The element names the import reads.
  const CARRIED_READ = Object.freeze([
    'p:sp', 'p:pic', 'p:cxnSp', 'p:graphicFrame', 'p:grpSp', 'p:grpSpPr', 'p:spPr', 'p:ph', 'p:style', 'a:xfrm',
    'a:off', 'a:ext', 'a:chOff', 'a:chExt', 'a:p', 'a:r', 'a:rPr', 'a:t', 'a:pPr', 'a:br', 'a:buChar', 'a:buNone',
    'a:buAutoNum', 'a:prstGeom', 'a:solidFill', 'a:schemeClr', 'a:srgbClr', 'a:sysClr', 'a:noFill', 'a:lumMod',
    'a:lumOff', 'a:shade', 'a:tint', 'a:alpha', 'a:ln', 'a:headEnd', 'a:tailEnd', 'a:fillRef', 'a:lnRef', 'a:blip',
    'a:srcRect', 'a:tc', 'a:tr', 'c:chart', 'p:oleObj', 'a:lnSpc', 'a:spcBef', 'a:spcAft', 'a:spcPct', 'a:spcPts',
    'a:latin', 'a:bodyPr', 'a:tcPr', 'a:gridCol', 'a:lnL', 'a:lnR', 'a:lnT', 'a:lnB', 'a:buFont', 'a:hlinkClick',
    'a:tableStyleId', 'p:bg', 'a:fld',
  ]);
  // The containers it walks through.
  const CARRIED_CONTAINERS = Object.freeze([
    'p:sld', 'p:cSld', 'p:spTree', 'p:txBody', 'p:blipFill', 'a:blipFill', 'a:tbl', 'p:xfrm', 'p:bgPr',
  ]);
  // The kinds of transition it reads through the host's transition table.
  const TRANSITIONS = Object.freeze([
    'p:blinds', 'p:checker', 'p:circle', 'p:comb', 'p:cover', 'p:cut', 'p:diamond', 'p:dissolve', 'p:fade',
    'p:newsflash', 'p:plus', 'p:pull', 'p:push', 'p:random', 'p:randomBar', 'p:split', 'p:strips', 'p:wedge',
    'p:wheel', 'p:wipe', 'p:zoom',
  ]);
  const CARRIED = new Set([...CARRIED_READ, ...CARRIED_CONTAINERS, ...TRANSITIONS]);

  // Markup that carries no intent, and why it is safe to pass over.
  const NAMES = 'names and ids of the shape, for PowerPoint\'s own lists';
  const LOCKS = 'what PowerPoint lets a person change, not how it looks';
  const IDS = 'ids PowerPoint keeps to merge versions of a file';
  const LEVEL = 'text defaults of one outline level, read from the master';
  const TEXT_FOLLOWS = 'the bullet follows the text: nothing to carry';
  const WRAPPERS = 'wrapper of other markup, read for what it holds';
  const ROUTINE = new Map([
    ['p:nvSpPr', NAMES], ['p:nvPicPr', NAMES], ['p:nvCxnSpPr', NAMES], ['p:nvGrpSpPr', NAMES],
    ['p:nvGraphicFramePr', NAMES], ['p:cNvPr', NAMES], ['p:cNvSpPr', NAMES], ['p:cNvPicPr', NAMES],
    ['p:cNvCxnSpPr', NAMES], ['p:cNvGrpSpPr', NAMES], ['p:cNvGraphicFramePr', NAMES],
    ['p:nvPr', 'placeholder and media settings of the shape; the placeholder is read'],
    ['a:spLocks', LOCKS], ['a:picLocks', LOCKS], ['a:cxnSpLocks', LOCKS], ['a:graphicFrameLocks', LOCKS],
    ['a:cxn', 'a connection point of an outline, used only by connectors'],
    ['p:clrMapOvr', 'colour map override, almost always \'use the master\'s\''],
    ['a:masterClrMapping', 'says to use the master\'s colour map'],
    ['a16:creationId', IDS], ['a16:colId', IDS], ['a16:rowId', IDS], ['p14:creationId', IDS], ['p14:modId', IDS],
    ['a14:useLocalDpi', 'a hint for picture compression'],
    ['a:extLst', WRAPPERS], ['p:extLst', WRAPPERS], ['a:ext', WRAPPERS], ['p:ext', WRAPPERS],
    ['mc:AlternateContent', 'wrapper offering a fallback'], ['mc:Choice', WRAPPERS], ['mc:Fallback', WRAPPERS],
    ['a:avLst', 'adjust values, empty unless a shape was adjusted'],
    ['a:lstStyle', 'list styles of a text box, mostly empty; the master\'s are used'],
    ['a:bodyPr', 'text box properties: anchor, insets and columns are read'],
    ['a:endParaRPr', 'the look of a paragraph\'s end mark, which shows nothing'],
    ['a:fontRef', 'the theme font of a shape style, used as the theme\'s'],
    ['a:effectRef', 'the theme effects of a shape style, almost always none'],
    ['a:grpFill', 'fill taken from the group, which is drawn'],
    ['a:stretch', 'the picture fills its box, as it is drawn'], ['a:fillRect', 'the picture fills its box, as it is drawn'],
    ['a:defPPr', LEVEL], ['a:defRPr', LEVEL], ['a:lvl1pPr', LEVEL],
    ['a:tblPr', 'table settings; its style is read'], ['a:tblGrid', 'table column list; the columns are read'],
    ['a:gridCol', 'a table column, read for its width'], ['a:tcPr', 'table cell properties, read for its borders'],
    ['a:txBody', 'a table cell\'s text, read'], ['a:graphic', WRAPPERS], ['a:graphicData', WRAPPERS],
    ['a:round', 'line joins, drawn the browser\'s way'], ['a:miter', 'line joins, drawn the browser\'s way'],
    ['a:bevel', 'line joins, drawn the browser\'s way'],
    ['a:buClrTx', TEXT_FOLLOWS], ['a:buSzTx', TEXT_FOLLOWS], ['a:buFontTx', TEXT_FOLLOWS],
    ['a:uLnTx', 'the underline follows the text'], ['a:uFillTx', 'the underline follows the text'],
    ['a:lvl2pPr', LEVEL], ['a:lvl3pPr', LEVEL], ['a:lvl4pPr', LEVEL], ['a:lvl5pPr', LEVEL], ['a:lvl6pPr', LEVEL],
    ['a:lvl7pPr', LEVEL], ['a:lvl8pPr', LEVEL], ['a:lvl9pPr', LEVEL],
    ['a:cs', 'fonts for other scripts; the Latin font is read'], ['a:ea', 'fonts for other scripts; the Latin font is read'],
    ['a:sym', 'a symbol font, which the browser replaces'],
  ]);

  // Elements the rows account for, so they never reach the other-content line.
  const ROW_ELEMENTS = new Set([
    'p:transition', 'p:timing', 'p:tnLst', 'p:par', 'p:seq', 'p:cTn', 'p:childTnLst', 'p:cBhvr', 'p:tgtEl',
    'p:spTgt', 'p:cond', 'p:stCondLst', 'p:endCondLst', 'p:nextCondLst', 'p:prevCondLst', 'p:set', 'p:to',
    'p:strVal', 'p:attrName', 'p:attrNameLst', 'p:animEffect', 'p:bldLst', 'p:bldP', 'p:sldTgt', 'p:anim',
    'p:animClr', 'p:animMotion', 'p:tn', 'p:tavLst', 'p:tav', 'p:val', 'p:fltVal', 'p:intVal', 'p:boolVal',
    'p:animScale', 'p:animRot', 'p:by', 'p:from', 'p:rCtr', 'p:txEl', 'p:pRg', 'p:charRg', 'p:cmd', 'p:hsl',
    'p:rgb', 'p:bldGraphic', 'p:bldAsOne', 'p:bldSub', 'p:iterate', 'p:tmPct', 'p:tmAbs', 'p:audio', 'p:video',
    'p:cMediaNode', 'p:subTnLst', 'p:excl', 'p:rtn', 'p:inkTgt', 'p:sndTgt', 'a:effectLst', 'a:outerShdw',
    'a:innerShdw', 'a:prstShdw', 'a:glow', 'a:reflection', 'a:softEdge', 'a:blur', 'a:custGeom', 'a:cxnLst',
    'a:gdLst', 'a:gd', 'a:ahLst', 'a:rect', 'a:pathLst', 'a:path', 'a:moveTo', 'a:lnTo', 'a:cubicBezTo',
    'a:close', 'a:arcTo', 'a:quadBezTo', 'a:pt', 'a:gradFill', 'a:gsLst', 'a:gs', 'a:lin', 'a:pattFill',
    'a:tileRect', 'a:fillToRect', 'm:oMathPara', 'm:oMath', 'm:oMathParaPr', 'm:r', 'm:t', 'm:e', 'm:sSub',
    'm:sSubPr', 'm:sSup', 'm:sSubSup', 'm:sup', 'm:sub', 'm:nary', 'm:naryPr', 'm:chr', 'm:limLoc', 'm:ctrlPr',
    'm:d', 'm:dPr', 'm:jc', 'm:f', 'm:fPr', 'm:num', 'm:den', 'm:rad', 'm:radPr', 'm:deg', 'm:acc', 'm:accPr',
    'm:bar', 'm:barPr', 'm:func', 'm:fName', 'm:funcPr', 'm:rPr', 'm:sty', 'm:lim', 'm:limLow', 'm:limUpp',
    'a14:m', 'a14:hiddenFill', 'a:hlinkHover', 'p:contentPart', 'p14:nvContentPartPr', 'p14:cNvContentPartPr',
    'p14:cNvPr', 'p14:nvPr', 'p14:xfrm', 'a:clrChange', 'a:clrFrom', 'a:clrTo', 'a:duotone', 'a:alphaModFix',
    'a:lum', 'a:biLevel', 'a:grayscl', 'a:satMod', 'a:prstClr', 'a:clrRepl', 'a:hsl', 'a:alphaBiLevel',
    'a:alphaCeiling', 'a:alphaFloor', 'a:alphaInv', 'a:alphaRepl', 'a:fillOverlay', 'a:spAutoFit',
    'a:normAutofit', 'a:noAutofit', 'a:prstDash', 'ask:lineSketchScribble', 'ask:lineSketchStyleProps',
    'ask:type', 'a:buClr', 'a:buSzPct', 'a:pos', 'a:tab', 'a:tabLst', 'dgm:relIds', 'p:oleObj', 'a:stCxn',
    'a:endCxn', 'a:videoFile', 'a:audioFile', 'p14:media', 'p:embed', 'p188:commentRel',
  ]);

  // Part names, tested in order; each pattern is anchored at the start of
  // the name: `exact` names, or a `prefix` (one of a list) and anything.
  const ROUTINE_PARTS = Object.freeze([
    { exact: ['[Content_Types].xml'], covers: 'the package\'s table of contents' },
    { prefix: ['_rels/'], covers: 'relationships' },
    { prefix: ['docProps/'], covers: 'document properties' },
    { prefix: ['ppt/_rels/'], covers: 'relationships' },
    {
      exact: ['presentation', 'presProps', 'viewProps', 'tableStyles', 'revisionInfo'].map((n) => 'ppt/' + n + '.xml'),
      covers: 'presentation settings',
    },
    {
      prefix: ['slides', 'slideLayouts', 'slideMasters', 'notesSlides', 'notesMasters', 'handoutMasters', 'theme']
        .map((n) => 'ppt/' + n + '/'),
      covers: 'slides, layouts, masters and themes',
    },
    { prefix: ['ppt/media/', 'ppt/charts/', 'ppt/embeddings/'], covers: 'pictures, charts and embedded files' },
    { prefix: ['ppt/printerSettings/'], covers: 'printer settings' },
    { prefix: ['customXml/'], covers: 'document-management metadata' },
  ].map(Object.freeze));
  const ROW_PARTS = Object.freeze([
    { prefix: ['ppt/ink/'], kind: 'ink' },
    { prefix: ['ppt/comments/'], kind: 'comments' },
    { exact: ['ppt/commentAuthors.xml'], kind: 'comments' },
    { exact: ['ppt/authors.xml'], kind: 'comments' },
    { prefix: ['ppt/diagrams/'], kind: 'smartart' },
    { prefix: ['ppt/tags/'], kind: 'tags' },
    { prefix: ['ppt/changesInfos/'], kind: 'revision history' },
  ].map(Object.freeze));

  function partMatches(pattern, name) {
    if (pattern.exact && pattern.exact.includes(name)) return true;
    return !!pattern.prefix && pattern.prefix.some((p) => name.startsWith(p));
  }

  // The entrances the deck plays, row for row the host's table: a preset
  // and subtype (null: any) and the deck's effect.
  const ENTRANCES = Object.freeze([
    [1, null, 'fade-in'], [10, null, 'fade-in'],
    [2, 1, 'fly-in-down'], [2, 2, 'fly-in-right'], [2, 4, 'fly-in-up'], [2, 8, 'fly-in-left'],
    [22, 1, 'wipe-in-down'], [22, 2, 'wipe-in-left'], [22, 4, 'wipe-in-up'], [22, 8, 'wipe-in-right'],
    [12, 1, 'wipe-in-down'], [12, 2, 'wipe-in-left'], [12, 4, 'wipe-in-up'], [12, 8, 'wipe-in-right'],
    [16, 42, 'split-in-h'], [16, 37, 'split-in-v'],
    [23, 16, 'zoom-in'], [50, null, 'zoom-in'], [53, null, 'zoom-in'],
    [42, null, 'rise'], [47, null, 'sink'], [17, null, 'stretch'],
  ].map(([presetID, subtype, effect]) => Object.freeze({ presetID, subtype, effect })));

  function entranceRow(presetID, subtype) {
    return ENTRANCES.find((row) => row.presetID === presetID && (row.subtype === null || row.subtype === subtype));
  }

  // ---- Reading text forward -----------------------------------------------

  function isWord(c) {
    return (c >= 48 && c <= 57) || (c >= 65 && c <= 90) || (c >= 97 && c <= 122) || c === 95;
  }
  function isAlnum(c) {
    return (c >= 48 && c <= 57) || (c >= 65 && c <= 90) || (c >= 97 && c <= 122);
  }
  function isLetter(c) {
    return (c >= 65 && c <= 90) || (c >= 97 && c <= 122);
  }
  function isDigit(c) {
    return c >= 48 && c <= 57;
  }
  // White space as regular expressions know it.
  function isSpace(c) {
    return (c >= 9 && c <= 13) || c === 32 || c === 0xa0 || c === 0x1680 || (c >= 0x2000 && c <= 0x200a) ||
      c === 0x2028 || c === 0x2029 || c === 0x202f || c === 0x205f || c === 0x3000 || c === 0xfeff;
  }
  // After a name: the end of the text or anything but a word character.
  function nonWordAt(text, i) {
    return i >= text.length || !isWord(text.charCodeAt(i));
  }
  // After a tag's name: white space, ">" or "/".
  function tagGoesOnAt(text, i) {
    const c = text.charCodeAt(i);
    return isSpace(c) || c === 62 || c === 47;
  }
  function skipSpace(text, i) {
    while (i < text.length && isSpace(text.charCodeAt(i))) i += 1;
    return i;
  }

  // The first start at or after a position where `literal` stands and
  // `accept(start)` holds (-1 for none), remembered: every question from
  // the last one asked up to its answer has that answer, so questions at
  // growing positions read the text once between them.
  function searcher(text, literal, accept) {
    let asked = Infinity;
    let answer = -1;
    return function next(from) {
      if (from >= asked && (answer === -1 || from <= answer)) return answer;
      let at = from;
      let found;
      for (;;) {
        found = text.indexOf(literal, at);
        if (found === -1 || !accept || accept(found)) break;
        at = found + 1;
      }
      asked = from;
      answer = found;
      return found;
    };
  }

  // Non-overlapping matches of a literal that `accept` approves, left to right.
  function countLiteral(text, literal, accept) {
    let count = 0;
    let at = 0;
    for (;;) {
      const found = text.indexOf(literal, at);
      if (found === -1) return count;
      if (!accept || accept(found)) {
        count += 1;
        at = found + literal.length;
      } else {
        at = found + 1;
      }
    }
  }

  // A start tag's attribute text, from just after its name to its ">"; a
  // "<" first (which no attribute value may hold) or the end of the text
  // means the tag never closes. `close` is the ">", or -1.
  function tagAt(text, from) {
    let i = from;
    while (i < text.length) {
      const c = text.charCodeAt(i);
      if (c === 62) {
        const selfClosing = i > from && text.charCodeAt(i - 1) === 47;
        return { attrs: text.slice(from, selfClosing ? i - 1 : i), close: i, selfClosing };
      }
      if (c === 60) break;
      i += 1;
    }
    return { attrs: text.slice(from, i), close: -1, selfClosing: false };
  }

  // A tag's attributes in order, as [name, value] pairs: each written after
  // white space, "=", a quoted value. Reading stops at the first thing that
  // is not an attribute.
  function attributes(attrs) {
    const out = [];
    let i = 0;
    for (;;) {
      const gap = i;
      i = skipSpace(attrs, i);
      if (i === gap || i >= attrs.length) return out;
      const begin = i;
      while (i < attrs.length) {
        const c = attrs.charCodeAt(i);
        if (isSpace(c) || c === 61 || c === 34 || c === 39) break;
        i += 1;
      }
      const name = attrs.slice(begin, i);
      i = skipSpace(attrs, i);
      if (name === '' || attrs.charCodeAt(i) !== 61) return out;
      i = skipSpace(attrs, i + 1);
      const quote = attrs.charCodeAt(i);
      if (quote !== 34 && quote !== 39) return out;
      const end = attrs.indexOf(quote === 34 ? '"' : '\'', i + 1);
      if (end === -1) return out;
      out.push([name, attrs.slice(i + 1, end)]);
      i = end + 1;
    }
  }

  // The value of the tag's first attribute `name`, or undefined.
  function attr(attrs, name) {
    const found = attributes(attrs).find(([n]) => n === name);
    return found ? found[1] : undefined;
  }

  // ---- One pass over a slide's tags ---------------------------------------

  // The element names met in one slide's text, each numbered once, so that
  // counting them and keeping a stack of open elements compare numbers and
  // never cut the text into a string per tag. A name is found by a hash of
  // its characters, taken while they are read, then checked in the text.
  function nameTable(onNew) {
    const byHash = new Map();
    const names = [];
    const recentHash = new Int32Array(256);
    const recentId = new Int32Array(256).fill(-1);
    function id(text, start, end, hash) {
      const slot = hash & 255;
      const seen = recentId[slot];
      if (seen !== -1 && recentHash[slot] === hash) {
        const name = names[seen];
        if (name.length === end - start && text.startsWith(name, start)) return seen;
      }
      let found = -1;
      const bucket = byHash.get(hash);
      if (bucket !== undefined) {
        for (let k = 0; k < bucket.length && found === -1; k += 1) {
          const name = names[bucket[k]];
          if (name.length === end - start && text.startsWith(name, start)) found = bucket[k];
        }
      }
      if (found === -1) {
        found = names.length;
        names.push(text.slice(start, end));
        if (bucket !== undefined) bucket.push(found);
        else byHash.set(hash, [found]);
        if (onNew) onNew(found, names[found]);
      }
      recentHash[slot] = hash;
      recentId[slot] = found;
      return found;
    }
    // The number of a name, whether the text holds it or not.
    function known(name) {
      let hash = 0;
      for (let i = 0; i < name.length; i += 1) hash = (Math.imul(hash, 31) + name.charCodeAt(i)) | 0;
      return id(name, 0, name.length, hash);
    }
    return { names, id, known };
  }

  // The tags the rows look for, by name, and the list each start is kept
  // in; a name here is a run of word characters, ":" and a run of word
  // characters, each run as long as it goes, so a start found under a name
  // is followed by a character that is not a word character.
  const RECOLOURINGS = ['clrRepl', 'hsl', 'alphaBiLevel', 'alphaCeiling', 'alphaFloor', 'alphaInv', 'alphaRepl', 'blur', 'fillOverlay'];
  const COMMANDS = ['moveTo', 'lnTo', 'cubicBezTo', 'quadBezTo', 'arcTo', 'close', 'pt'];
  const WATCHED = new Map([
    ...['p:pic', 'a:rPr', 'a:outerShdw', 'a:effectLst', 'a:tc', 'a:hlinkClick', 'a:blip', 'a:srcRect', 'p:sp', 'p:spPr',
      'a:ln', 'a:prstDash', 'a:prstGeom', 'a:custGeom', 'a:ext', 'a:path', 'a:xfrm', 'p:grpSp', 'm:oMath', 'dgm:relIds',
      'p:oleObj', 'p:contentPart', 'ask:lineSketchStyleProps'].map((name) => [name, name]),
    ...['a:audioFile', 'a:videoFile', 'p14:media'].map((name) => [name, 'media']),
    ...['a:stCxn', 'a:endCxn'].map((name) => [name, 'connector']),
    ...RECOLOURINGS.map((name) => ['a:' + name, 'recolouring']),
    ...COMMANDS.map((name) => ['a:' + name, 'command']),
  ]);
  // End tags, kept only where ">" follows the name at once.
  const WATCHED_ENDS = new Map(['p:pic', 'a:rPr', 'a:outerShdw', 'a:tc', 'a:blip', 'p:sp', 'p:spPr', 'a:custGeom']
    .map((name) => [name, '/' + name]));
  const LIST_KEYS = [...new Set([...WATCHED.values(), ...WATCHED_ENDS.values()])];

  const MOST_OPEN = 256;

  // Where the tag whose name ends at `from` closes (its ">"); else the "<"
  // that comes first, as its complement (-1 - position), or -1 - length at
  // the end of the text: the tag never closes.
  function tagClose(text, from) {
    const n = text.length;
    for (let i = from; i < n; i += 1) {
      const c = text.charCodeAt(i);
      if (c === 62) return i;
      if (c === 60) return -1 - i;
    }
    return -1 - n;
  }

  // One pass over every "<" of a slide's text, for three things at once:
  // - the starts of the watched tags, each list in text order;
  // - the elements: a "<" with a prefixed name (letters and digits, ":",
  //   letters and digits) and then a space, "/" or ">", counted by name in
  //   the order first met;
  // - the gradient and pattern fills not on a shape or a background, read
  //   over the tags (a "<", an optional "/", a name of a letter and then
  //   word characters, "." and "-" with at most one ":", attributes, an
  //   optional "/", ">") with a stack of the elements still open: an end
  //   tag cuts it back to just below the last open element of its name.
  // Remembered for the last text.
  let lastTags = { text: null, tags: null };
  function readTags(text) {
    if (lastTags.text === text) return lastTags.tags;
    const lists = Object.create(null);
    for (const key of LIST_KEYS) lists[key] = [];
    const startList = [];
    const endList = [];
    const elementCounts = [];
    const open = [];
    const table = nameTable((id, name) => {
      startList.push(WATCHED.has(name) ? lists[WATCHED.get(name)] : null);
      endList.push(WATCHED_ENDS.has(name) ? lists[WATCHED_ENDS.get(name)] : null);
      elementCounts.push(0);
      open.push(0);
    });
    const PATTERN = table.known('a:pattFill');
    const GRADIENT = table.known('a:gradFill');
    const SHAPE_PROPS = table.known('p:spPr');
    const SHAPE = table.known('p:sp');
    const BACKGROUND = table.known('p:bgPr');
    const elementOrder = [];
    const stack = new Int32Array(MOST_OPEN);
    let depth = 0;
    let gradients = 0;
    const n = text.length;
    let at = 0;
    // A "<" already met where a tag stopped short of its ">", or -1.
    let known = -1;
    for (;;) {
      const lt = known !== -1 ? known : text.indexOf('<', at);
      known = -1;
      if (lt === -1) break;
      at = lt + 1;
      let i = lt + 1;
      const closing = text.charCodeAt(i) === 47;
      if (closing) i += 1;
      const nameAt = i;
      let hash = 0;
      let alnum = true;
      for (; i < n; i += 1) {
        const c = text.charCodeAt(i);
        if (!isWord(c)) break;
        if (c === 95) alnum = false;
        hash = (Math.imul(hash, 31) + c) | 0;
      }
      let colon = false;
      let prefixedEnd = -1;
      if (i > nameAt && text.charCodeAt(i) === 58) {
        colon = true;
        hash = (Math.imul(hash, 31) + 58) | 0;
        i += 1;
        const localAt = i;
        for (; i < n; i += 1) {
          const c = text.charCodeAt(i);
          if (!isWord(c)) break;
          if (c === 95) alnum = false;
          hash = (Math.imul(hash, 31) + c) | 0;
        }
        if (i > localAt) prefixedEnd = i;
      }
      if (prefixedEnd !== -1) {
        const name = table.id(text, nameAt, prefixedEnd, hash);
        if (closing) {
          const list = endList[name];
          if (list !== null && text.charCodeAt(prefixedEnd) === 62) list.push(lt);
        } else {
          const list = startList[name];
          if (list !== null) list.push(lt);
          const next = text.charCodeAt(prefixedEnd);
          if (alnum && (next === 32 || next === 47 || next === 62)) {
            if (elementCounts[name] === 0) elementOrder.push(name);
            elementCounts[name] += 1;
          }
        }
      }
      if (!isLetter(text.charCodeAt(nameAt))) continue;
      // The rest of a gradient pass's name: "." and "-" too, and a ":" if
      // none came yet.
      for (; i < n; i += 1) {
        const c = text.charCodeAt(i);
        if (isWord(c) || c === 46 || c === 45) {
          // part of the name
        } else if (c === 58 && !colon) {
          colon = true;
        } else {
          break;
        }
        hash = (Math.imul(hash, 31) + c) | 0;
      }
      const next = text.charCodeAt(i);
      if (!(isSpace(next) || next === 62 || next === 47)) continue;
      const close = tagClose(text, i);
      if (close < 0) {
        if (-1 - close < n) known = -1 - close;
        else break;
        continue;
      }
      at = close + 1;
      const name = table.id(text, nameAt, i, hash);
      if (closing) {
        if (open[name] === 0) continue;
        for (;;) {
          depth -= 1;
          const top = stack[depth];
          open[top] -= 1;
          if (top === name) break;
        }
        continue;
      }
      if (name === PATTERN) gradients += 1;
      if (name === GRADIENT) {
        const parent = depth > 0 ? stack[depth - 1] : -1;
        const onShape = parent === SHAPE_PROPS && depth > 1 && stack[depth - 2] === SHAPE;
        if (!onShape && parent !== BACKGROUND) gradients += 1;
      }
      const selfClosing = close > i && text.charCodeAt(close - 1) === 47;
      if (!selfClosing && depth < MOST_OPEN) {
        stack[depth] = name;
        depth += 1;
        open[name] += 1;
      }
    }
    const elements = elementOrder.map((name) => [table.names[name], elementCounts[name]]);
    const tags = { lists, elements, gradients };
    lastTags = { text, tags };
    return tags;
  }

  // The first entry of a sorted list at or after a position, or -1; asked
  // at growing positions it moves forward, and it finds its place again by
  // halving when asked behind.
  function cursor(list) {
    let k = 0;
    return function next(from) {
      if (k > 0 && list[k - 1] >= from) {
        let lo = 0;
        let hi = k;
        while (lo < hi) {
          const mid = (lo + hi) >> 1;
          if (list[mid] >= from) hi = mid;
          else lo = mid + 1;
        }
        k = lo;
      }
      while (k < list.length && list[k] < from) k += 1;
      return k < list.length ? list[k] : -1;
    };
  }
  // The same, over the entries `accept` approves.
  function cursorWhere(list, accept) {
    const next = cursor(list);
    return function nextAccepted(from) {
      let at = from;
      for (;;) {
        const found = next(at);
        if (found === -1 || accept(found)) return found;
        at = found + 1;
      }
    };
  }
  function countWhere(list, accept) {
    let count = 0;
    for (let k = 0; k < list.length; k += 1) count += accept(list[k]) ? 1 : 0;
    return count;
  }

  // ---- The rows' counts, one slide text at a time -------------------------

  // A picture start or a run's properties start, then an outer shadow
  // before the element's end tag.
  function countShadows(text) {
    const { lists } = readTags(text);
    const pic = cursor(lists['p:pic']);
    const run = cursor(lists['a:rPr']);
    const shadow = cursor(lists['a:outerShdw']);
    const picEnd = cursor(lists['/p:pic']);
    const runEnd = cursor(lists['/a:rPr']);
    let count = 0;
    let at = 0;
    for (;;) {
      const p = pic(at);
      const r = run(at);
      if (p === -1 && r === -1) return count;
      const isPic = r === -1 || (p !== -1 && p < r);
      const start = isPic ? p : r;
      const s = shadow(start + 6);
      // No shadow after this start is none after any later one either.
      if (s === -1) return count;
      const end = (isPic ? picEnd : runEnd)(start + 6);
      if (end === -1 || s < end) {
        count += 1;
        at = s + 12;
      } else {
        at = start + 1;
      }
    }
  }

  const LOST_EFFECTS = ['innerShdw', 'glow', 'reflection', 'softEdge', 'blur', 'prstShdw'];
  // Just after "<a:" + one of the lost effects' names at `i`, or -1.
  function lostEffectEnd(text, i) {
    if (!text.startsWith('<a:', i)) return -1;
    for (const name of LOST_EFFECTS) {
      if (text.startsWith(name, i + 3)) return i + 3 + name.length;
    }
    return -1;
  }

  const SHADOW_END = '</a:outerShdw>';
  // An effect list written `<a:effectLst>` whose first effect (or first
  // after an outer shadow) is one that is lost.
  function countEffects(text) {
    const { lists } = readTags(text);
    const list = cursorWhere(lists['a:effectLst'], (s) => text.charCodeAt(s + 12) === 62);
    const shadowAt = cursorWhere(lists['a:outerShdw'], () => true);
    const gt = searcher(text, '>');
    // A shadow's end tag counts only where a lost effect follows it, which
    // does not depend on where the shadow began.
    const shadowEnd = cursorWhere(lists['/a:outerShdw'],
      (s) => lostEffectEnd(text, skipSpace(text, s + SHADOW_END.length)) !== -1);
    let count = 0;
    let at = 0;
    for (;;) {
      const start = list(at);
      if (start === -1) return count;
      const t = skipSpace(text, start + 13);
      let found = -1;
      if (shadowAt(t) === t) {
        const inner = t + 12;
        const close = gt(inner);
        if (close !== -1 && close > inner && text.charCodeAt(close - 1) === 47) {
          found = lostEffectEnd(text, skipSpace(text, close + 1));
        }
        if (found === -1) {
          const end = shadowEnd(inner);
          if (end !== -1) found = lostEffectEnd(text, skipSpace(text, end + SHADOW_END.length));
        }
      } else {
        found = lostEffectEnd(text, t);
      }
      if (found !== -1) {
        count += 1;
        at = found;
      } else {
        at = start + 1;
      }
    }
  }

  // A table cell in which, before its end, a run's properties open and
  // hold a click link before they close.
  function countTableLinks(text) {
    const { lists } = readTags(text);
    const cell = cursor(lists['a:tc']);
    const cellEnd = cursor(lists['/a:tc']);
    const gt = searcher(text, '>');
    const link = cursor(lists['a:hlinkClick']);
    const runEnd = cursor(lists['/a:rPr']);
    const linkEnds = new Map();
    // Whether a run leads to a link is the run's own: decided once.
    const linkedRun = cursorWhere(lists['a:rPr'], (r) => {
      const c = text.charCodeAt(r + 6);
      let open;
      if (c === 62) {
        open = r + 6;
      } else if (isSpace(c)) {
        open = gt(r + 7);
        if (open === -1 || text.charCodeAt(open - 1) === 47) return false;
      } else {
        return false;
      }
      const h = link(open + 1);
      if (h === -1) return false;
      const e = runEnd(open + 1);
      if (e !== -1 && e < h) return false;
      linkEnds.set(r, h + 13);
      return true;
    });
    let count = 0;
    let at = 0;
    for (;;) {
      const s = cell(at);
      if (s === -1) return count;
      const r = linkedRun(s + 5);
      // No linked run after this cell's start is none after any later one.
      if (r === -1) return count;
      const e = cellEnd(s + 5);
      if (e === -1 || r < e) {
        count += 1;
        at = linkEnds.get(r);
      } else {
        at = s + 1;
      }
    }
  }

  // A picture fill's start tag, then one of the recolourings the import
  // does not read before the fill's end tag.
  function countRecoloured(text) {
    const { lists } = readTags(text);
    const blip = cursor(lists['a:blip']);
    const gt = searcher(text, '>');
    const blipEnd = cursor(lists['/a:blip']);
    const recolour = cursor(lists.recolouring);
    let count = 0;
    let at = 0;
    for (;;) {
      const s = blip(at);
      if (s === -1) return count;
      const close = gt(s + 7);
      const q = close === -1 ? -1 : recolour(close + 1);
      if (q === -1) return count;
      const e = blipEnd(close + 1);
      if (e === -1 || q < e) {
        count += 1;
        // Just after the recolouring's name.
        let end = q + 3;
        while (end < text.length && isWord(text.charCodeAt(end))) end += 1;
        at = end;
      } else {
        at = s + 1;
      }
    }
  }

  // The first integer attribute `name` after a word boundary, else 0.
  function cropValue(attrs, name) {
    let at = 0;
    for (;;) {
      const found = attrs.indexOf(name + '="', at);
      if (found === -1) return 0;
      at = found + 1;
      if (found > 0 && isWord(attrs.charCodeAt(found - 1))) continue;
      let i = found + name.length + 2;
      const begin = i;
      if (attrs.charCodeAt(i) === 45) i += 1; // "-"
      const digits = i;
      while (i < attrs.length && isDigit(attrs.charCodeAt(i))) i += 1;
      if (i === digits || attrs.charCodeAt(i) !== 34) continue;
      return Number(attrs.slice(begin, i));
    }
  }

  // Pictures cropped to a hundredth of themselves or less, or out to more
  // than ten times themselves.
  function countCrops(text) {
    const { lists } = readTags(text);
    const pic = cursor(lists['p:pic']);
    const picEnd = cursor(lists['/p:pic']);
    const crop = cursor(lists['a:srcRect']);
    let count = 0;
    let at = 0;
    for (;;) {
      const s = pic(at);
      if (s === -1) return count;
      const e = picEnd(s + 6);
      if (e === -1) return count;
      const r = crop(s + 6);
      if (r === -1) return count;
      if (r < e) {
        const { attrs } = tagAt(text, r + 10);
        const l = cropValue(attrs, 'l');
        const t = cropValue(attrs, 't');
        const rr = cropValue(attrs, 'r');
        const b = cropValue(attrs, 'b');
        if (l + rr >= 99000 || t + b >= 99000 || Math.min(l, t, rr, b) <= -1000000) count += 1;
      }
      at = e + 8;
    }
  }

  // Each `<p:sp` to the end of its end tag, or to the end of the text, as
  // [start, end] pairs. Remembered for the last text.
  let lastShapes = { text: null, shapes: null };
  function shapeParts(text) {
    if (lastShapes.text === text) return lastShapes.shapes;
    const { lists } = readTags(text);
    const sp = cursorWhere(lists['p:sp'], (s) => tagGoesOnAt(text, s + 5));
    const spEnd = cursor(lists['/p:sp']);
    const shapes = [];
    let at = 0;
    for (;;) {
      const s = sp(at);
      if (s === -1) break;
      const e = spEnd(s + 5);
      const end = e === -1 ? text.length : e + 7;
      shapes.push([s, end]);
      at = end;
    }
    lastShapes = { text, shapes };
    return shapes;
  }

  // `<tag attr="value"` at `at`: the value, made of characters `allowed`
  // approves, or undefined.
  function plainValueAt(text, at, written, allowed) {
    if (!text.startsWith(written, at)) return undefined;
    const quote = text.charCodeAt(at + written.length);
    if (quote !== 34 && quote !== 39) return undefined;
    let i = at + written.length + 1;
    const begin = i;
    while (i < text.length && allowed(text.charCodeAt(i))) i += 1;
    return i > begin && text.charCodeAt(i) === quote ? text.slice(begin, i) : undefined;
  }

  const PLAIN_DASHES = new Set(['solid', 'dash', 'sysDot']);
  const BOX_DRAWN = new Set(['rect', 'ellipse', 'roundRect']);

  function countDashes(text) {
    const { lists } = readTags(text);
    const props = cursor(lists['p:spPr']);
    const propsEnd = cursor(lists['/p:spPr']);
    const line = cursor(lists['a:ln']);
    const dashes = cursorWhere(lists['a:prstDash'], (p) => plainValueAt(text, p, '<a:prstDash val=', isLetter) !== undefined);
    const presets = cursorWhere(lists['a:prstGeom'], (p) => plainValueAt(text, p, '<a:prstGeom prst=', isAlnum) !== undefined);
    let count = 0;
    for (const [start, end] of shapeParts(text)) {
      const a = props(start);
      if (a === -1 || a >= end) continue;
      const b = propsEnd(a);
      if (b === -1 || b >= end) continue;
      const spanEnd = b + 9;
      const ln = line(a);
      if (ln === -1 || ln >= spanEnd) continue;
      const d = dashes(ln + 5);
      if (d === -1 || d >= spanEnd) continue;
      const dash = plainValueAt(text, d, '<a:prstDash val=', isLetter);
      if (PLAIN_DASHES.has(dash)) continue;
      const g = presets(a);
      const geometry = g === -1 || g >= spanEnd ? undefined : plainValueAt(text, g, '<a:prstGeom prst=', isAlnum);
      if (geometry === undefined || BOX_DRAWN.has(geometry)) count += 1;
    }
    return count;
  }

  // ---- Custom outlines ----------------------------------------------------

  const COORD_MAX = 27273042316900;
  const CUST_MAX_CMDS = 4000;
  const CUST_MAX_CMDS_SLIDE = 20000;
  const OUTLINE_PRESETS = new Set([
    'triangle', 'rtTriangle', 'diamond', 'parallelogram', 'trapezoid', 'pentagon', 'hexagon', 'octagon',
    'homePlate', 'chevron', 'rightArrow', 'leftArrow', 'upArrow', 'downArrow', 'leftRightArrow', 'plus', 'star5',
  ]);

  // A number written as a number, else NaN (a formula's name).
  function custNumber(value) {
    if (value === undefined) return NaN;
    let i = skipSpace(value, 0);
    const begin = i;
    const c = value.charCodeAt(i);
    if (c === 43 || c === 45) i += 1;
    const whole = i;
    while (i < value.length && isDigit(value.charCodeAt(i))) i += 1;
    let digits = i > whole;
    if (value.charCodeAt(i) === 46) {
      const fraction = i + 1;
      let j = fraction;
      while (j < value.length && isDigit(value.charCodeAt(j))) j += 1;
      if (j === fraction) return NaN;
      i = j;
      digits = true;
    }
    if (!digits) return NaN;
    if (value.charCodeAt(i) === 101 || value.charCodeAt(i) === 69) {
      let j = i + 1;
      if (value.charCodeAt(j) === 43 || value.charCodeAt(j) === 45) j += 1;
      const exponent = j;
      while (j < value.length && isDigit(value.charCodeAt(j))) j += 1;
      if (j === exponent) return NaN;
      i = j;
    }
    const end = i;
    if (skipSpace(value, i) !== value.length) return NaN;
    return Number(value.slice(begin, end));
  }
  function usableSize(n) {
    return n > 0 && n <= COORD_MAX;
  }
  function inside(v, size) {
    const ratio = v / size;
    return ratio >= -10 && ratio <= 11;
  }

  const NO_OUTLINE = Object.freeze({ verdict: 'none', commands: 0 });
  const FORMULA = Object.freeze({ verdict: 'formula', commands: 0 });
  const OTHER = Object.freeze({ verdict: 'other', commands: 0 });

  // The searches the outlines of one slide share, each asked at growing
  // positions from shape to shape.
  function outlineReaders(text) {
    const { lists } = readTags(text);
    const goesOn = (length) => (s) => tagGoesOnAt(text, s + length);
    return {
      geometry: cursorWhere(lists['a:custGeom'], goesOn(11)),
      geometryEnd: cursor(lists['/a:custGeom']),
      extent: cursorWhere(lists['a:ext'], (s) => isSpace(text.charCodeAt(s + 6))),
      pathList: searcher(text, '<a:pathLst'),
      path: cursorWhere(lists['a:path'], goesOn(7)),
      command: cursor(lists.command),
      transform: cursorWhere(lists['a:xfrm'], goesOn(7)),
      preset: cursorWhere(lists['a:prstGeom'], (s) => isSpace(text.charCodeAt(s + 11))),
    };
  }

  // The box a shape's outline is drawn in: its first extent before the
  // geometry with cx and, after it, cy.
  function outlineBox(text, read, start, before) {
    let at = start;
    for (;;) {
      const found = read.extent(at);
      if (found === -1 || found >= before) return { w: 0, h: 0 };
      at = found + 1;
      const list = attributes(tagAt(text, found + 6).attrs);
      const cx = list.findIndex(([n]) => n === 'cx');
      const cy = cx === -1 ? -1 : list.findIndex(([n], k) => k > cx && n === 'cy');
      if (cy !== -1) return { w: custNumber(list[cx][1]), h: custNumber(list[cy][1]) };
    }
  }

  // How the import draws the custom outline of the shape [start, end): not
  // at all (none), as its box because a value is a formula (formula) or for
  // another reason (other), or drawn with so many commands.
  function outlineVerdict(text, read, start, end) {
    const g = read.geometry(start);
    if (g === -1 || g >= end) return NO_OUTLINE;
    if (tagAt(text, g + 11).selfClosing) return NO_OUTLINE;
    const closed = read.geometryEnd(g);
    const geometryEnd = closed === -1 || closed >= end ? end : closed;
    const box = outlineBox(text, read, start, g);

    const list = read.pathList(g);
    const starts = [];
    if (list !== -1 && list < geometryEnd) {
      for (let at = list; ;) {
        const p = read.path(at);
        if (p === -1 || p >= geometryEnd) break;
        starts.push(p);
        at = p + 7;
      }
    }
    if (starts.length === 0) return OTHER;

    let other = false;
    let drew = false;
    let commands = 0;
    let fill = null;
    let stroke = null;
    for (let k = 0; k < starts.length; k += 1) {
      const pieceEnd = k + 1 < starts.length ? starts[k + 1] : geometryEnd;
      const head = tagAt(text, starts[k] + 7).attrs;
      const pathFill = attr(head, 'fill') !== 'none';
      const strokeValue = attr(head, 'stroke');
      const pathStroke = !(strokeValue === '0' || strokeValue === 'false');
      if (k > 0 && (pathFill !== fill || pathStroke !== stroke)) other = true;
      fill = pathFill;
      stroke = pathStroke;

      const size = [];
      for (const [name, fallback] of [['w', box.w], ['h', box.h]]) {
        const written = attr(head, name);
        if (written === undefined) {
          size.push(fallback);
          continue;
        }
        const n = custNumber(written);
        if (Number.isNaN(n)) return FORMULA;
        size.push(n === 0 ? fallback : n);
      }
      const [w, h] = size;
      const wUsable = usableSize(w);
      const hUsable = usableSize(h);

      for (let at = starts[k] + 7; ;) {
        const tag = read.command(at);
        if (tag === -1 || tag >= pieceEnd) break;
        at = tag + 3;
        const name = COMMANDS.find((c) => text.startsWith(c, tag + 3) && tagGoesOnAt(text, tag + 3 + c.length));
        if (!name) continue;
        const { attrs, selfClosing } = tagAt(text, tag + 3 + name.length);
        if (name === 'pt') {
          const x = custNumber(attr(attrs, 'x'));
          const y = custNumber(attr(attrs, 'y'));
          if (Number.isNaN(x) || Number.isNaN(y)) return FORMULA;
          if (Math.abs(x) > COORD_MAX || Math.abs(y) > COORD_MAX || !wUsable || !hUsable || !inside(x, w) || !inside(y, h)) {
            other = true;
          }
        } else if (name === 'arcTo') {
          const values = ['wR', 'hR', 'stAng', 'swAng'].map((n) => custNumber(attr(attrs, n)));
          if (values.some(Number.isNaN)) return FORMULA;
          const [wR, hR, , swAng] = values;
          if (values.some((v) => Math.abs(v) > COORD_MAX) || !wUsable || !hUsable || !inside(wR, w) || !inside(hR, h)) {
            other = true;
          } else if (wR > 0 && hR > 0 && swAng !== 0) {
            drew = true;
            commands += Math.min(4, Math.max(1, Math.ceil(Math.abs(swAng) / 5400000)));
          }
        } else if (name === 'close') {
          commands += 1;
        } else if (!selfClosing) {
          commands += 1;
          if (name !== 'moveTo') drew = true;
        }
      }
    }
    if (!drew || commands > CUST_MAX_CMDS || other) return OTHER;
    return { verdict: 'drawn', commands };
  }

  function flipped(text, read, start, end) {
    for (let at = start; ;) {
      const x = read.transform(at);
      if (x === -1 || x >= end) return false;
      at = x + 7;
      const { attrs } = tagAt(text, x + 7);
      for (const name of ['flipH', 'flipV']) {
        const v = attr(attrs, name);
        if (v === '1' || v === 'true') return true;
      }
    }
  }
  function outlinedPreset(text, read, start, end) {
    const g = read.preset(start);
    if (g === -1 || g >= end) return true;
    const prst = attr(tagAt(text, g + 11).attrs, 'prst');
    return prst === undefined || OUTLINE_PRESETS.has(prst);
  }

  // The slide's custom outlines and flips, remembered for the last text.
  let lastOutlines = { text: null, counts: null };
  function custShapes(text) {
    if (lastOutlines.text === text) return lastOutlines.counts;
    const counts = { formula: 0, other: 0, flip: 0 };
    const read = outlineReaders(text);
    let total = 0;
    for (const [start, end] of shapeParts(text)) {
      let { verdict, commands } = outlineVerdict(text, read, start, end);
      if (verdict === 'drawn') {
        if (total + commands > CUST_MAX_CMDS_SLIDE) verdict = 'other';
        else total += commands;
      }
      if (verdict === 'formula') counts.formula += 1;
      if (verdict === 'other') counts.other += 1;
      const outlined = verdict === 'formula' || verdict === 'other';
      if ((outlined || verdict === 'none') && flipped(text, read, start, end) &&
        (outlined || !outlinedPreset(text, read, start, end))) {
        counts.flip += 1;
      }
    }
    lastOutlines = { text, counts };
    return counts;
  }

  // ---- Animations ---------------------------------------------------------

  // A tag in the timing: "<", an optional "/", an optional prefix, a local
  // name, attributes whose quoted values may hold ">", an optional "/", ">".
  function timingTag(text, lt) {
    let i = lt + 1;
    const closing = text.charCodeAt(i) === 47;
    if (closing) i += 1;
    const first = i;
    while (i < text.length && isAlnum(text.charCodeAt(i))) i += 1;
    if (text.charCodeAt(i) === 58 && i > first) {
      i += 1;
      const local = i;
      while (i < text.length && isAlnum(text.charCodeAt(i))) i += 1;
      if (i === local) return null;
      return finishTag(text, i, text.slice(local, i), closing);
    }
    if (i === first) return null;
    return finishTag(text, i, text.slice(first, i), closing);
  }
  function finishTag(text, from, name, closing) {
    let i = from;
    while (i < text.length) {
      const c = text.charCodeAt(i);
      if (c === 62) {
        const selfClosing = text.charCodeAt(i - 1) === 47 && i - 1 >= from;
        return { name, closing, selfClosing, attrs: text.slice(from, selfClosing ? i - 1 : i), end: i + 1 };
      }
      if (c === 60) return null;
      if (c === 34 || c === 39) {
        // A quoted value ends at its quote; a "<" before it ends the tag's chance.
        let j = i + 1;
        while (j < text.length && text.charCodeAt(j) !== c) {
          if (text.charCodeAt(j) === 60) return null;
          j += 1;
        }
        if (j >= text.length) return null;
        i = j + 1;
        continue;
      }
      i += 1;
    }
    return null;
  }

  function wholeNumber(value) {
    if (value === undefined) return NaN;
    const n = Number.parseInt(value, 10);
    return Number.isNaN(n) ? NaN : n;
  }

  // The effects of a slide's timing, sorted the way the import plays them:
  // entrances played but changed, and effects not played. Remembered for
  // the last text.
  let lastAnimations = { text: null, counts: null };
  function animations(text) {
    const slide = String(text);
    if (lastAnimations.text === slide) return Object.assign({}, lastAnimations.counts);
    const counts = { unplayed: 0, changed: 0 };
    const start = slide.indexOf('<p:timing');
    if (start !== -1) {
      const stack = [];
      const played = new Set();
      let mainDepth = null;
      let effect = null;
      let at = start;
      for (;;) {
        const lt = slide.indexOf('<', at);
        if (lt === -1) break;
        const tag = timingTag(slide, lt);
        if (!tag) {
          at = lt + 1;
          continue;
        }
        at = tag.end;
        if (tag.closing) {
          stack.pop();
          if (tag.name === 'cTn') {
            if (effect && stack.length === effect.height) {
              const row = entranceRow(effect.presetID, effect.subtype);
              const plays = effect.cls === 'entr' && effect.inMain && row && effect.shape !== null && !played.has(effect.shape);
              if (plays) {
                played.add(effect.shape);
                if (effect.nodeType === 'clickEffect' || effect.byParagraph) counts.changed += 1;
              } else {
                counts.unplayed += 1;
              }
              effect = null;
            } else if (stack.length === mainDepth) {
              mainDepth = null;
            }
          }
          if (tag.name === 'timing') break;
          continue;
        }
        if (tag.name === 'cTn') {
          const nodeType = attr(tag.attrs, 'nodeType');
          const cls = attr(tag.attrs, 'presetClass');
          if (nodeType === 'mainSeq') {
            mainDepth = stack.length;
          } else if (!effect && cls !== undefined) {
            const subtype = attr(tag.attrs, 'presetSubtype');
            effect = {
              cls,
              height: stack.length,
              inMain: mainDepth !== null,
              presetID: wholeNumber(attr(tag.attrs, 'presetID')),
              subtype: subtype === undefined ? 0 : wholeNumber(subtype),
              nodeType,
              shape: null,
              byParagraph: false,
            };
          }
        } else if (effect && tag.name === 'spTgt' && effect.shape === null) {
          const spid = attr(tag.attrs, 'spid');
          if (spid !== undefined) effect.shape = spid;
        } else if (effect && tag.name === 'txEl') {
          effect.byParagraph = true;
        }
        if (!tag.selfClosing) stack.push(tag.name);
      }
    }
    lastAnimations = { text: slide, counts };
    return Object.assign({}, counts);
  }

  // ---- One slide ----------------------------------------------------------

  const COUNTERS = {
    animation: (text) => animations(text).unplayed,
    'animation-start': (text) => animations(text).changed,
    group: (text) => countWhere(readTags(text).lists['p:grpSp'], (s) => tagGoesOnAt(text, s + 8)),
    flip: (text) => custShapes(text).flip,
    effects: countEffects,
    shadow: countShadows,
    'custom-shape': (text) => custShapes(text).formula,
    'custom-shape-other': (text) => custShapes(text).other,
    gradient: (text) => readTags(text).gradients,
    equation: (text) => readTags(text).lists['m:oMath'].length,
    smartart: (text) => readTags(text).lists['dgm:relIds'].length + countLiteral(text, '/diagram"'),
    media: (text) => readTags(text).lists.media.length,
    ole: (text) => readTags(text).lists['p:oleObj'].length,
    ink: (text) => readTags(text).lists['p:contentPart'].length,
    hyperlink: countTableLinks,
    'picture-effects': countRecoloured,
    'picture-crop': countCrops,
    'connector-glue': (text) => readTags(text).lists.connector.length,
    'line-style': (text) => readTags(text).lists['ask:lineSketchStyleProps'].length,
    'line-dash': countDashes,
  };

  // The slide's elements counted into `into` by name, names in the order
  // first met.
  function countElements(text, into) {
    for (const [name, count] of readTags(text).elements) into.set(name, (into.get(name) || 0) + count);
  }

  // ---- The package --------------------------------------------------------

  // The number after `prefix` when the name is exactly prefix, digits, ".xml".
  function numberedPart(name, prefix) {
    if (!name.startsWith(prefix) || !name.endsWith('.xml')) return null;
    const digits = name.slice(prefix.length, name.length - 4);
    if (digits.length === 0) return null;
    for (let i = 0; i < digits.length; i += 1) {
      if (!isDigit(digits.charCodeAt(i))) return null;
    }
    return Number(digits);
  }
  function bump(record, key) {
    record[key] = (record[key] || 0) + 1;
  }

  async function scan(bytes, zipLibrary) {
    const JSZip = zipLibrary || root.JSZip;
    if (!JSZip || typeof JSZip.loadAsync !== 'function') throw new Error(NO_ZIP);
    const zip = await JSZip.loadAsync(bytes);
    ZipLimits.check(zip);
    const names = Object.keys(zip.files).filter((name) => !zip.files[name].dir);
    const slideParts = names
      .map((name) => ({ name, number: numberedPart(name, 'ppt/slides/slide') }))
      .filter((s) => s.number !== null)
      .sort((a, b) => a.number - b.number);

    const rows = ROWS.map((row) => ({ id: row.id, fate: row.fate, count: 0, slides: [] }));
    const elements = new Map();
    for (const slide of slideParts) {
      const text = await ZipLimits.readText(zip, slide.name);
      for (const row of rows) {
        const n = COUNTERS[row.id](text);
        if (n <= 0) continue;
        row.count += n;
        if (row.slides[row.slides.length - 1] !== slide.number) row.slides.push(slide.number);
      }
      countElements(text, elements);
    }

    const partRows = Object.create(null);
    const otherParts = Object.create(null);
    for (const name of names) {
      if (ROUTINE_PARTS.some((p) => partMatches(p, name))) continue;
      const row = ROW_PARTS.find((p) => partMatches(p, name));
      if (row) bump(partRows, row.kind);
      // Quoted as the file names it, so the person can find the part.
      else bump(otherParts, name);
    }
    const unaccounted = Object.create(null);
    for (const [name, count] of elements) {
      if (!CARRIED.has(name) && !ROUTINE.has(name) && !ROW_ELEMENTS.has(name)) unaccounted[name] = count;
    }
    const design = { masters: 0, layouts: 0, themes: 0, customXml: 0 };
    for (const name of names) {
      if (numberedPart(name, 'ppt/slideMasters/slideMaster') !== null) design.masters += 1;
      if (numberedPart(name, 'ppt/slideLayouts/slideLayout') !== null) design.layouts += 1;
      if (numberedPart(name, 'ppt/theme/theme') !== null) design.themes += 1;
      if (numberedPart(name, 'customXml/item') !== null) design.customXml += 1;
    }
    return { slides: slideParts.length, rows, partRows, otherParts, unaccounted, design };
  }

  // ---- Lines --------------------------------------------------------------

  function s(n) {
    return n === 1 ? '' : 's';
  }
  function where(slides) {
    if (slides.length === 1) return 'slide ' + slides[0];
    const first = slides.slice(0, 6).join(', ');
    return 'slides ' + first + (slides.length > 6 ? ' and ' + (slides.length - 6) + ' more' : '');
  }
  function items(record) {
    return Object.keys(record).map((kind) => kind + ' (' + record[kind] + ')');
  }

  function lines(report, options) {
    const opts = options || {};
    const kept = opts.kept === true;
    const out = [];
    if (opts.design !== false && !kept) {
      const d = report.design;
      let text = 'The slide design is replaced: this deck\'s ' + d.masters + ' master' + s(d.masters) + ', ' +
        d.layouts + ' layout' + s(d.layouts) + ' and theme are not kept, nor are its document properties (author, dates)';
      if (d.customXml > 0) text += ' or its ' + d.customXml + ' document-management part' + s(d.customXml);
      out.push({ id: 'design', text: text + '; the slides are rebuilt on a plain design.' });
    }
    const counted = new Set();
    for (const row of report.rows) {
      if (row.count <= 0) continue;
      counted.add(row.id);
      const spec = ROWS.find((r) => r.id === row.id);
      let text = spec.line
        .replace('%N%', String(row.count))
        .replace('%S%', s(row.count))
        .replace('%WHERE%', where(row.slides));
      let fate = row.fate;
      if (kept && (fate === 'lost' || fate === 'degraded')) {
        text = text.slice(0, -1) + '. ' + KEPT_NOTE;
        fate = 'kept';
      }
      out.push({ id: row.id, fate, text });
    }
    for (const kind of Object.keys(report.partRows)) {
      if (counted.has(kind) || (kept && kind === 'comments')) continue;
      const n = report.partRows[kind];
      out.push({
        id: 'part:' + kind,
        text: n + ' ' + kind + ' part' + s(n) + ' in the file: ' + (kept ? 'written back to PowerPoint as they were.' : 'not kept.'),
      });
    }
    const others = Object.create(null);
    const refused = Object.create(null);
    for (const kind of Object.keys(report.otherParts)) {
      const lower = kind.toLowerCase();
      const into = kept && (lower.includes('vbaproject') || lower.includes('activex')) ? refused : others;
      into[kind] = report.otherParts[kind];
    }
    if (Object.keys(refused).length > 0) {
      out.push({ id: 'refused', text: 'Macros and ActiveX controls in the file are not kept, for safety: ' + items(refused).join(', ') + '.' });
    }
    const elements = Object.keys(report.unaccounted)
      .map((name, order) => ({ name, count: report.unaccounted[name], order }))
      .sort((a, b) => b.count - a.count || a.order - b.order)
      .map((e) => e.name + ' (' + e.count + ')');
    const all = elements.concat(items(others));
    if (all.length > 0) {
      out.push({
        id: 'other',
        text: kept
          ? 'Other content this program does not recognise: ' + all.join(', ') + '. ' + KEPT_NOTE
          : 'Other content this program does not recognise, so it is not kept: ' + all.join(', ') + '.',
      });
    }
    return out;
  }

  const PptxScan = Object.freeze({
    scan,
    lines,
    animations,
    ENTRANCES,
    KEPT_NOTE,
    CARRIED,
    CARRIED_READ,
    CARRIED_CONTAINERS,
    ROUTINE,
    ROWS,
    ROW_ELEMENTS,
    ROUTINE_PARTS,
    ROW_PARTS,
  });
  return PptxScan;
});
