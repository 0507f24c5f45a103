'use strict';
// What an imported PowerPoint slide keeps besides its shapes, in the
// program: its transition (or the file's own fallback, with a note), its
// automatic advance and hidden state, its entrance effects as one timeline,
// its click actions (a real click jumps), its review comments in both
// PowerPoint formats, and its equations as MathML. The decks are copies of
// a real file with these written into them.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const JSZip = require('jszip');
const { after, before, describe, it } = require('node:test');
const { PROGRAM, makeHome, programHasWindow, startApp, startDisplay, waitFor } = require('./lib/app');
const { CORPUS, needCorpus } = require('../shared/corpus');

const BASE = path.join(CORPUS, 'sld-slides.pptx');
const LINKED = ['ext-rels.pptx', 'txt-text.pptx', 'shp-movie-props.pptx'];

const NS = ' xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"' +
  ' xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"' +
  ' xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main"' +
  ' xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006"' +
  ' xmlns:p14="http://schemas.microsoft.com/office/powerpoint/2010/main"' +
  ' xmlns:a14="http://schemas.microsoft.com/office/drawing/2010/main"' +
  ' xmlns:m="http://schemas.openxmlformats.org/officeDocument/2006/math"';
const REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships/';

// One box in EMU with a fill, its shape action and its paragraphs (each a
// list of runs: text, or [text, run properties inside a:rPr]).
function box(id, [x, y, cx, cy], { fill = 'DDEEFF', click = '', runs = [] } = {}) {
  const body = runs.map((r) => (Array.isArray(r) ? '<a:r><a:rPr lang="en-GB" sz="2400">' + r[1] + '</a:rPr><a:t>' + r[0] + '</a:t></a:r>'
    : r.startsWith('<') ? r : '<a:r><a:rPr lang="en-GB" sz="2400"/><a:t>' + r + '</a:t></a:r>')).join('');
  return '<p:sp><p:nvSpPr><p:cNvPr id="' + id + '" name="Box ' + id + '">' + click + '</p:cNvPr><p:cNvSpPr/><p:nvPr/></p:nvSpPr>' +
    '<p:spPr><a:xfrm><a:off x="' + x + '" y="' + y + '"/><a:ext cx="' + cx + '" cy="' + cy + '"/></a:xfrm>' +
    '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom><a:solidFill><a:srgbClr val="' + fill + '"/></a:solidFill></p:spPr>' +
    '<p:txBody><a:bodyPr/><a:lstStyle/><a:p>' + body + '</a:p></p:txBody></p:sp>';
}

function group(id, members) {
  return '<p:grpSp><p:nvGrpSpPr><p:cNvPr id="' + id + '" name="Group ' + id + '"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>' +
    '<p:grpSpPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="9144000" cy="6858000"/><a:chOff x="0" y="0"/>' +
    '<a:chExt cx="9144000" cy="6858000"/></a:xfrm></p:grpSpPr>' + members.join('') + '</p:grpSp>';
}

function slide(shapes, { sld = '', after = '' } = {}) {
  return '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<p:sld' + NS + sld + '><p:cSld><p:spTree>' +
    '<p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>' + shapes.join('') +
    '</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr>' + after + '</p:sld>';
}

// One click-started effect of the main sequence.
function effect(id, preset, subtype, spid, dur, delay = 0) {
  return '<p:par><p:cTn id="' + (id * 10) + '" fill="hold"><p:stCondLst><p:cond delay="indefinite"/></p:stCondLst><p:childTnLst>' +
    '<p:par><p:cTn id="' + (id * 10 + 1) + '" fill="hold"><p:stCondLst><p:cond delay="0"/></p:stCondLst><p:childTnLst>' +
    '<p:par><p:cTn id="' + (id * 10 + 2) + '" presetID="' + preset + '" presetClass="entr" presetSubtype="' + subtype +
    '" fill="hold" nodeType="clickEffect"><p:stCondLst><p:cond delay="' + delay + '"/></p:stCondLst><p:childTnLst>' +
    '<p:set><p:cBhvr><p:cTn id="' + (id * 10 + 3) + '" dur="1" fill="hold"><p:stCondLst><p:cond delay="0"/></p:stCondLst></p:cTn>' +
    '<p:tgtEl><p:spTgt spid="' + spid + '"/></p:tgtEl><p:attrNameLst><p:attrName>style.visibility</p:attrName></p:attrNameLst>' +
    '</p:cBhvr><p:to><p:strVal val="visible"/></p:to></p:set>' +
    '<p:anim calcmode="lin" valueType="num"><p:cBhvr additive="base"><p:cTn id="' + (id * 10 + 4) + '" dur="' + dur + '" fill="hold"/>' +
    '<p:tgtEl><p:spTgt spid="' + spid + '"/></p:tgtEl><p:attrNameLst><p:attrName>ppt_x</p:attrName></p:attrNameLst></p:cBhvr></p:anim>' +
    '</p:childTnLst></p:cTn></p:par></p:childTnLst></p:cTn></p:par></p:childTnLst></p:cTn></p:par>';
}

