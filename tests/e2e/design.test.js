'use strict';
// The Design tab in the program, over a folder deck made from built-in
// templates, with no account site set: the ten presets, the variants strip,
// the Effects menu and Edit Theme, Reset Theme, the deck's own style sheet,
// and the design tokens copied to the system clipboard and exported through
// the system's save dialog. Every theme change is checked in the slide
// files themselves. The template pickers hold the built-in set alone.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');
const { PROGRAM, makeHome, programHasWindow, run, startApp, startDisplay, waitFor } = require('./lib/app');
const { SLIDE_TEMPLATES } = require('../../ui/templates.js');
const Themes = require('../../ui/themes.js');
const DeckTokens = require('../../ui/tokens.js');
const { themeCss } = require('../../ui/deckio-blocks.js');

let display;
let app;
let id;
let deck;
let work;
const FILES = ['title.html', 'columns.html', 'stats.html'];
const LAYOUTS = ['Title', 'Three column', 'Stat trio'];

before(async () => {
  if (!(await programHasWindow())) return;
  display = await startDisplay({ windowManager: true });
  const home = makeHome('ovra-e2e-design-');
  work = fs.realpathSync(home.work);
  deck = path.join(work, 'plan');
  fs.mkdirSync(deck);
  FILES.forEach((file, i) => fs.writeFileSync(path.join(deck, file), SLIDE_TEMPLATES.find((t) => t.name === LAYOUTS[i]).html));
  fs.writeFileSync(path.join(deck, 'manifest.json'), JSON.stringify({
    title: 'Plan', version: '1.0.0', created: '2026-12-16T09:00:00+00:00',
    theme: { background: '#ffffff', foreground: '#16181d', accent: '#c23049', secondary: '#5b3fa8' },
    slides: FILES.map((file, i) => ({ file, id: 'slide00' + i, title: LAYOUTS[i] })),
  }, null, 2));
  app = await startApp({ display, home, binary: PROGRAM, args: [deck] });
  id = await app.windowId('Deck — Plan');
  await waitFor('the deck in the editor', async () => (await page(() => document.getElementById('status-slide').textContent)) === 'Slide 1 / 3',
    { timeout: 30000 });
  await app.keepNotices({ kind: false });
});

after(async () => {
  if (app) await app.stop();
  if (display) await display.stop();
});

const skipped = (t) => {
  if (app) return false;
  t.skip('the program has no window in this build');
  return true;
};

const page = (fn, ...args) => app.run(fn, ...args).then((r) => {
  if (r.error) throw new Error(r.error);
  return r.value;
});

const manifest = () => JSON.parse(fs.readFileSync(path.join(deck, 'manifest.json'), 'utf8'));
const slide = (n) => fs.readFileSync(path.join(deck, FILES[n]), 'utf8');
const themeBlock = (text) => {
  const m = /\/\* === OVRADECK THEME === \*\/\n?([\s\S]*?)\/\* === END THEME === \*\//.exec(text);
  return m ? m[1] : null;
};
const said = () => page(() => window.__said.slice());

// Waits for this notice to be said once more than `before` times.
async function saidAgain(words, before) {
  await waitFor('"' + words + '"', async () => (await said()).filter((w) => w === words).length > before, { timeout: 20000 });
}
const count = async (words) => (await said()).filter((w) => w === words).length;

const clickOn = (selector) => app.clickOn(selector, id);

const APPLIED = 'Theme applied to all slides';

async function choose(selector, value) {
  const before = await count(APPLIED);
  await page((s, v) => {
    const select = document.querySelector(s);
    select.value = v;
    select.dispatchEvent(new Event('change'));
    return null;
  }, selector, value);
  await saidAgain(APPLIED, before);
}

