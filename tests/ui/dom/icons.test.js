'use strict';
// Both icon sets as the page loads them: the names of each, their roots,
// which shared names the program's set redraws, `apply` and
// `chartTypeIcon`, and a contact sheet of every drawing a person can look at
// (build/ui-shots/icons-{light,dark}.png).

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { startBrowser } = require('../lib/browser.js');

const SHOTS = process.env.OVRA_UI_SHOTS || path.resolve(__dirname, '../../../build/ui-shots');
const LIMIT = { timeout: 60000 };
let browser;
test.before(async () => { browser = await startBrowser(); });
test.after(async () => { await browser.stop(); });

const SHELL_NAMES = ('cut copy paste more bold italic underline strike painter clear alignLeft alignCenter alignRight ' +
  'justify indentMore indentLess bullets numbering lineHeight newSlide duplicate trash image text link table chart shape ' +
  'elements front back up down chevronDown fileNew fileOpen closeFile folderOpen fileImport folderExport filePdf filePptx ' +
  'recents playFromStart playFromHere presenterView rehearse narrationAdd narrationRecord narrationStop narrationTime ' +
  'narrationRemove clearTimings stream streamStop join facilitatorAdd facilitatorEdit facilitatorRemove styleTitle heading1 ' +
  'heading2 heading3 body quote codeBlock superscript subscript firstLine altText pageBreak pageSetup margins orientation ' +
  'columns header footer pageNumber footnote ruler spacing hr find replace wordCount zoomIn zoomOut pan zoomLayer ' +
  'fullExtent mapHome map identify select clearSelection print theme open newDoc exportPdf toc tocPage citation ' +
  'bibliography footnoteMark endnote present save undo redo refresh check external restore star markRead markUnread tag ' +
  'folder attach rename colour deleteForever emptyTrash selectAll pastePlain hideRows fillDown rowAbove rowBelow ' +
  'columnLeft tableAdd columnRight deleteRow deleteColumn cellMerge cellSplit rowHeader sortAsc sortDesc sum fx filter ' +
  'fillColour textColour percent currency decimalMore decimalLess freeze headings gridlines formulaBar sheetAdd csvExport ' +
  'xlsxExport goToEnd commentAdd trackChanges rejectChange acceptAll rejectAll comments average countHash minimum maximum ' +
  'fnMath fnLogical fnText fnDate recalcSheet recalcBook help borders valignTop valignMiddle valignBottom wrapText ' +
  'mergeCentre commaStyle sortFilter filterClear filterOptions dropdownList chartTypes layout resetSlide fontGrow fontShrink ' +
  'shapes arrange pictureAlignLeft pictureAlignCenter pictureAlignRight pictureEarlier pictureLater pictureDelete ' +
  'tableDelete keepTogether keepWithNext oddEvenPages marginGuides ribbonBottom spelling language acceptChange ' +
  'commentPrevious commentNext changePrevious changeNext commentDelete showFinal objLeft objCentre objRight objTop ' +
  'objMiddle objBottom distributeH distributeV groupObjects ungroupObjects bringForward sendBackward rotateLeft rotateRight ' +
  'flipHorizontal flipVertical lockAspect selectionPane shapeFill shapeOutline section pageFirst pagePrevious pageNext ' +
  'pageLast locationBack locationForward hand selectAnnotation fitPage fitWidth actualSize thumbnails bookmark highlighter ' +
  'pen eraser textBox line arrow rectangle ellipse opacity lineWidth singlePage twoPages pagedScroll continuousScroll ' +
  'readingMode fullScreen dimPage formFields fieldPrevious fieldNext requiredCheck sign signatures certificate').split(' ');

