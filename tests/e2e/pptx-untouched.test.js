'use strict';
// PowerPoint files imported and written back with no edit, in the program:
// every slide goes back into the file byte for byte as PowerPoint had it,
// unless the export's report names a reason the merge's own rules give (a
// part or link the safety scan left out). Four small files made here, each
// on PowerPoint's 10 by 5.625 inch 16:9 page, are saved back into
// themselves as a person does (Ctrl+S, the two dialogs answered); every
// file of the shared corpus is imported and written back over itself the
// way a conversion job does, and the check prints how its slides went.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const JSZip = require('jszip');
const { after, before, describe, it } = require('node:test');
const { PROGRAM, makeHome, programHasWindow, startApp, startDisplay, waitFor } = require('./lib/app');
const { slideParts, typed } = require('./lib/pptx-parts');
const { CORPUS, corpusFiles, needCorpus } = require('../shared/corpus');
const { quartersPng } = require('../ui/lib/pptx-fixture.js');
const ExportPlan = require('../../ui/export-plan.js');

// The reasons the merge's own rules give for not carrying a slide whole:
// what the safety scan left out of the original. Any other reason (the
// slide, its settings or the deck's fields changed; a slide the original
// does not know) cannot come from a round trip with no edit.
const RULES = new Set(['not-kept', 'unresolved', 'refused', 'transition']);
const NO_SLIDES = 'No slides could be read from that file';

// ---- four files as PowerPoint writes them -----------------------------------------------------

const R = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships/';
const NS = ' xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" xmlns:r="' + R.slice(0, -1) + '"' +
  ' xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main"';
const XML = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n';
const A14 = 'http://schemas.microsoft.com/office/drawing/2010/main';
const DGM = 'http://schemas.openxmlformats.org/drawingml/2006/diagram';
const DSP = 'http://schemas.microsoft.com/office/drawing/2008/diagram';
const DGM_TYPE = 'application/vnd.openxmlformats-officedocument.drawingml.';
const PNG = quartersPng(8, 8);

const rels = (list) => XML + '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
  list.map(([id, type, target, external]) => '<Relationship Id="' + id + '" Type="' + (type.includes('/') ? type : R + type) +
    '" Target="' + target + '"' + (external ? ' TargetMode="External"' : '') + '/>').join('') + '</Relationships>';
const tree = (shapes) => '<p:spTree><p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr>' +
  '<a:xfrm><a:off x="0" y="0"/><a:ext cx="0" cy="0"/><a:chOff x="0" y="0"/><a:chExt cx="0" cy="0"/></a:xfrm></p:grpSpPr>' +
  shapes + '</p:spTree>';
const box = (id, name, ph, at, paragraphs) => '<p:sp><p:nvSpPr><p:cNvPr id="' + id + '" name="' + name + '"/><p:cNvSpPr>' +
  (ph ? '<a:spLocks noGrp="1"/>' : '') + '</p:cNvSpPr><p:nvPr>' + ph + '</p:nvPr></p:nvSpPr><p:spPr><a:xfrm><a:off x="' + at[0] +
  '" y="' + at[1] + '"/><a:ext cx="' + at[2] + '" cy="' + at[3] + '"/></a:xfrm></p:spPr><p:txBody><a:bodyPr/><a:lstStyle/>' +
  paragraphs + '</p:txBody></p:sp>';
const words = (text) => '<a:p><a:r><a:rPr lang="en-GB" dirty="0"/><a:t>' + text + '</a:t></a:r></a:p>';
const title = (text) => box(2, 'Title 1', '<p:ph type="title"/>', [457200, 205979, 8229600, 857250], words(text));
const picture = (id, blip, at) => '<p:pic><p:nvPicPr><p:cNvPr id="' + id + '" name="Picture ' + id + '"/><p:cNvPicPr>' +
  '<a:picLocks noChangeAspect="1"/></p:cNvPicPr><p:nvPr/></p:nvPicPr><p:blipFill>' + blip + '<a:stretch><a:fillRect/></a:stretch>' +
  '</p:blipFill><p:spPr><a:xfrm><a:off x="' + at[0] + '" y="' + at[1] + '"/><a:ext cx="' + at[2] + '" cy="' + at[3] + '"/></a:xfrm>' +
  '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></p:spPr></p:pic>';