function timing(effects) {
  return '<p:timing><p:tnLst><p:par><p:cTn id="1" dur="indefinite" restart="never" nodeType="tmRoot"><p:childTnLst>' +
    '<p:seq concurrent="1" nextAc="seek"><p:cTn id="2" dur="indefinite" nodeType="mainSeq"><p:childTnLst>' + effects.join('') +
    '</p:childTnLst></p:cTn><p:prevCondLst><p:cond evt="onPrev" delay="0"><p:tgtEl><p:sldTgt/></p:tgtEl></p:cond></p:prevCondLst>' +
    '<p:nextCondLst><p:cond evt="onNext" delay="0"><p:tgtEl><p:sldTgt/></p:tgtEl></p:cond></p:nextCondLst></p:seq>' +
    '</p:childTnLst></p:cTn></p:par></p:tnLst></p:timing>';
}

const mr = (t) => '<m:r><m:t>' + t + '</m:t></m:r>';
const marg = (name, inner) => '<m:' + name + '>' + inner + '</m:' + name + '>';
// x squared, plus a half, plus the sum of i from i = 1 to n.
const EQUATION = '<a14:m><m:oMathPara><m:oMath>' +
  '<m:sSup>' + marg('e', mr('x')) + marg('sup', mr('2')) + '</m:sSup>' + mr('+') +
  '<m:f>' + marg('num', mr('1')) + marg('den', mr('2')) + '</m:f>' + mr('+') +
  '<m:nary><m:naryPr><m:chr m:val="&#x2211;"/></m:naryPr>' + marg('sub', mr('i=1')) + marg('sup', mr('n')) + marg('e', mr('i')) + '</m:nary>' +
  '</m:oMath></m:oMathPara></a14:m>';
// Deeper than any equation is converted, within what a slide may nest.
const DEEP = '<a14:m><m:oMath>' + '<m:box><m:e>'.repeat(300) + mr('y') + '</m:e></m:box>'.repeat(300) + '</m:oMath></a14:m>';

const OLDER_COMMENTS = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<p:cmLst' + NS + ' xmlns:p15="http://schemas.microsoft.com/office/powerpoint/2012/main">' +
  '<p:cm authorId="1" dt="2021-03-04T05:06:07" idx="2"><p:pos x="10" y="10"/><p:text>[Resolved] Fixed</p:text></p:cm>' +
  '<p:cm authorId="2" dt="2021-03-04T06:00:00" idx="1"><p:pos x="10" y="10"/><p:text>Checked twice</p:text>' +
  '<p:extLst><p:ext uri="{C676402C-5697-4E1C-873F-D02D1690AC5C}"><p15:threadingInfo timeZoneBias="0"><p15:parentCm authorId="1" idx="2"/>' +
  '</p15:threadingInfo></p:ext></p:extLst></p:cm>' +
  '<p:cm authorId="1" dt="2021-03-04T07:00:00" idx="3"><p:pos x="10" y="10"/><p:text>Thanks</p:text>' +
  '<p:extLst><p:ext uri="{C676402C-5697-4E1C-873F-D02D1690AC5C}"><p15:threadingInfo timeZoneBias="0"><p15:parentCm authorId="2" idx="1"/>' +
  '</p15:threadingInfo></p:ext></p:extLst></p:cm></p:cmLst>';
const AUTHORS = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<p:cmAuthorLst' + NS + '>' +
  '<p:cmAuthor id="1" name="Ann Lee" initials="AL" lastIdx="3" clrIdx="0"/><p:cmAuthor id="2" name="Ben Ode" initials="BO" lastIdx="1" clrIdx="1"/></p:cmAuthorLst>';