const PROGRAM_NAMES = ('altText rowBelow rowAbove deleteRow columnRight columnLeft deleteColumn headings chartTypes ' +
  'chartTypeBar chartTypeLine chartTypeArea chartTypePie chartTypeDonut chartTypeScatter opacity fit editTheme effects ' +
  'action model3d equation symbol headerFooter dateTime slideNumber theme codeBlock padding corners duration delay ' +
  'direction clearEffect applyAll commentAdd comments resetTheme viewDesign viewSplit viewPreview viewPresenter viewSorter ' +
  'panelSidebar panelNotes panelThumbnails panelInspector panelCode panelConsole zoomOut zoomIn fitWidth fitSlide ' +
  'deviceDesktop deviceTablet deviceMobile themeLight themeDark cut copy paste bold italic underline strike clear alignLeft ' +
  'alignCenter alignRight justify indentMore indentLess bullets numbering lineHeight newSlide duplicate trash model_cube ' +
  'model_sphere model_cylinder model_cone model_pyramid model_torus model_arrow model_pin model_person model_car ' +
  'model_tree model_building tokens diagram screenshot image text link table chart shape elements front back up down ' +
  'fileNew fileOpen folderOpen fileImport folderExport filePdf filePptx recents playFromStart playFromHere presenterView ' +
  'rehearse narrationAdd narrationRecord narrationStop narrationTime narrationRemove clearTimings stream streamStop join ' +
  'facilitatorAdd facilitatorEdit facilitatorRemove present save undo painter find replace layout resetSlide fontGrow ' +
  'fontShrink highlight shapes arrange shapeFill shapeOutline selectAll redo objLeft objCentre objRight objTop objMiddle ' +
  'objBottom distributeH distributeV groupObjects ungroupObjects bringForward sendBackward rotateLeft rotateRight ' +
  'flipHorizontal flipVertical lockAspect selectionPane section').split(' ');

const REDRAWN = ('theme codeBlock commentAdd comments zoomOut zoomIn fitWidth painter find replace fontGrow fontShrink ' +
  'shapes arrange selectAll objLeft objCentre objRight objTop objMiddle objBottom distributeH distributeV groupObjects ' +
  'ungroupObjects bringForward sendBackward rotateLeft rotateRight flipHorizontal flipVertical lockAspect selectionPane').split(' ');

const ROOT = {
  viewBox: '0 0 24 24', width: '16', height: '16', fill: 'none', stroke: 'currentColor',
  'stroke-width': '2', 'stroke-linecap': 'round', 'stroke-linejoin': 'round',
};
const SHAPES = ['path', 'circle', 'ellipse', 'rect', 'line', 'polyline', 'polygon'];

test('each set holds exactly its names, every drawing on the common root', LIMIT, async () => {
  const { page, pageErrors } = await browser.open('/fixtures/icons.html');
  const seen = await page.evaluate(([rootAttrs, shapes]) => {
    const describe = (icons) => Object.entries(icons).map(([name, markup]) => {
      const svg = new DOMParser().parseFromString(markup, 'image/svg+xml').documentElement;
      const root = Object.keys(rootAttrs).filter((a) => svg.getAttribute(a) !== rootAttrs[a]);
      const odd = Array.from(svg.querySelectorAll('*')).filter((e) => !shapes.includes(e.localName) ||
        (e.hasAttribute('fill') && e.getAttribute('fill') !== 'currentColor')).map((e) => e.localName);
      return [name, svg.localName, root, odd, svg.children.length > 0];
    });
    const before = window.__shellBeforeProgram;
    return {
      shellNames: Object.keys(ShellIcons.ICONS),
      programNames: Object.keys(Icons.ICONS),
      shell: describe(ShellIcons.ICONS),
      program: describe(Icons.ICONS),
      shellFirstAlsoIcons: before.shell === before.icons,
      shellStays: before.shell === ShellIcons && ShellIcons !== Icons,
      checkStill: ShellIcons.ICONS.check === before.shell.ICONS.check,
      frozen: Object.isFrozen(ShellIcons.ICONS) && Object.isFrozen(Icons.ICONS),
      differ: Object.keys(Icons.ICONS).filter((n) => n in ShellIcons.ICONS && Icons.ICONS[n] !== ShellIcons.ICONS[n]),
    };
  }, [ROOT, SHAPES]);
  assert.deepEqual(seen.shellNames, SHELL_NAMES);
  assert.deepEqual(seen.programNames, PROGRAM_NAMES);
  for (const row of [...seen.shell, ...seen.program]) assert.deepEqual(row.slice(1), ['svg', [], [], true], row[0]);
  assert.deepEqual([seen.shellFirstAlsoIcons, seen.shellStays, seen.checkStill, seen.frozen], [true, true, true, true]);
  assert.deepEqual(seen.differ.sort(), [...REDRAWN].sort());
  assert.equal(PROGRAM_NAMES.filter((n) => !SHELL_NAMES.includes(n)).length, 57);
  assert.deepEqual(pageErrors, []);
  await page.close();
});