// A date placeholder whose field PowerPoint left without text.
const emptyDate = (id) => box(id, 'Date Placeholder ' + (id - 1), '<p:ph type="dt" sz="half" idx="10"/>',
  [457200, 4767263, 2133600, 273844], '<a:p><a:fld id="{5BCAD085-E8A6-8845-BD4E-CB4CCA059FC4}" type="datetime1">' +
  '<a:rPr lang="en-GB"/><a:t></a:t></a:fld><a:endParaRPr lang="en-GB"/></a:p>');

const FILES = {
  'smartart.pptx': {
    slides: [{
      shapes: title('How it goes') + '<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id="4" name="Diagram 3"/><p:cNvGraphicFramePr/>' +
        '<p:nvPr/></p:nvGraphicFramePr><p:xfrm><a:off x="1524000" y="1200150"/><a:ext cx="6096000" cy="3429000"/></p:xfrm>' +
        '<a:graphic><a:graphicData uri="' + DGM + '"><dgm:relIds xmlns:dgm="' + DGM + '" r:dm="rId2" r:lo="rId3" r:qs="rId4" ' +
        'r:cs="rId5"/></a:graphicData></a:graphic></p:graphicFrame>',
      rels: [['rId2', 'diagramData', '../diagrams/data1.xml'], ['rId3', 'diagramLayout', '../diagrams/layout1.xml'],
        ['rId4', 'diagramQuickStyle', '../diagrams/quickStyle1.xml'], ['rId5', 'diagramColors', '../diagrams/colors1.xml'],
        ['rId6', 'http://schemas.microsoft.com/office/2007/relationships/diagramDrawing', '../diagrams/drawing1.xml']],
    }, { shapes: title('After the diagram') }],
    parts: {
      'ppt/diagrams/data1.xml': XML + '<dgm:dataModel xmlns:dgm="' + DGM + '"' + NS.replace(/ xmlns:p="[^"]*"/, '') + '><dgm:ptLst>' +
        '<dgm:pt modelId="{6A3F3C51-1C5B-4C4D-9D89-3A4D6C9C1D11}" type="doc"><dgm:prSet/><dgm:spPr/><dgm:t><a:bodyPr/><a:lstStyle/>' +
        '<a:p><a:endParaRPr lang="en-GB"/></a:p></dgm:t></dgm:pt><dgm:pt modelId="{0C7E1B1A-8E0A-4C56-9E71-2D6B5F0E4A22}">' +
        '<dgm:prSet phldrT="[Text]"/><dgm:spPr><a:blipFill><a:blip r:embed="rId1"/><a:stretch><a:fillRect/></a:stretch></a:blipFill>' +
        '</dgm:spPr><dgm:t><a:bodyPr/><a:lstStyle/>' + words('First step') + '</dgm:t></dgm:pt></dgm:ptLst><dgm:cxnLst/><dgm:bg/>' +
        '<dgm:whole/><dgm:extLst><a:ext uri="http://schemas.microsoft.com/office/drawing/2008/diagram"><dsp:dataModelExt ' +
        'xmlns:dsp="' + DSP + '" relId="rId6" minVer="http://schemas.openxmlformats.org/drawingml/2006/diagram"/></a:ext>' +
        '</dgm:extLst></dgm:dataModel>',
      'ppt/diagrams/_rels/data1.xml.rels': rels([['rId1', 'image', '../media/image1.png']]),
      'ppt/diagrams/drawing1.xml': XML + '<dsp:drawing xmlns:dgm="' + DGM + '" xmlns:dsp="' + DSP + '"' +
        NS.replace(/ xmlns:p="[^"]*"/, '') + '><dsp:spTree><dsp:nvGrpSpPr><dsp:cNvPr id="0" name=""/><dsp:cNvGrpSpPr/>' +
        '</dsp:nvGrpSpPr><dsp:grpSpPr/><dsp:sp modelId="{9B1E2C3D-4F5A-4B6C-8D7E-1F2A3B4C5D6E}"><dsp:nvSpPr><dsp:cNvPr id="0" ' +
        'name=""/><dsp:cNvSpPr/></dsp:nvSpPr><dsp:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="1714500" cy="1714500"/></a:xfrm>' +
        '<a:prstGeom prst="ellipse"><a:avLst/></a:prstGeom><a:blipFill><a:blip r:embed="rId1"/><a:stretch><a:fillRect/>' +
        '</a:stretch></a:blipFill></dsp:spPr><dsp:style><a:lnRef idx="2"><a:scrgbClr r="0" g="0" b="0"/></a:lnRef><a:fillRef ' +
        'idx="1"><a:scrgbClr r="0" g="0" b="0"/></a:fillRef><a:effectRef idx="0"><a:scrgbClr r="0" g="0" b="0"/></a:effectRef>' +
        '<a:fontRef idx="minor"/></dsp:style><dsp:txBody><a:bodyPr/><a:lstStyle/>' + words('First step') + '</dsp:txBody>' +
        '<dsp:txXfrm><a:off x="0" y="1714500"/><a:ext cx="1714500" cy="457200"/></dsp:txXfrm></dsp:sp></dsp:spTree></dsp:drawing>',
      'ppt/diagrams/_rels/drawing1.xml.rels': rels([['rId1', 'image', '../media/image1.png']]),
      'ppt/diagrams/layout1.xml': XML + '<dgm:layoutDef xmlns:dgm="' + DGM + '" uniqueId="urn:microsoft.com/office/officeart/2005/8/layout/vList2"/>',
      'ppt/diagrams/quickStyle1.xml': XML + '<dgm:styleDef xmlns:dgm="' + DGM + '" uniqueId="urn:microsoft.com/office/officeart/2005/8/quickstyle/simple1"/>',
      'ppt/diagrams/colors1.xml': XML + '<dgm:colorsDef xmlns:dgm="' + DGM + '" uniqueId="urn:microsoft.com/office/officeart/2005/8/colors/accent1_2"/>',
      'ppt/media/image1.png': PNG,
    },
    types: { 'ppt/diagrams/data1.xml': DGM_TYPE + 'diagramData+xml', 'ppt/diagrams/layout1.xml': DGM_TYPE + 'diagramLayout+xml',
      'ppt/diagrams/quickStyle1.xml': DGM_TYPE + 'diagramStyle+xml', 'ppt/diagrams/colors1.xml': DGM_TYPE + 'diagramColors+xml',
      'ppt/diagrams/drawing1.xml': 'application/vnd.ms-office.drawingml.diagramDrawing+xml' },
  },
  'picture-effects.pptx': {
    slides: [{
      shapes: title('Pencil sketch') + picture(4, '<a:blip r:embed="rId2"><a:extLst><a:ext uri="{BEBA8EAE-BF5A-486C-A8C5-ECC9F3942E4B}">' +
        '<a14:imgProps xmlns:a14="' + A14 + '"><a14:imgLayer r:embed="rId3"><a14:imgEffect><a14:artisticPencilGrayscale/>' +
        '</a14:imgEffect></a14:imgLayer></a14:imgProps></a:ext><a:ext uri="{28A0092B-C50C-407E-A947-70E740481C1C}">' +
        '<a14:useLocalDpi xmlns:a14="' + A14 + '" val="0"/></a:ext></a:extLst></a:blip>', [2286000, 1200150, 2286000, 2286000]),
      rels: [['rId2', 'image', '../media/image1.png'], ['rId3', 'http://schemas.microsoft.com/office/2007/relationships/hdphoto',
        '../media/hdphoto1.wdp']],
    }, {
      shapes: title('Glow') + picture(4, '<a:blip r:embed="rId2"><a:duotone><a:prstClr val="black"/><a:srgbClr val="C0504D"/>' +
        '</a:duotone></a:blip>', [2286000, 1200150, 2286000, 2286000]).replace('</a:prstGeom></p:spPr>', '</a:prstGeom><a:effectLst>' +
        '<a:glow rad="101600"><a:schemeClr val="accent1"><a:alpha val="60000"/></a:schemeClr></a:glow><a:softEdge rad="63500"/>' +
        '</a:effectLst></p:spPr>'),
      rels: [['rId2', 'image', '../media/image1.png']],
    }],
    parts: { 'ppt/media/image1.png': PNG, 'ppt/media/hdphoto1.wdp': Buffer.concat([Buffer.from('II\xbc\x01', 'latin1'), Buffer.alloc(28)]) },
    types: { wdp: 'image/vnd.ms-photo' },
  },
  'empty-dates.pptx': {
    slides: [{ shapes: title('Dated nothing') + emptyDate(3) }, { shapes: title('Again') + emptyDate(3) }],
    layout: emptyDate(2),
  },
  'linked-picture.pptx': {
    slides: [{
      shapes: title('From the share') + picture(4, '<a:blip r:link="rId2"/>', [2286000, 1200150, 2286000, 2286000]),
      rels: [['rId2', 'image', 'file:///\\\\server\\pictures\\photo.jpg', true]],
    }, { shapes: title('Nothing linked here') }],
  },
};

