'use strict';
// PowerPoint import in the program: File > Open of a .pptx chosen in the
// real file dialog shows its slides in the presentation's order, with their
// titles, text and sections, in the slide list and on the canvas, with the
// toast; a file with a missing slide opens the report; a text file named
// .pptx is refused in one sentence and the deck open before stays. The
// report says what the page's scan of the file found, worded for a deck
// that keeps its PowerPoint source, and names a source refused whole.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const JSZip = require('jszip');
const { after, before, describe, it } = require('node:test');
const { PROGRAM, makeHome, programHasWindow, startApp, startDisplay, waitFor } = require('./lib/app');
const { CORPUS, needCorpus } = require('../shared/corpus');
const { typed } = require('./lib/pptx-parts');

const NS = ' xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"' +
  ' xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"' +
  ' xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main"';

function shape(id, ph, top, paragraphs) {
  return '<p:sp><p:nvSpPr><p:cNvPr id="' + id + '" name="S' + id + '"/><p:cNvSpPr/><p:nvPr>' +
    (ph ? '<p:ph type="' + ph + '"/>' : '') + '</p:nvPr></p:nvSpPr><p:spPr><a:xfrm><a:off x="0" y="' + top + '"/>' +
    '<a:ext cx="9000000" cy="1000000"/></a:xfrm></p:spPr><p:txBody><a:bodyPr/>' +
    paragraphs.map((p) => '<a:p><a:r><a:rPr lang="en-GB"/><a:t>' + p + '</a:t></a:r></a:p>').join('') +
    '</p:txBody></p:sp>';
}

function slideXml(title, lines, background) {
  return '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<p:sld' + NS + '><p:cSld>' +
    (background ? '<p:bg><p:bgPr><a:solidFill><a:srgbClr val="' + background + '"/></a:solidFill><a:effectLst/></p:bgPr></p:bg>' : '') +
    '<p:spTree>' +
    '<p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>' +
    shape(2, 'title', 300000, [title]) + shape(3, 'body', 1600000, lines) + '</p:spTree></p:cSld></p:sld>';
}

// A package whose presentation lists `order` (slide part numbers, ids from
// 256 on) with the sections given as [name, first slide id]; `slides` maps
// a part number to its title and lines, and parts it leaves out are absent.
async function pptx(file, { order, sections = [], slides, parts = {} }) {
  const zip = new JSZip();
  for (const [name, text] of Object.entries(parts)) zip.file(name, text);
  const ids = order.map((n, i) => '<p:sldId id="' + (256 + i) + '" r:id="rId' + (10 + n) + '"/>').join('');
  const lists = sections.map(([name, id]) => '<p14:section name="' + name + '" id="{' + id + '}"><p14:sldIdLst>' +
    '<p14:sldId id="' + id + '"/></p14:sldIdLst></p14:section>').join('');
  zip.file('ppt/presentation.xml', '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<p:presentation' + NS + '>' +
    '<p:sldIdLst>' + ids + '</p:sldIdLst><p:sldSz cx="12192000" cy="6858000"/>' +
    (lists ? '<p:extLst><p:ext uri="{521415D9-36F7-43E2-AB2F-B90AF26B5E84}"><p14:sectionLst xmlns:p14="urn:p14">' +
      lists + '</p14:sectionLst></p:ext></p:extLst>' : '') + '</p:presentation>');
  zip.file('ppt/_rels/presentation.xml.rels', '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
    order.map((n) => '<Relationship Id="rId' + (10 + n) + '" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/slide"' +
      ' Target="slides/slide' + n + '.xml"/>').join('') + '</Relationships>');
  for (const [n, [title, lines, background]] of Object.entries(slides)) {
    zip.file('ppt/slides/slide' + n + '.xml', slideXml(title, lines, background));
  }
  fs.writeFileSync(file, await typed(zip).generateAsync({ type: 'nodebuffer', compression: 'DEFLATE' }));
  return file;
}

// Real files whose colours and shapes are looked at in the editor and the
// show.
const CORPUS_SHOWN = ['font-color.pptx', 'sld-slide.pptx', 'shp-groupshape.pptx', 'shp-common-props.pptx'];

let display;
let app;
let work;