async function editTheme(choices) {
  const before = await count(APPLIED);
  await page((c) => {
    document.getElementById('btn-edit-theme').click();
    for (const [key, value] of Object.entries(c)) document.getElementById('theme-edit-' + key).value = value;
    document.getElementById('theme-apply').click();
    return null;
  }, choices);
  await saidAgain(APPLIED, before);
}

const controls = () => page(() => ({
  pickers: ['theme-bg', 'theme-fg', 'theme-accent', 'theme-secondary'].map((i) => document.getElementById(i).value),
  effects: document.getElementById('theme-effects').selectedOptions[0].textContent,
  variants: [0, 1, 2, 3, 4, 5].map((i) => document.getElementById('variant-' + i)).filter((b) => b && !b.hidden)
    .map((b) => [b.id, b.getAttribute('aria-pressed'), b.title]),
}));

describe('the Design tab', () => {
  it('shows the presets, the variants and the theme controls, all live', async (t) => {
    if (skipped(t)) return;
    await clickOn('.ribbon-tab[data-tab="design"]');
    await waitFor('the Design tab', async () => page(() => document.querySelector('.ribbon-panel[data-tab="design"]').classList.contains('active')));
    const look = await page(() => ({
      strip: [...document.querySelectorAll('#themes-strip button')].map((b) => [b.id, b.title, b.disabled]),
      dimmed: [...document.querySelectorAll('.ribbon-panel[data-tab="design"] :is(button, select, input)')]
        .filter((c) => c.disabled).map((c) => c.id),
    }));
    assert.deepEqual(look.strip, Themes.THEMES.slice(0, 6).map((p) => ['strip-theme-' + p.id, p.name, false]));
    // A page size is typed only for a custom page.
    assert.deepEqual(look.dimmed, ['size-width', 'size-height']);
    const c = await controls();
    assert.deepEqual(c.variants.map((v) => v[1]), ['true', 'false', 'false', 'false', 'false']);
    assert.deepEqual(c.variants.map((v) => v[2]), ['As chosen', 'Dark', 'Accents swapped', 'Tinted', 'Bold']);
    assert.equal(c.effects, 'Effects');
    await app.windowShot('design-tab', id);

    // All ten under their group's heading, drawn as palettes.
    await clickOn('#btn-themes');
    await waitFor('the gallery', async () => page(() => !document.getElementById('themes-gallery').classList.contains('hidden')));
    const gallery = await page(() => [...document.querySelectorAll('#themes-gallery .gallery-group, #themes-gallery .gallery-tile')]
      .map((n) => n.textContent));
    assert.deepEqual(gallery, ['Light', ...Themes.THEMES.slice(0, 5).map((p) => p.name), 'Dark', ...Themes.THEMES.slice(5).map((p) => p.name)]);
    await app.windowShot('design-themes-gallery', id);
    await app.xdotool('key', 'Escape');
    await waitFor('the gallery to close', async () => page(() => document.getElementById('themes-gallery').classList.contains('hidden')));
  });

  it('Midnight sets the four pickers and rewrites every slide\'s theme block', async (t) => {
    if (skipped(t)) return;
    const before = await count(APPLIED);
    await clickOn('#strip-theme-midnight');
    await saidAgain(APPLIED, before);
    const midnight = Themes.THEMES.find((p) => p.id === 'midnight');
    const c = await controls();
    assert.deepEqual(c.pickers, [midnight.background, midnight.foreground, midnight.accent, midnight.secondary]);
    assert.deepEqual(manifest().theme, Themes.palette(midnight));
    const block = themeCss(Themes.palette(midnight));
    for (let n = 0; n < FILES.length; n += 1) assert.equal(themeBlock(slide(n)), block + '\n', FILES[n]);
    // A dark palette's second variant is its light one.
    assert.deepEqual(c.variants.map((v) => v[2]), ['As chosen', 'Light', 'Accents swapped', 'Tinted', 'Bold']);
    assert.equal(c.variants.length, 5);
    await app.windowShot('design-midnight', id);
  });

  it('the Effects menu reads Soft for soft corners and shadow, Custom for round and lifted', async (t) => {
    if (skipped(t)) return;
    await choose('#theme-effects', 'soft');
    assert.equal(manifest().theme.radius, 'soft');
    assert.equal(manifest().theme.shadow, 'soft');
    assert.equal((await controls()).effects, 'Soft');
    await clickOn('#btn-edit-theme');
    await waitFor('Edit Theme', async () => page(() => !document.getElementById('theme-modal').classList.contains('hidden')));
    assert.deepEqual(await page(() => ['heading', 'body', 'radius', 'shadow'].map((k) => {
      const select = document.getElementById('theme-edit-' + k);
      return [select.options[0].textContent, select.value];
    })), [['Template default', ''], ['Template default', ''], ['As designed', 'soft'], ['As designed', 'soft']]);
    await app.windowShot('design-edit-theme', id);
    await editTheme({ radius: 'round', shadow: 'lift' });
    assert.equal((await controls()).effects, 'Custom');
    assert.match(themeBlock(slide(1)), /--od-radius-scale: 1\.8;\n {2}--od-shadow: 0 1vmin 3vmin rgba\(0, 0, 0, 0\.24\);/);
  });

  it('"Template default" drops the heading font from the deck and from every slide', async (t) => {
    if (skipped(t)) return;
    await editTheme({ heading: 'georgia' });
    assert.equal(manifest().theme.font_heading, 'georgia');
    assert.match(themeBlock(slide(0)), /--od-font-heading: Georgia, 'Times New Roman', serif;/);
    await editTheme({ heading: '' });
    assert.equal('font_heading' in manifest().theme, false);
    for (let n = 0; n < FILES.length; n += 1) assert.doesNotMatch(themeBlock(slide(n)), /--od-font-heading/);
  });

  it('Reset Theme puts back the default colours and clears every choice', async (t) => {
    if (skipped(t)) return;
    const before = await count(APPLIED);
    await clickOn('#btn-reset-theme');
    await saidAgain(APPLIED, before);
    const paper = { background: '#ffffff', foreground: '#16181d', accent: '#c23049', secondary: '#5b3fa8' };
    assert.deepEqual(manifest().theme, paper);
    const c = await controls();
    assert.deepEqual(c.pickers, Object.values(paper));
    assert.equal(c.effects, 'Effects');
    assert.equal(themeBlock(slide(2)), themeCss(paper) + '\n');
  });

  it('the deck\'s style sheet goes into every slide, and an empty one takes it out', async (t) => {
    if (skipped(t)) return;
    const SAVED = 'Global CSS saved';
    const save = async (css) => {
      const before = await count(SAVED);
      await page(() => {
        document.getElementById('btn-global-css').click();
        return null;
      });
      await waitFor('the style sheet dialog', async () => page(() => !document.getElementById('global-css-modal').classList.contains('hidden') &&
        !!document.querySelector('#global-css-modal .CodeMirror')));
      await page((text) => {
        document.querySelector('#global-css-modal .CodeMirror').CodeMirror.setValue(text);
        document.getElementById('global-css-save').click();
        return null;
      }, css);
      await saidAgain(SAVED, before);
    };
    await save('h1 { letter-spacing: 0.02em; }');
    for (let n = 0; n < FILES.length; n += 1) assert.match(slide(n), /\/\* === OVRADECK GLOBAL CSS === \*\/\nh1 \{ letter-spacing: 0\.02em; \}/);
    await save('');
    for (let n = 0; n < FILES.length; n += 1) assert.doesNotMatch(slide(n), /OVRADECK GLOBAL CSS/, FILES[n]);
    assert.equal(await page(() => document.getElementById('global-css-modal').classList.contains('hidden')), true);
  });
});