// The package of one of FILES, on a 10 by 5.625 inch page.
async function buildFile(file, spec) {
  const zip = new JSZip();
  const slides = spec.slides;
  zip.file('_rels/.rels', rels([['rId1', 'officeDocument', 'ppt/presentation.xml']]));
  zip.file('ppt/presentation.xml', XML + '<p:presentation' + NS + ' saveSubsetFonts="1"><p:sldMasterIdLst><p:sldMasterId ' +
    'id="2147483648" r:id="rId1"/></p:sldMasterIdLst><p:sldIdLst>' +
    slides.map((_, i) => '<p:sldId id="' + (256 + i) + '" r:id="rId' + (10 + i) + '"/>').join('') + '</p:sldIdLst>' +
    '<p:sldSz cx="9144000" cy="5143500" type="screen16x9"/><p:notesSz cx="6858000" cy="9144000"/></p:presentation>');
  zip.file('ppt/_rels/presentation.xml.rels', rels([['rId1', 'slideMaster', 'slideMasters/slideMaster1.xml'],
    ['rId2', 'theme', 'theme/theme1.xml'], ...slides.map((_, i) => ['rId' + (10 + i), 'slide', 'slides/slide' + (i + 1) + '.xml'])]));
  zip.file('ppt/slideMasters/slideMaster1.xml', XML + '<p:sldMaster' + NS + '><p:cSld><p:bg><p:bgRef idx="1001"><a:schemeClr ' +
    'val="bg1"/></p:bgRef></p:bg>' + tree('') + '</p:cSld><p:clrMap bg1="lt1" tx1="dk1" bg2="lt2" tx2="dk2" accent1="accent1" ' +
    'accent2="accent2" accent3="accent3" accent4="accent4" accent5="accent5" accent6="accent6" hlink="hlink" folHlink="folHlink"/>' +
    '<p:sldLayoutIdLst><p:sldLayoutId id="2147483649" r:id="rId1"/></p:sldLayoutIdLst></p:sldMaster>');
  zip.file('ppt/slideMasters/_rels/slideMaster1.xml.rels', rels([['rId1', 'slideLayout', '../slideLayouts/slideLayout1.xml'],
    ['rId2', 'theme', '../theme/theme1.xml']]));
  zip.file('ppt/slideLayouts/slideLayout1.xml', XML + '<p:sldLayout' + NS + ' type="titleOnly" preserve="1"><p:cSld name="Title Only">' +
    tree(spec.layout || '') + '</p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sldLayout>');
  zip.file('ppt/slideLayouts/_rels/slideLayout1.xml.rels', rels([['rId1', 'slideMaster', '../slideMasters/slideMaster1.xml']]));
  const colour = (name, value) => '<a:' + name + '><a:srgbClr val="' + value + '"/></a:' + name + '>';
  zip.file('ppt/theme/theme1.xml', XML + '<a:theme xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" name="Office">' +
    '<a:themeElements><a:clrScheme name="Office">' + colour('dk1', '000000') + colour('lt1', 'FFFFFF') + colour('dk2', '1F497D') +
    colour('lt2', 'EEECE1') + colour('accent1', '4F81BD') + colour('accent2', 'C0504D') + colour('accent3', '9BBB59') +
    colour('accent4', '8064A2') + colour('accent5', '4BACC6') + colour('accent6', 'F79646') + colour('hlink', '0000FF') +
    colour('folHlink', '800080') + '</a:clrScheme><a:fontScheme name="Office"><a:majorFont><a:latin typeface="Calibri"/>' +
    '<a:ea typeface=""/><a:cs typeface=""/></a:majorFont><a:minorFont><a:latin typeface="Calibri"/><a:ea typeface=""/>' +
    '<a:cs typeface=""/></a:minorFont></a:fontScheme><a:fmtScheme name="Office"><a:fillStyleLst><a:solidFill><a:schemeClr ' +
    'val="phClr"/></a:solidFill><a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:solidFill><a:schemeClr val="phClr"/>' +
    '</a:solidFill></a:fillStyleLst><a:lnStyleLst><a:ln w="9525"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:ln>' +
    '<a:ln w="25400"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:ln><a:ln w="38100"><a:solidFill><a:schemeClr ' +
    'val="phClr"/></a:solidFill></a:ln></a:lnStyleLst><a:effectStyleLst><a:effectStyle><a:effectLst/></a:effectStyle>' +
    '<a:effectStyle><a:effectLst/></a:effectStyle><a:effectStyle><a:effectLst/></a:effectStyle></a:effectStyleLst>' +
    '<a:bgFillStyleLst><a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:solidFill><a:schemeClr val="phClr"/>' +
    '</a:solidFill><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:bgFillStyleLst></a:fmtScheme></a:themeElements>' +
    '</a:theme>');
  slides.forEach((s, i) => {
    zip.file('ppt/slides/slide' + (i + 1) + '.xml', XML + '<p:sld' + NS + '><p:cSld>' + tree(s.shapes) + '</p:cSld><p:clrMapOvr>' +
      '<a:masterClrMapping/></p:clrMapOvr></p:sld>');
    zip.file('ppt/slides/_rels/slide' + (i + 1) + '.xml.rels', rels([['rId1', 'slideLayout', '../slideLayouts/slideLayout1.xml'],
      ...(s.rels || [])]));
  });
  for (const [name, bytes] of Object.entries(spec.parts || {})) zip.file(name, bytes);
  typed(zip);
  // The parts the shared content types do not know.
  let types = await zip.file('[Content_Types].xml').async('string');
  for (const [key, type] of Object.entries(spec.types || {})) {
    const entry = key.includes('/') ? '<Override PartName="/' + key + '" ContentType="' + type + '"/>'
      : '<Default Extension="' + key + '" ContentType="' + type + '"/>';
    types = types.replace('</Types>', entry + '</Types>');
  }
  zip.file('[Content_Types].xml', types);
  fs.writeFileSync(file, await zip.generateAsync({ type: 'nodebuffer', compression: 'DEFLATE' }));
}