const NEWER_COMMENTS = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<p188:cmLst' + NS +
  ' xmlns:p188="http://schemas.microsoft.com/office/powerpoint/2018/8/main">' +
  '<p188:cm id="{6B0E2F4C-1D2A-4C3B-9E8F-0A1B2C3D4E5F}" authorId="{AAAA-1}" created="2022-05-06T07:08:09.100" status="Resolved">' +
  '<p188:replyLst><p188:reply id="{7C1F3A5D-2E3B-4D4C-8F9A-1B2C3D4E5F60}" authorId="{AAAA-1}" created="2022-05-06T08:00:00.000">' +
  '<p188:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:t>Done</a:t></a:r></a:p></p188:txBody></p188:reply></p188:replyLst>' +
  '<p188:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:t>First line</a:t></a:r></a:p><a:p><a:r><a:t>Second line</a:t></a:r></a:p></p188:txBody>' +
  '</p188:cm></p188:cmLst>';

function rels(list) {
  return '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
    list.map(([id, type, target, external]) => '<Relationship Id="' + id + '" Type="' + REL + type + '" Target="' + target + '"' +
      (external ? ' TargetMode="External"' : '') + '/>').join('') + '</Relationships>';
}

const LAYOUT = ['rLayout', 'slideLayout', '../slideLayouts/slideLayout1.xml'];
const CENTRE = [2286000, 2286000, 4572000, 2286000];

// Five slides written into a copy of a real file.
async function writeDeck(file) {
  const zip = await JSZip.loadAsync(fs.readFileSync(BASE));
  const title = (id, text) => box(id, [457200, 228600, 8229600, 1143000], { fill: 'FFFFFF', runs: [text] });
  const slides = {
    1: slide([
      title(2, 'Jumps and actions'),
      box(3, CENTRE, { fill: '9FC5E8', runs: ['Go to three'],
        click: '<a:hlinkClick r:id="rJump" action="ppaction://hlinksldjump" tooltip="  Slide three  "/>' }),
      box(4, [457200, 5029200, 3048000, 914400], { runs: ['Start a program'], click: '<a:hlinkClick r:id="" action="ppaction://program"/>' }),
      box(5, [3810000, 5029200, 4876800, 914400], { runs: [['Run these words', '<a:hlinkClick r:id="" action="ppaction://program"/>']] }),
    ], { after: '<p:transition spd="med"><p:wipe/></p:transition>' }),
    2: slide([title(2, 'Vortex')], {
      after: '<mc:AlternateContent><mc:Choice Requires="p14"><p:transition spd="slow" p14:dur="2000"><p14:vortex dir="r"/></p:transition>' +
        '</mc:Choice><mc:Fallback><p:transition spd="slow"><p:fade/></p:transition></mc:Fallback></mc:AlternateContent>',
    }),
    3: slide([
      title(2, 'Three'),
      box(3, [457200, 1600200, 8229600, 1371600], { fill: 'FFFFFF', runs: [EQUATION] }),
      box(4, [457200, 3429000, 8229600, 1143000], { fill: 'FFFFFF', runs: ['Too deep: ', DEEP] }),
    ], { after: '<p:transition advClick="0" advTm="5000"/>' }),
    4: slide([title(2, 'Hidden')], { sld: ' show="0"' }),
    5: slide([
      title(2, 'Entrances'),
      box(3, [457200, 1600200, 2590800, 1371600], { fill: 'F4CCCC', runs: ['Fly in'] }),
      box(4, [3276600, 1600200, 2590800, 1371600], { fill: 'D9EAD3', runs: ['Fade'] }),
      group(6, [box(7, [6096000, 1600200, 2590800, 1371600], { fill: 'FFF2CC', runs: ['Rise'] }),
        box(8, [6096000, 3200400, 2590800, 1371600], { fill: 'CFE2F3', runs: ['Rise too'] })]),
    ], { after: timing([effect(1, 2, 8, 3, 500), effect(2, 10, 0, 4, 1000), effect(3, 42, 0, 6, 500, 250)]) }),
  };
  for (const [n, xml] of Object.entries(slides)) zip.file('ppt/slides/slide' + n + '.xml', xml);
  const slideRels = {
    1: [LAYOUT, ['rJump', 'slide', 'slide3.xml']],
    2: [LAYOUT],
    3: [LAYOUT, ['rOld', 'comments', '../comments/comment1.xml'],
      ['rNew', 'comments', '../comments/modernComment_102_ABCDEF.xml']],
    4: [LAYOUT],
    5: [LAYOUT],
  };
  for (const [n, list] of Object.entries(slideRels)) zip.file('ppt/slides/_rels/slide' + n + '.xml.rels', rels(list));
  zip.file('ppt/comments/comment1.xml', OLDER_COMMENTS);
  zip.file('ppt/comments/modernComment_102_ABCDEF.xml', NEWER_COMMENTS);
  zip.file('ppt/commentAuthors.xml', AUTHORS);
  let presentation = await zip.file('ppt/presentation.xml').async('string');
  presentation = presentation.replace('</p:sldIdLst>', '<p:sldId id="259" r:id="rId20"/><p:sldId id="260" r:id="rId21"/></p:sldIdLst>');
  zip.file('ppt/presentation.xml', presentation);
  let presRels = await zip.file('ppt/_rels/presentation.xml.rels').async('string');
  presRels = presRels.replace('</Relationships>', '<Relationship Id="rId20" Type="' + REL + 'slide" Target="slides/slide4.xml"/>' +
    '<Relationship Id="rId21" Type="' + REL + 'slide" Target="slides/slide5.xml"/></Relationships>');
  zip.file('ppt/_rels/presentation.xml.rels', presRels);
  fs.writeFileSync(file, await zip.generateAsync({ type: 'nodebuffer', compression: 'DEFLATE' }));
}