before(async () => {
  if (!(await programHasWindow())) return;
  display = await startDisplay();
  const home = makeHome('ovra-e2e-import-');
  work = fs.realpathSync(home.work);
  await pptx(path.join(work, 'ordered.pptx'), {
    order: [3, 1, 2],
    sections: [['Opening', 256], ['Plan', 258]],
    slides: {
      1: ['Why it matters', ['Customers asked for it twice', 'Costs fall by a third']],
      2: ['What comes next', ['A pilot in March']],
      3: ['Where we are', ['Two teams &amp; one budget']],
    },
  });
  await pptx(path.join(work, 'gaps.pptx'), {
    order: [1, 7],
    slides: { 1: ['Still here', ['The other slide is gone']] },
  });
  await pptx(path.join(work, 'runs-a-program.pptx'), {
    order: [1],
    slides: { 1: ['A layout that starts a program', ['Its click runs a program']] },
    parts: {
      'ppt/slideLayouts/slideLayout1.xml': '<p:sldLayout' + NS + '><p:cSld><p:spTree><p:sp><p:nvSpPr>' +
        '<p:cNvPr id="2" name="Run"><a:hlinkClick r:id="" action="ppaction://program"/></p:cNvPr><p:cNvSpPr/><p:nvPr/>' +
        '</p:nvSpPr><p:spPr/></p:sp></p:spTree></p:cSld></p:sldLayout>',
    },
  });
  await pptx(path.join(work, 'dark.pptx'), {
    order: [1],
    slides: { 1: ['On black', ['No colour of its own'], '000000'] },
  });
  fs.writeFileSync(path.join(work, 'x.pptx'), 'These are my notes, not a presentation.\n');
  for (const name of CORPUS_SHOWN) {
    if (fs.existsSync(path.join(CORPUS, name))) fs.copyFileSync(path.join(CORPUS, name), path.join(work, name));
  }
  app = await startApp({ display, binary: PROGRAM, home });
  // Every toast shown, kept after it fades.
  await app.keepNotices();
});

after(async () => {
  if (app) await app.stop();
  if (display) await display.stop();
});

// The main window is looked for at each shot: its title follows the deck.
async function shot(name) {
  await app.windowShot(name, await app.windowId('Deck( — .*)?'));
}

function skipped(t) {
  if (display) return false;
  t.skip('the program has no window in this build');
  return true;
}

const seen = () => app.run(() => ({
  slide: document.getElementById('status-slide').textContent,
  items: Array.from(document.querySelectorAll('#slide-list > .slide-item, #slide-list > .slide-section'), (e) =>
    (e.classList.contains('slide-section') ? '[' + e.dataset.name + ']' : e.querySelector('.slide-item-title').textContent)),
  canvas: document.getElementById('visual-preview').srcdoc || '',
  said: window.__said.slice(),
  report: Array.from(document.querySelectorAll('dialog.oo-import-report li'), (li) => li.textContent),
  fates: Array.from(document.querySelectorAll('dialog.oo-import-report li'), (li) => li.dataset.fate || null),
  filePage: !!(window.Backstage && Backstage.isOpen()),
})).then((r) => r.value);

// File > Open, the path typed into the real dialog's location field.
async function openThroughDialog(file) {
  await app.run(() => document.getElementById('btn-file-open-odsl').click());
  const dialog = await app.windowId('Open Presentation');
  await app.xdotool('windowfocus', '--sync', dialog);
  await app.xdotool('key', 'ctrl+l');
  // Keys typed before the location field has the focus are lost, so the
  // path is typed a second time over the first, by then in the field.
  await app.xdotool('type', '--delay', '20', file);
  await app.xdotool('key', 'ctrl+a');
  await app.xdotool('type', '--delay', '20', file);
  // The Open button rather than Return, which the location field's
  // completion list may take for itself; a click the list takes is made
  // again. Without a window manager the dialog stands at the screen's top
  // left at its usual size.
  const gone = async () => {
    const r = await app.xdotool('search', '--onlyvisible', '--name', '^Open Presentation$');
    return r.stdout.trim() === '';
  };
  for (let tries = 0; ; tries += 1) {
    await app.xdotool('mousemove', '--window', dialog, '1046', '798', 'click', '1');
    try {
      await waitFor('the dialog to close', gone, { timeout: 4000 });
      return;
    } catch (err) {
      if (tries < 3) continue;
      await app.windowShot('import-dialog-left-open', dialog);
      throw err;
    }
  }
}