// ---- reading what went back ------------------------------------------------------------------

// Each slide of the file written back beside the same slide of the file it
// came from: whole when the bytes are the same, else the report's reason
// for it (from its lines "Slide {n} is rebuilt ...: {reason}." and "Slide
// {n} is new ...: {reason}."), or none.
async function wentBack(source, written, lines) {
  const from = await JSZip.loadAsync(source);
  const to = await JSZip.loadAsync(written);
  const before = await slideParts(from);
  const after = await slideParts(to);
  assert.equal(after.length, before.length, 'the file written back has every slide');
  const told = new Map();
  const words = new Map(Object.entries(ExportPlan.KEPT_REASONS).map(([code, text]) => [text, code]));
  const unused = lines.map((l) => /^The PowerPoint original was not used \((.*)\): every slide is written from the deck\.$/.exec(l))
    .find(Boolean);
  for (const line of lines) {
    const m = /^Slide (\d+) is (rebuilt|new) from the deck[^:]*: (.*)\.$/.exec(line);
    if (!m) continue;
    const reason = m[3];
    const code = words.get(reason) || (/ \(not kept, for safety\)$/.test(reason) ? 'refused' : 'unknown');
    told.set(Number(m[1]), { way: m[2] === 'new' ? 'new' : 'spliced', code, reason });
  }
  const slides = [];
  for (let i = 0; i < before.length; i++) {
    const same = Buffer.compare(await from.file(before[i]).async('nodebuffer'), await to.file(after[i]).async('nodebuffer')) === 0;
    const why = unused ? { way: 'new', code: 'not used', reason: 'the PowerPoint original was not used (' + unused[1] + ')' }
      : told.get(i + 1);
    slides.push(same ? { way: 'whole', told: why } : Object.assign({ way: 'anew' }, why || {}));
  }
  return slides;
}