describe('the design tokens', () => {
  const dialogIds = async () => (await app.xdotool('search', '--onlyvisible', '--name', '^Export$')).stdout.trim().split('\n').filter(Boolean);

  it('lists the deck\'s tokens, and Copy puts a reference on the system clipboard', async (t) => {
    if (skipped(t)) return;
    await clickOn('#btn-design-tokens');
    await waitFor('the tokens dialog', async () => page(() => !document.getElementById('tokens-modal').classList.contains('hidden')));
    await app.windowShot('design-tokens', id);
    const before = await count('Copied var(--od-accent)');
    await clickOn('#tokens-list .tokens-row[data-token="--od-accent"] button.btn-secondary');
    await saidAgain('Copied var(--od-accent)', before);
    const clip = await run('xclip', ['-selection', 'clipboard', '-o'], { ...process.env, DISPLAY: app.display });
    assert.equal(clip.stdout, 'var(--od-accent)');
  });

  it('Export JSON writes the tokens file through the Export dialog under the deck\'s name', async (t) => {
    if (skipped(t)) return;
    await clickOn('#tokens-export-json');
    const dialog = await app.windowId('Export');
    await app.windowShot('design-tokens-export', dialog);
    // The proposed name stays; only the folder is typed in front of it.
    await app.xdotool('windowfocus', '--sync', dialog);
    await app.xdotool('key', 'Home');
    await app.xdotool('type', '--delay', '10', work + '/');
    // The Save button rather than Return: the name field's completion list,
    // open by then on a loaded machine, takes Return for itself and the
    // dialog stays. A click the list takes (to close itself) is made again.
    const size = await app.geometry(dialog);
    for (let tries = 0; ; tries += 1) {
      await app.xdotool('mousemove', '--window', dialog, '--sync', String(size.width - 50), String(size.height - 24), 'click', '1');
      const closed = await waitFor('the dialog to close', async () => !(await dialogIds()).includes(dialog), { timeout: 4000 })
        .then(() => true, () => false);
      if (closed) break;
      if (tries === 3) {
        await app.windowShot('design-tokens-export-left-open', dialog);
        throw new Error('the Export dialog stayed open after four clicks on Save (build/e2e-shots/design-tokens-export-left-open.png)');
      }
    }
    await saidAgain('Design tokens saved', 0);
    const theme = { background: '#ffffff', foreground: '#16181d', accent: '#c23049', secondary: '#5b3fa8' };
    assert.equal(fs.readFileSync(path.join(work, 'Plan-tokens.json'), 'utf8'), DeckTokens.toJson(theme, { themeCss }));
    assert.deepEqual(fs.readdirSync(work).sort(), ['Plan-tokens.json', 'plan']);
  });

  it('a cancelled Export dialog writes and says nothing', async (t) => {
    if (skipped(t)) return;
    const before = await said();
    await clickOn('#tokens-export-css');
    const dialog = await app.windowId('Export');
    await app.xdotool('windowfocus', '--sync', dialog);
    await app.xdotool('key', 'Escape');
    await waitFor('the dialog to close', async () => !(await dialogIds()).includes(dialog));
    await app.settle(500);
    assert.deepEqual(await said(), before);
    assert.deepEqual(fs.readdirSync(work).sort(), ['Plan-tokens.json', 'plan']);
  });
});

describe('with no account site set', () => {
  it('the pickers hold the built-in templates, nothing is said, and the log has one line', async (t) => {
    if (skipped(t)) return;
    // The one asking at start; the dialog asks again, behind its grid.
    assert.equal(app.output.match(/templates: could not reach the site:/g).length, 1);
    await page(() => {
      document.getElementById('tokens-modal').classList.add('hidden');
      Editor.showNewPresentationModal();
      return null;
    });
    await waitFor('the picker', async () => (await page(() => document.querySelectorAll('#template-grid .template-card').length)) === 37);
    assert.equal((await said()).filter((w) => /template|catalogue|site/i.test(w)).length, 0);
    await page(() => document.getElementById('new-pres-close').click());
  });
});