let display;
let app;
let work;
let temp;

before(async () => {
  if (!(await programHasWindow()) || !fs.existsSync(BASE)) return;
  display = await startDisplay();
  const home = makeHome('ovra-e2e-import-actions-');
  work = fs.realpathSync(home.work);
  temp = path.join(work, 'tmp');
  fs.mkdirSync(temp);
  await writeDeck(path.join(work, 'kept.pptx'));
  for (const name of LINKED) {
    if (fs.existsSync(path.join(CORPUS, name))) fs.copyFileSync(path.join(CORPUS, name), path.join(work, name));
  }
  app = await startApp({ display, binary: PROGRAM, home, env: { TMPDIR: temp } });
  await app.keepNotices({ kind: false });
});

after(async () => {
  if (app) await app.stop();
  if (display) await display.stop();
});

function skipped(t) {
  if (!needCorpus(t, path.basename(BASE))) return true;
  if (display) return false;
  t.skip('the program has no window in this build');
  return true;
}

const mainWindow = () => app.windowId('Deck( — .*)?');
async function shot(name) {
  await app.windowShot(name, await mainWindow());
}

const seen = () => app.run(() => ({
  slide: document.getElementById('status-slide').textContent,
  canvas: document.getElementById('visual-preview').srcdoc || '',
  said: window.__said.slice(),
  report: Array.from(document.querySelectorAll('dialog.oo-import-report li'), (li) => li.textContent),
})).then((r) => r.value);

// File > Open, the path typed into the real dialog's location field; the
// deck has arrived once the import's toast or report is there.
async function importThroughDialog(file, { report = false } = {}) {
  const before = (await seen()).said.length;
  await app.run(() => document.getElementById('btn-file-open-odsl').click());
  const dialog = await app.windowId('Open Presentation');
  await app.xdotool('windowfocus', '--sync', dialog);
  await app.xdotool('key', 'ctrl+l');
  await app.xdotool('type', '--delay', '20', file);
  await app.xdotool('key', 'ctrl+a');
  await app.xdotool('type', '--delay', '20', file);
  const gone = async () => (await app.xdotool('search', '--onlyvisible', '--name', '^Open Presentation$')).stdout.trim() === '';
  for (let tries = 0; ; tries += 1) {
    await app.xdotool('mousemove', '--window', dialog, '1046', '798', 'click', '1');
    try {
      await waitFor('the dialog to close', gone, { timeout: 4000 });
      break;
    } catch (err) {
      if (tries < 3) continue;
      await app.windowShot('import-actions-dialog-left-open', dialog);
      throw err;
    }
  }
  return waitFor(path.basename(file) + ' imported', async () => {
    const s = await seen();
    if (report) return s.report.length ? s : null;
    return s.said.slice(before).some((w) => w.includes('Imported ')) || s.report.length ? s : null;
  }, { timeout: 30000 });
}