// What is wrong with how one file's slides went back, as sentences.
function faults(name, slides) {
  const out = [];
  slides.forEach((s, i) => {
    const where = name + ' slide ' + (i + 1);
    if (s.way === 'whole' && s.told) out.push(where + ' is whole, but the report says: ' + s.told.reason);
    else if (s.way === 'anew') out.push(where + ' was written anew with no reason in the report');
    else if (s.way !== 'whole' && !RULES.has(s.code)) out.push(where + ' was ' + s.way + ' for no rule of the merge: ' + s.reason);
  });
  return out;
}

// ---- the program -------------------------------------------------------------------------------

let display;
let app;
let home;
let work;
const made = {};

before(async () => {
  if (!(await programHasWindow())) return;
  home = makeHome('ovra-e2e-untouched-');
  work = fs.realpathSync(home.work);
  for (const [name, spec] of Object.entries(FILES)) {
    made[name] = path.join(work, 'made', name);
    fs.mkdirSync(path.dirname(made[name]), { recursive: true });
    await buildFile(made[name], spec);
  }
  display = await startDisplay();
  app = await startApp({ display, binary: PROGRAM, home });
});

after(async () => {
  if (app) await app.stop();
  if (display) await display.stop();
});

function skipped(t) {
  if (app) return false;
  assert.ok(!process.env.CI, 'the program has no window in this build');
  t.skip('the program has no window in this build');
  return true;
}