test('apply turns a ribbon button into an icon button and leaves it alone for a name the set lacks', LIMIT, async () => {
  const { page } = await browser.open('/fixtures/icons.html');
  const rows = await page.evaluate(() => {
    const cases = [
      ['title and other words, keeping them', '<button id="b" title="Cut selection">Cut</button>', 'cut', { keepText: true }],
      ['title and words, icon only', '<button id="b" title="Cut selection">Cut</button>', 'cut', undefined],
      ['words only', '<button id="b">  Paste </button>', 'paste', { keepText: true }],
      ['a title and no words', '<button id="b" title="Bold"></button>', 'bold', { keepText: true }],
      ['an icon the set lacks', '<button id="b" title="Sparkle">Sparkle</button>', 'noSuchIcon', { keepText: true }],
      ['an element that is not there', '<button id="other">x</button>', 'cut', undefined],
    ];
    const sheet = document.getElementById('sheet');
    return cases.map(([label, html, name, options]) => {
      sheet.innerHTML = html;
      const before = sheet.innerHTML;
      Icons.apply('b', name, options);
      const b = sheet.firstElementChild;
      return [label, sheet.innerHTML === before ? 'untouched' : {
        classes: b.className,
        title: b.getAttribute('title'),
        label: b.getAttribute('aria-label'),
        drawn: b.firstElementChild && b.firstElementChild.outerHTML === new DOMParser()
          .parseFromString(Icons.ICONS[name], 'text/html').body.firstElementChild.outerHTML,
        words: Array.from(b.querySelectorAll(':scope > span')).map((s) => s.textContent),
      }];
    });
  });
  assert.deepEqual(rows, [
    ['title and other words, keeping them',
      { classes: 'ribbon-icon-btn with-label', title: 'Cut selection', label: 'Cut selection', drawn: true, words: ['Cut'] }],
    ['title and words, icon only', { classes: 'ribbon-icon-btn', title: 'Cut selection', label: 'Cut selection', drawn: true, words: [] }],
    ['words only', { classes: 'ribbon-icon-btn with-label', title: 'Paste', label: 'Paste', drawn: true, words: ['Paste'] }],
    ['a title and no words', { classes: 'ribbon-icon-btn with-label', title: 'Bold', label: 'Bold', drawn: true, words: ['Bold'] }],
    ['an icon the set lacks', 'untouched'],
    ['an element that is not there', 'untouched'],
  ]);
  await page.close();
});

test('chartTypeIcon answers the type\'s own drawing, else the drawing of chart types', LIMIT, async () => {
  const { page } = await browser.open('/fixtures/icons.html');
  const rows = await page.evaluate(() => ['bar', 'line', 'area', 'pie', 'donut', 'scatter', 'column', 'radar', '', 'Pie', undefined]
    .map((type) => [String(type), Object.keys(Icons.ICONS).find((n) => Icons.ICONS[n] === Icons.chartTypeIcon(type))]));
  assert.deepEqual(rows, [
    ['bar', 'chartTypeBar'], ['line', 'chartTypeLine'], ['area', 'chartTypeArea'], ['pie', 'chartTypePie'],
    ['donut', 'chartTypeDonut'], ['scatter', 'chartTypeScatter'], ['column', 'chartTypes'], ['radar', 'chartTypes'],
    ['', 'chartTypes'], ['Pie', 'chartTypePie'], ['undefined', 'chartTypes'],
  ]);
  await page.close();
});

test('a contact sheet of both sets at 16 and 48 pixels, light and dark', LIMIT, async () => {
  fs.mkdirSync(SHOTS, { recursive: true });
  for (const theme of ['light', 'dark']) {
    const { page } = await browser.open('/fixtures/icons.html');
    await page.setViewportSize({ width: 1800, height: 900 });
    await page.evaluate((t) => {
      document.documentElement.setAttribute('data-theme', t);
      const sheet = document.getElementById('sheet');
      const section = (title, icons, big) => {
        const h = sheet.appendChild(document.createElement('h2'));
        h.textContent = title;
        const grid = sheet.appendChild(document.createElement('div'));
        grid.className = big ? 'grid big' : 'grid';
        for (const [name, markup] of Object.entries(icons)) {
          const cell = grid.appendChild(document.createElement('div'));
          cell.className = 'cell';
          cell.innerHTML = markup;
          cell.appendChild(document.createElement('span')).textContent = name;
        }
      };
      section('ShellIcons, 16 px', ShellIcons.ICONS, false);
      section('Icons, 16 px', Icons.ICONS, false);
      section('ShellIcons, 48 px', ShellIcons.ICONS, true);
      section('Icons, 48 px', Icons.ICONS, true);
    }, theme);
    const file = path.join(SHOTS, 'icons-' + theme + '.png');
    await page.screenshot({ path: file, fullPage: true });
    assert.ok(fs.statSync(file).size > 10000, file);
    await page.close();
  }
});