describe('PowerPoint import in the program', () => {
  it('shows the slides in the presentation order with titles, text and sections, then the report, then a refusal', async (t) => {
    if (skipped(t)) return;
    await openThroughDialog(path.join(work, 'ordered.pptx'));
    const ordered = await waitFor('the imported deck', async () => {
      const s = await seen();
      return s.slide === 'Slide 1 / 3' && s.items.length === 5 && s.canvas.includes('Where we are') &&
        s.said.some((w) => w.includes('Imported')) ? s : null;
    }, { timeout: 30000 });
    assert.deepEqual(ordered.items, ['[Opening]', 'Where we are', 'Why it matters', '[Plan]', 'What comes next']);
    assert.ok(ordered.canvas.includes('Two teams &amp; one budget'), 'the body text on the canvas');
    assert.equal(ordered.filePage, false);
    assert.deepEqual(ordered.said.filter((s) => s.includes('Import')), ['success: Imported 3 slides']);
    assert.deepEqual(ordered.report, []);
    await shot('import-ordered');

    await app.run(() => document.querySelector('.slide-item[data-index="2"]').click());
    const third = await waitFor('the third slide', async () => {
      const s = await seen();
      return s.slide === 'Slide 3 / 3' && s.canvas.includes('A pilot in March') ? s : null;
    });
    assert.ok(third.canvas.includes('What comes next'));
    await shot('import-third-slide');

    await openThroughDialog(path.join(work, 'gaps.pptx'));
    const gaps = await waitFor('the report', async () => {
      const s = await seen();
      return s.report.length > 0 ? s : null;
    }, { timeout: 30000 });
    assert.deepEqual(gaps.report, ['The importer could not read slide part ppt/slides/slide7.xml is missing.']);
    assert.deepEqual(gaps.items, ['Still here']);
    await shot('import-report');
    await app.run(() => document.querySelector('dialog.oo-import-report button').click());
    await waitFor('the report to close', async () => (await seen()).report.length === 0);

    await openThroughDialog(path.join(work, 'x.pptx'));
    const refused = await waitFor('the refusal', async () => {
      const s = await seen();
      return s.said.some((w) => w.startsWith('error: ')) ? s : null;
    }, { timeout: 30000 });
    assert.deepEqual(refused.said.filter((w) => w.startsWith('error: ')), [
      'error: Could not import that file: Not a readable PowerPoint file: i/o error: not a readable zip package: ' +
      'there is no end-of-directory record at its end',
    ]);
    assert.deepEqual(refused.items, ['Still here']);
    assert.ok(refused.canvas.includes('The other slide is gone'), 'the deck open before is still on the canvas');
    await shot('import-refused');
  });

  it('draws real files and a dark slide in the editor, and the same slides in the show', async (t) => {
    if (skipped(t) || !needCorpus(t, ...CORPUS_SHOWN)) return;
    // Opened once the import's own toast has come.
    const opened = async (file) => {
      const before = (await seen()).said.length;
      await openThroughDialog(path.join(work, file));
      return waitFor(file + ' in the editor', async () => {
        const s = await seen();
        return s.said.slice(before).some((w) => w.includes(': Imported ')) ? s : null;
      }, { timeout: 30000 });
    };
    const shown = async (file, slides, index) => {
      assert.equal((await opened(file)).slide, 'Slide 1 / ' + slides);
      if (index) {
        await app.run((i) => document.querySelector('.slide-item[data-index="' + i + '"]').click(), index);
        await waitFor('slide ' + (index + 1), async () => (await seen()).slide === 'Slide ' + (index + 1) + ' / ' + slides);
      }
      // The canvas has drawn once the frame's document holds the slide.
      await waitFor('the canvas', () => app.run(() => {
        const frame = document.getElementById('visual-preview');
        return !!frame.srcdoc && frame.getBoundingClientRect().width > 0;
      }).then((r) => r.value));
      return seen();
    };
    const inShow = async (name) => {
      await app.run(() => document.getElementById('btn-present-always').click());
      await waitFor('the show', () => app.run(() => window.currentMode === 'viewer').then((r) => r.value));
      await shot(name);
      await app.xdotool('windowfocus', '--sync', await app.windowId('Deck( — .*)?'));
      await app.xdotool('key', 'Escape');
      await waitFor('the editor again', () => app.run(() => window.currentMode === 'editor').then((r) => r.value));
    };

    const dark = await shown('dark.pptx', 1);
    assert.match(dark.canvas, /\.slide \{ --od-foreground: #FFFFFF; color: #FFFFFF; \}/);
    await shot('import-dark-slide');

    const colours = await shown('font-color.pptx', 1);
    for (const c of ['#FF6600', '#4F81BD', '#604A7B', '#95B3D7']) assert.ok(colours.canvas.includes(c), c);
    await shot('import-font-color');
    const second = await shown('sld-slide.pptx', 2, 1);
    assert.ok(second.canvas.includes('#E6B9B8'));
    await shot('import-sld-slide-2');
    for (const file of ['shp-groupshape.pptx', 'shp-common-props.pptx']) {
      await opened(file);
      // Both have groups, which the report names.
      await waitFor('the report', async () => (await seen()).report.length > 0, { timeout: 30000 });
      await app.run(() => document.querySelector('dialog.oo-import-report button').click());
      const first = await waitFor('the report to close', async () => {
        const s = await seen();
        return s.report.length === 0 ? s : null;
      });
      assert.match(first.slide, /^Slide 1 \//);
      assert.ok(first.canvas.includes('data-od-role'));
      const stem = file.replace(/\.pptx$/, '');
      await shot('import-' + stem + '-canvas');
      await inShow('import-' + stem + '-show');
    }
  });

  it('names what the deck does not carry as kept in the PowerPoint original, and a refused original', async (t) => {
    if (skipped(t)) return;
    const KEPT_NOTE = 'Saved to PowerPoint, it is written back as it was, unless what it is on is changed here.';
    const reported = async (file) => {
      const before = (await seen()).said.length;
      await openThroughDialog(path.join(work, file));
      return waitFor('the report of ' + file, async () => {
        const s = await seen();
        return s.report.length > 0 && s.said.slice(before).some((w) => w.includes(': Imported ')) ? { ...s, said: s.said.slice(before) } : null;
      }, { timeout: 30000 });
    };
    const close = async () => {
      await app.run(() => document.querySelector('dialog.oo-import-report button').click());
      await waitFor('the report to close', async () => (await seen()).report.length === 0);
    };

    const refused = await reported('runs-a-program.pptx');
    assert.deepEqual(refused.report, ['The importer could not read the PowerPoint original (an action that runs a program or ' +
      'opens a file in ppt/slideLayouts/slideLayout1.xml) (not kept, for safety).']);
    assert.deepEqual(refused.items, ['A layout that starts a program']);
    await shot('import-refused-original');
    await close();

    // A real file's groups; the corpus is asked for last, since a skip
    // hides a failure that comes after it.
    if (!needCorpus(t, 'shp-groupshape.pptx')) return;
    const groups = await reported('shp-groupshape.pptx');
    assert.deepEqual(groups.said.filter((w) => w.includes('could not be checked')), []);
    const at = groups.report.indexOf('1 group on slide 1: each becomes one Deck group; a group inside a group is merged into it. ' +
      KEPT_NOTE);
    assert.notEqual(at, -1, groups.report.join('\n'));
    assert.equal(groups.fates[at], 'kept');
    await shot('import-kept-groups');
    await close();
  });

  it('lists an imported deck in Recent once Save As has given it a file, as any other', async (t) => {
    if (skipped(t)) return;
    await openThroughDialog(path.join(work, 'dark.pptx'));
    await waitFor('the import in the editor', async () => (await seen()).items.join() === 'On black');
    const before = (await app.deckio('get_recent_files')).value.map((e) => e.path);
    assert.ok(!before.some((p) => p.endsWith('dark.ovdk')), 'not listed before it has a file');
    const target = path.join(work, 'dark.ovdk');
    await app.run(() => Backstage.open('start'));
    await shot('file-page-before-save');
    await app.run(() => Backstage.dismiss());
    await app.run(() => document.getElementById('btn-file-save-odsl').click());
    const dialog = await app.windowId('Save Presentation');
    await app.xdotool('windowfocus', '--sync', dialog);
    await app.xdotool('key', 'ctrl+a');
    await app.xdotool('type', '--delay', '10', target);
    await app.xdotool('key', 'Return');
    await waitFor('the deck saved', async () => (await seen()).said.some((s) => s === 'success: Saved as dark.ovdk'));
    const listed = await waitFor('the deck in Recent', async () => {
      const entries = (await app.deckio('get_recent_files')).value;
      return entries.find((e) => e.path === target) || null;
    });
    assert.equal(listed.title, 'dark');
    await app.run(() => Backstage.open('start'));
    await waitFor('the entry on the File page', async () => (await app.run(() =>
      Array.from(document.querySelectorAll('.bs-pane[data-section="start"] .bs-recent-path'), (n) => n.textContent))).value
      .includes(target));
    await shot('file-page-after-save');
    await app.run(() => Backstage.dismiss());
  });
});