async function closeReport() {
  if ((await seen()).report.length === 0) return;
  await app.run(() => document.querySelector('dialog.oo-import-report button').click());
  await waitFor('the report to close', async () => (await seen()).report.length === 0);
}

function importedManifest() {
  const folders = fs.readdirSync(temp).filter((n) => n.startsWith('ovradeck-import-'))
    .map((n) => path.join(temp, n)).filter((f) => fs.existsSync(path.join(f, 'manifest.json')));
  folders.sort((a, b) => fs.statSync(b).mtimeMs - fs.statSync(a).mtimeMs);
  return { folder: folders[0], manifest: JSON.parse(fs.readFileSync(path.join(folders[0], 'manifest.json'), 'utf8')) };
}

const TRANSITION_NOTE = 'slide 2: PowerPoint transition vortex is not rendered here; the file\'s fade fallback is shown. Its original ' +
  'XML and timing are retained for PowerPoint export when transition settings are unchanged';
const CLICK_NOTE = 'slide 3: PowerPoint disables click-to-advance; OvraDeck keeps manual navigation available. Original ' +
  'click/advance settings are retained for PowerPoint export while unchanged';

describe('an imported deck keeps its PowerPoint show', () => {
  let deck;

  it('writes transitions, advance, hidden slides, entrances and click actions into the deck', async (t) => {
    if (skipped(t)) return;
    const arrived = await importThroughDialog(path.join(work, 'kept.pptx'), { report: true });
    const report = arrived.report.map((line) => line.replace(/^The importer could not read /, '').replace(/\.$/, ''));
    // The page's scan of the file comes first, worded for a deck that keeps
    // its PowerPoint source.
    const kept = ' Saved to PowerPoint, it is written back as it was, unless what it is on is changed here';
    assert.deepEqual(report, [
      '3 entrance effects on slide 5 waited for a click or came in a paragraph at a time: here the whole shape comes in, ' +
        'in turn, once the slide opens.' + kept,
      '1 group on slide 5: each becomes one Deck group; a group inside a group is merged into it.' + kept,
      '2 equations on slide 3: drawn from PowerPoint\'s equations, and written back to PowerPoint as they were; check how they ' +
        'look on those slides',
      'Other content this program does not recognise: m:box (300), p14:vortex (1).' + kept,
      'a link on words that runs a program or opens a file (not kept, for safety)',
      'an action that runs a program or opens a file (not kept, for safety)',
      TRANSITION_NOTE,
      CLICK_NOTE,
    ]);
    await shot('import-actions-report');
    await closeReport();

    deck = importedManifest();
    const slides = deck.manifest.slides;
    assert.deepEqual(slides.map((s) => s.transition || null), ['wipe-right', 'pptx:vortex|fade', null, null, null]);
    assert.deepEqual(slides[2].advance, { mode: 'after', seconds: 5 });
    assert.deepEqual(slides.map((s) => s.hidden === true), [false, false, false, true, false]);
    const record = (s) => (s.pptxTransition ? JSON.stringify(s.pptxTransition) : null);
    assert.deepEqual(slides.map(record), [
      '{"advanceOnClick":true,"durationMs":null,"effect":"wipe","rendered":"wipe-right","retained":true,"speed":"med","unsupported":false}',
      '{"advanceOnClick":true,"durationMs":2000,"effect":"vortex","rendered":"fade","retained":true,"speed":"slow","unsupported":true}',
      null, null, null,
    ]);

    // The jump names slide 3 by the id its entry was given.
    const page1 = fs.readFileSync(path.join(deck.folder, slides[0].file), 'utf8');
    assert.ok(slides[2].id, 'slide 3 has an id');
    assert.match(page1, new RegExp(' data-od-action="slide:' + slides[2].id + '" data-od-action-tip="  Slide three  "'));
    assert.doesNotMatch(page1, /ppaction/);
    assert.match(page1, /Start a program/);
    assert.match(page1, /Run these words/);

    // Entrances, and the effects block the import's saves wrote.
    const page5 = () => fs.readFileSync(path.join(deck.folder, slides[4].file), 'utf8');
    await waitFor('the effects block of slide 5', () => page5().includes('/* === OVRADECK EFFECTS === */'), { timeout: 15000 });
    const timed = {};
    for (const m of page5().matchAll(/<[a-z]+ data-pptx="[^"]*\/5\/(\d+)"[^>]*data-od-anim="([^"]+)"[^>]*animation-delay: ([0-9.]+s); animation-duration: ([0-9.]+s);/g)) {
      timed[m[1]] = m.slice(2).join(' ');
    }
    assert.deepEqual(timed, { 3: 'fly-in-left 0.00s 0.50s', 4: 'fade-in 0.50s 1.00s', 7: 'rise 1.75s 0.50s', 8: 'rise 1.75s 0.50s' });
    const block = page5().slice(page5().indexOf('/* === OVRADECK EFFECTS === */'), page5().indexOf('/* === END EFFECTS === */'));
    for (const name of ['od-a-fly-in-left', 'od-a-fade-in', 'od-a-rise']) assert.ok(block.includes('@keyframes ' + name), name);
  });

  it('answers the comments of both formats as threads, and a reply joins its thread', async (t) => {
    if (skipped(t) || !deck) return;
    const got = (await app.invoke('get_comments', { index: 2 })).value;
    // The two parts may come in either order; each keeps its own.
    const lines = got.map((c) => [c.id, c.reply_to || null, c.author, c.created, c.resolved, c.text].join(' | '));
    const older = lines.filter((l) => /^s3-\d-\d /.test(l));
    assert.deepEqual([...older, ...lines.filter((l) => !older.includes(l))], [
      's3-1-2 |  | Ann Lee | 2021-03-04T05:06:07Z | true | Fixed',
      's3-2-1 | s3-1-2 | Ben Ode | 2021-03-04T06:00:00Z | true | Checked twice',
      's3-1-3 | s3-1-2 | Ann Lee | 2021-03-04T07:00:00Z | true | Thanks',
      's3-6B0E2F4C-1D2A-4C3B-9E8F-0A1B2C3D4E5F |  | Unknown | 2022-05-06T07:08:09.100Z | true | First line\nSecond line',
      's3-7C1F3A5D-2E3B-4D4C-8F9A-1B2C3D4E5F60 | s3-6B0E2F4C-1D2A-4C3B-9E8F-0A1B2C3D4E5F | Unknown | 2022-05-06T08:00:00.000Z | true | Done',
    ]);
    const added = (await app.invoke('add_comment', { index: 2, author: 'Cleo', text: 'One more', replyTo: 's3-1-3' })).value;
    assert.equal(added.reply_to, 's3-1-2');
  });

  it('draws the equation as MathML and the too deep one as a box', async (t) => {
    if (skipped(t) || !deck) return;
    await app.run(() => document.querySelector('.slide-item[data-index="2"]').click());
    const third = await waitFor('slide 3 on the canvas', async () => {
      const s = await seen();
      return s.slide === 'Slide 3 / 5' && s.canvas.includes('data-od-omml') ? s : null;
    });
    assert.match(third.canvas, /<span data-od-omml="&lt;m:oMath [^"]*" style="display: inline-block; font-style: normal;"><math xmlns="http:\/\/www.w3.org\/1998\/Math\/MathML"><msup><mrow><mi>x<\/mi><\/mrow><mrow><mn>2<\/mn><\/mrow><\/msup><mo>\+<\/mo><mfrac>/);
    assert.match(third.canvas, /<munderover><mo largeop="true">∑<\/mo>/);
    assert.match(third.canvas, /title="This equation was not converted"[^>]*>\[equation\]<\/span>/);
    await waitFor('the canvas to draw', () => app.run(() => document.getElementById('visual-preview').getBoundingClientRect().width > 0).then((r) => r.value));
    await shot('import-actions-equation');
  });

  it('plays the show: the fallback transition, a real click on the jump, and the hidden slide passed over', async (t) => {
    if (skipped(t) || !deck) return;
    const showing = () => app.run(() => ({
      mode: window.currentMode, index: window.currentIndex, busy: window.isTransitioning,
      doc: activeFrame.srcdoc,
      frame: (() => { const r = activeFrame.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; })(),
      screen: [window.screenX, window.screenY],
    })).then((r) => r.value);
    await app.run(() => document.querySelector('.slide-item[data-index="0"]').click());
    await waitFor('slide 1 in the editor', async () => (await seen()).slide === 'Slide 1 / 5');
    await app.run(() => document.getElementById('btn-present-always').click());
    await waitFor('the show on slide 1', async () => {
      const s = await showing();
      return s.mode === 'viewer' && s.index === 0 && !s.busy;
    });
    const win = await mainWindow();
    await app.xdotool('windowfocus', '--sync', win);
    await app.xdotool('key', 'Right');
    const second = await waitFor('slide 2', async () => {
      const s = await showing();
      return s.index === 1 && !s.busy && s.doc.includes('Vortex') ? s : null;
    });
    // The source is kept, so the fallback plays at the file's own 2 s.
    assert.ok(second.doc.includes('body { animation: od-t-fade 2s both }'), 'the fade fallback at the imported 2 s');
    await app.xdotool('key', 'Left');
    const first = await waitFor('slide 1 again', async () => {
      const s = await showing();
      return s.index === 0 && !s.busy && s.doc.includes('Go to three') ? s : null;
    });

    // The jump box fills the middle of the slide: a click on the middle
    // of the slide's frame lands on it.
    const [left, top, width, height] = first.frame;
    await app.xdotool('mousemove', '--window', win, '--sync', String(Math.round(left + width / 2)), String(Math.round(top + height / 2)));
    await app.xdotool('click', '1');
    await waitFor('the jump to slide 3', async () => {
      const s = await showing();
      return s.index === 2 && !s.busy;
    }).catch(async (err) => {
      const s = await showing();
      throw new Error(err.message + '; the show on slide ' + (s.index + 1) + (s.busy ? ', moving' : '') + ', its frame at ' +
        JSON.stringify(s.frame) + ' (it was at ' + JSON.stringify(first.frame) + '); the program said, last: ' + app.output.slice(-1500));
    });
    await shot('import-actions-show-three');

    await app.xdotool('key', 'Right');
    const fifth = await waitFor('slide 5, past the hidden slide', async () => {
      const s = await showing();
      return s.index === 4 && !s.busy && s.doc.includes('Entrances') ? s : null;
    });
    assert.ok(fifth.doc.includes('data-od-anim="rise"'));
    // The last entrance ends 2.25 s after the slide opens.
    const opened = Date.now();
    await waitFor('the entrances to end', async () => Date.now() - opened > 2600, { interval: 200 });
    await shot('import-actions-entrances-ended');
    await app.xdotool('key', 'Escape');
    await waitFor('the editor again', () => app.run(() => window.currentMode === 'editor').then((r) => r.value));
  });

  it('carries the links on words of real files and reports what it cannot', async (t) => {
    if (skipped(t) || !deck || !needCorpus(t, ...LINKED)) return;
    for (const [file, target] of [['ext-rels.pptx', 'https://github.com/scanny/python-pptx'], ['txt-text.pptx', 'http://yahoo.com']]) {
      await importThroughDialog(path.join(work, file));
      await closeReport();
      const s = await waitFor(file + ' on the canvas', async () => {
        const v = await seen();
        return v.canvas.includes('data-od-action') ? v : null;
      });
      const at = s.canvas.indexOf('<span data-od-action="url:' + target + '"><span style="');
      assert.ok(at >= 0, file);
      const style = s.canvas.slice(at, s.canvas.indexOf('>', s.canvas.indexOf('<span style', at)));
      assert.match(style, /text-decoration: underline;/);
      assert.match(style, /color: #0000FF;/);
      await shot('import-actions-' + file.replace('.pptx', ''));
    }
    const s = await importThroughDialog(path.join(work, 'shp-movie-props.pptx'), { report: true });
    assert.ok(s.report.includes('The importer could not read a click action OvraDeck has no equivalent for ' +
      '(not shown here; kept in the PowerPoint original).'), s.report.join('\n'));
    await closeReport();
    const movie = importedManifest();
    const page = fs.readFileSync(path.join(movie.folder, movie.manifest.slides[0].file), 'utf8');
    assert.doesNotMatch(page, /data-od-anim/);
  });
});