async function deckio(cmd, args) {
  const r = await app.deckio(cmd, args);
  assert.equal(r.error, undefined, cmd + ': ' + r.error);
  return r.value;
}

// The file chosen from the recent list, so that the program may open it
// and write it back.
async function choose(file) {
  const folder = path.join(home.data, 'com.ovraoffice.deck');
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(path.join(folder, 'recent_files.json'),
    JSON.stringify([{ path: file, title: path.basename(file, '.pptx'), last_opened: '2026-01-01T00:00:00+00:00' }]));
  await deckio('open_recent', { path: file });
}

// Answers the two dialogs of a save over an imported file, keeping what
// the export's report dialog listed; none stays open for long.
function answerDialogs() {
  return app.run(() => {
    const said = window.__untouched || (window.__untouched = { items: [] });
    for (const d of document.querySelectorAll('dialog[open].oo-import-report')) {
      said.items.push(...Array.from(d.querySelectorAll('li')).map((li) => li.textContent));
      d.querySelector('button').click();
    }
    for (const b of document.querySelectorAll('dialog[open].oo-format-loss:not(.oo-import-report) .oo-close-guard-discard')) b.click();
    return said;
  });
}

describe('PowerPoint files written back with no edit', { timeout: 1200000 }, () => {
  it('saves SmartArt, picture effects, empty dates and a linked picture back into their files slide by slide', async (t) => {
    if (skipped(t)) return;
    const xid = await app.windowId();
    const problems = [];
    for (const [name, file] of Object.entries(made)) {
      const source = fs.readFileSync(file);
      await choose(file);
      // The import as the File page runs it; its report dialog closed.
      await app.run((p) => {
        window.__untouched = { items: [] };
        window.__imported = null;
        DeckIO.invoke('cleanup_scratch').then(() => Editor.importPptx(p)).then((counts) => { window.__imported = { counts }; });
      }, file);
      const imported = await waitFor(name + ' imported', async () => {
        await answerDialogs();
        return (await app.run(() => window.__imported)).value;
      }, { timeout: 60000 });
      assert.equal(imported.counts && imported.counts.slides, FILES[name].slides.length, name + ' imported');
      await waitFor(name + ' open', async () => /^Slide 1 \//.test((await app.run(() => document.getElementById('status-slide').textContent)).value));

      // Ctrl+S writes the deck back into the file it came from.
      await app.run(() => { window.__untouched = { items: [] }; });
      await app.xdotool('windowfocus', '--sync', xid);
      await app.xdotool('key', '--window', xid, 'ctrl+s');
      const said = await waitFor(name + ' saved', async () => {
        const now = (await answerDialogs()).value;
        const status = (await app.run(() => document.getElementById('status-saved').textContent)).value;
        const copy = file.replace(/\.pptx$/, '.original.pptx');
        return status === 'Saved' && fs.existsSync(copy) && !fs.readFileSync(file).equals(source) ? now : null;
      }, { timeout: 120000 });
      assert.deepEqual(fs.readFileSync(file.replace(/\.pptx$/, '.original.pptx')), source, 'the original kept beside it');

      const slides = await wentBack(source, fs.readFileSync(file), said.items);
      t.diagnostic(name + ': ' + slides.map((s) => s.way + (s.code ? ' (' + s.code + ')' : '')).join(', '));
      problems.push(...faults(name, slides));
      const written = await JSZip.loadAsync(fs.readFileSync(file));
      if (!/<p:sldSz cx="9144000" cy="5143500"/.test(await written.file('ppt/presentation.xml').async('string'))) {
        problems.push(name + ' is no longer 10 by 5.625 inches');
      }
      // The picture's link leaves the file, so the safety scan did not keep
      // it, and the report says so; every other slide goes back whole.
      const linked = name === 'linked-picture.pptx';
      const expected = slides.map((_, i) => (linked && i === 0 ? 'spliced (unresolved)' : 'whole'));
      const got = slides.map((s) => s.way + (s.way === 'spliced' ? ' (' + s.code + ')' : ''));
      if (got.join() !== expected.join()) problems.push(name + ' went back ' + got.join(', '));
      if (linked && /TargetMode="External"/.test(await written.file('ppt/slides/_rels/slide1.xml.rels').async('string'))) {
        problems.push(name + ' still links outside the file');
      }
    }
    assert.deepEqual(problems, []);
  });

  it('writes every file of the shared corpus back whole, slide by slide, but where its safety rules say why not', async (t) => {
    if (!needCorpus(t) || skipped(t)) return;
    const ways = { whole: 0, spliced: 0, new: 0, anew: 0 };
    const problems = [];
    let files = 0;
    let empty = 0;
    for (const name of corpusFiles()) {
      const file = path.join(work, 'corpus', name);
      fs.mkdirSync(path.dirname(file), { recursive: true });
      fs.copyFileSync(path.join(CORPUS, name), file);
      const source = fs.readFileSync(file);
      await choose(file);
      // The import and the write a conversion job makes, over the file itself.
      const r = await app.run(async (p) => {
        const lost = [];
        await DeckIO.invoke('cleanup_scratch');
        try {
          await Editor.importPptx(p, { convert: true, collect: lost });
        } catch (err) {
          return { refused: String(err && err.message ? err.message : err) };
        }
        const target = await DeckIO.invoke('prepare_origin_save');
        const lines = [];
        const wrote = await Editor.convertExportPptx({ path: target.path, collect: lines });
        return { wrote, lines: lines.map((l) => l.what) };
      }, file);
      assert.equal(r.error, undefined, name + ': ' + r.error);
      files += 1;
      if (r.value.refused !== undefined) {
        // A file without slides is refused by the import, as it says.
        assert.equal(r.value.refused, NO_SLIDES, name);
        assert.deepEqual(await slideParts(await JSZip.loadAsync(source)), [], name + ' has slides');
        empty += 1;
        continue;
      }
      assert.equal(r.value.wrote, true, name);
      const notUsed = r.value.lines.find((l) => l.startsWith('The PowerPoint original was not used'));
      assert.equal(notUsed, undefined, name);
      const slides = await wentBack(source, fs.readFileSync(file), r.value.lines);
      for (const s of slides) ways[s.way] += 1;
      const odd = slides.map((s, i) => (s.way === 'whole' ? null : 'slide ' + (i + 1) + ' ' + s.way + ' (' + (s.code || 'no reason') + ')'))
        .filter(Boolean);
      if (odd.length > 0) t.diagnostic(name + ': ' + odd.join(', '));
      problems.push(...faults(name, slides));
    }
    t.diagnostic(files + ' files, ' + empty + ' without slides; slides whole ' + ways.whole + ', spliced ' + ways.spliced +
      ', new ' + ways.new + ', written anew without a reason ' + ways.anew);
    assert.equal(files, corpusFiles().length);
    assert.deepEqual(problems, []);
  });
});
