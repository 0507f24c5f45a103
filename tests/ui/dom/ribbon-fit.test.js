'use strict';
// Ribbon fitting, on a fixture of three equal groups (fixtures/ribbon-fit.html)
// and on the real page: how many controls each group gives up at a table of
// widths, floors, emptied groups wearing their names, putting back in
// place, what never moves, scheduling, and the More panels as one set.

const test = require('node:test');
const assert = require('node:assert/strict');
const { startBrowser } = require('../lib/browser.js');

const LIMIT = { timeout: 120000 };
let browser;
test.before(async () => { browser = await startBrowser(); });
test.after(async () => { await browser.stop(); });

async function fixture() {
  const opened = await browser.open('/fixtures/ribbon-fit.html');
  await opened.page.waitForFunction(() => window.RibbonFit && document.readyState === 'complete');
  return opened;
}

// Runs in the fixture: fit at a width and say what each group gave up.
function fitAt(width) {
  document.querySelector('.ribbon').style.setProperty('--w', width + 'px');
  RibbonFit.layout();
  const panel = document.querySelector('.ribbon-panel');
  return {
    shed: ['g1', 'g2', 'g3'].map((id) => document.querySelectorAll('#' + id + ' .more-shed > *').length),
    overflowing: panel.classList.contains('ribbon-overflowing'),
    named: ['g1', 'g2', 'g3'].map((id) => {
      const g = document.getElementById(id);
      const name = g.querySelector('summary .more-name');
      return [g.querySelector('details').classList.contains('collapsed'), name ? name.textContent : '',
        g.querySelector('summary').title, g.querySelector('.ribbon-group-label').hidden];
    }),
    ids: Array.from(document.querySelectorAll('[id]')).map((e) => e.id),
  };
}

// [panel width, controls shed by Alpha, Beta, Gamma, still overflowing]
// Four 50-wide controls a group; a More is 26 wide, 60 once it wears the
// group's name.
const WIDTHS = [
  [600, [0, 0, 0], false],
  [599, [1, 0, 0], false],
  [560, [1, 1, 0], false],
  [550, [1, 1, 1], false],
  [500, [2, 1, 1], false],
  [430, [2, 2, 1], false],
  [380, [2, 2, 2], false],
  [300, [3, 3, 2], false],
  [230, [3, 3, 3], false],
  [227, [4, 3, 3], false],
  [200, [4, 4, 3], false],
  [190, [4, 4, 4], false],
  [100, [4, 4, 4], true],
];

test('narrowing sheds one control from every group in turn, floors first, then empties groups into named Mores', LIMIT, async () => {
  const { page } = await fixture();
  const original = await page.evaluate(() => document.querySelector('.ribbon-content').innerHTML);
  for (const [width, shed, overflowing] of WIDTHS) {
    const got = await page.evaluate(fitAt, width);
    assert.deepEqual([width, got.shed, got.overflowing], [width, shed, overflowing]);
    assert.ok(Math.max(...got.shed) - Math.min(...got.shed) <= 1, 'balance at ' + width);
    assert.deepEqual(got.ids.filter((id, i) => got.ids.indexOf(id) !== i), []);
    const names = ['Alpha', 'Beta', 'Gamma'];
    assert.deepEqual(got.named, shed.map((n, i) => (n === 4 ? [true, names[i], names[i], true] : [false, '', 'More', false])), 'names at ' + width);
  }
  // Shed in their own order: Beta's numbers run right to left.
  const order = await page.evaluate(() => {
    fitAtWidth(300);
    function fitAtWidth(w) {
      document.querySelector('.ribbon').style.setProperty('--w', w + 'px');
      RibbonFit.layout();
    }
    return ['g1', 'g2', 'g3'].map((id) => Array.from(document.querySelectorAll('#' + id + ' .more-shed > *')).map((e) => e.id).join(' '));
  });
  assert.deepEqual(order, ['a1 a2 a3', 'b4 b3 b2', 'c1 c2']);

  // Widening puts everything back where it was, in its order, with no name
  // or tooltip left behind.
  // Part of the way back, those that returned stand in their places among
  // those that never left, though the ones beside them are still away.
  for (const width of [100, 227, 430, 600]) {
    await page.evaluate(fitAt, width);
    if (width === 430) {
      assert.deepEqual(await page.evaluate(() => ['g1', 'g2', 'g3'].map((id) => Array.from(document.querySelectorAll('#' + id + ' > button')).map((e) => e.id).join(' '))),
        ['a3 a4', 'b1 b2', 'c2 c3 c4']);
    }
    if (width === 600) assert.equal(await page.evaluate(() => document.querySelector('.ribbon-content').innerHTML), original);
  }
  await page.close();
});

test('what never moves: a control taken out of the display, one without an order, a group without a More', LIMIT, async () => {
  const { page } = await fixture();
  const got = await page.evaluate(() => {
    const at = (w) => {
      document.querySelector('.ribbon').style.setProperty('--w', w + 'px');
      RibbonFit.layout();
    };
    document.getElementById('a1').style.display = 'none';
    at(100);
    const hiddenStays = document.getElementById('a1').parentElement.id;
    const shedA = Array.from(document.querySelectorAll('#g1 .more-shed > *')).map((e) => e.id);
    document.getElementById('a1').style.display = '';
    // A group whose More is gone gives nothing up and leaves the rest to shed.
    at(600);
    document.querySelector('#g3 details').remove();
    at(300);
    const gamma = Array.from(document.querySelectorAll('#g3 > button')).map((e) => e.id);
    return { hiddenStays, shedA, gamma, shed: ['g1', 'g2'].map((id) => document.querySelectorAll('#' + id + ' .more-shed > *').length) };
  });
  assert.equal(got.hiddenStays, 'g1');
  assert.deepEqual(got.shedA, ['a2', 'a3', 'a4']);
  assert.deepEqual(got.gamma, ['c1', 'c2', 'c3', 'c4']);
  // 300 wide with Gamma's 200 fixed: Alpha and Beta must come to 100.
  assert.deepEqual(got.shed, [4, 4]);
  await page.close();
});

test('controls added after load are fitted on relayout, and a control whose neighbour is gone goes back to its parent', LIMIT, async () => {
  const { page } = await fixture();
  const got = await page.evaluate(async () => {
    const ribbon = document.querySelector('.ribbon');
    ribbon.style.setProperty('--w', '520px');
    RibbonFit.layout();
    const added = document.createElement('button');
    added.id = 'c5';
    added.dataset.shed = '0.5';
    document.getElementById('g3').insertBefore(added, document.querySelector('#g3 details'));
    RibbonFit.relayout();
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const c5 = added.parentElement.className;
    // Only a1 is shed; the node it stood before is taken away, and the
    // fitting runs again at a width that keeps everything.
    ribbon.style.setProperty('--w', '630px');
    RibbonFit.layout();
    const a2Shed = Array.from(document.querySelectorAll('.more-shed > *')).map((e) => e.id).join(' ');
    document.getElementById('a2').remove();
    ribbon.style.setProperty('--w', '900px');
    RibbonFit.layout();
    return { c5, a2Shed, alpha: Array.from(document.querySelectorAll('#g1 > *')).map((e) => e.id || e.tagName.toLowerCase()) };
  });
  assert.equal(got.c5, 'more-shed');
  assert.equal(got.a2Shed, 'a1');
  assert.deepEqual(got.alpha, ['div', 'a3', 'a4', 'details', 'a1']);
  await page.close();
});

// Widths kept from an earlier fitting must not outlive what they measured.
// [what changes, width fitted before, the change (run in the page), width
// fitted after, controls shed by Alpha, Beta, Gamma after]
const CHANGES = [
  ['a control in the ribbon grows', 600, "document.getElementById('c4').style.width = '100px'", 600, [1, 1, 1]],
  ['a shed control shrinks inside its More', 560, "document.getElementById('a1').style.width = '10px'", 599, [0, 0, 0]],
  ['a rule from outside the ribbon widens a control', 600,
    "const s = document.createElement('style'); s.textContent = 'body.roomy #c4 { width: 100px; }'; document.head.append(s); document.body.classList.add('roomy')",
    600, [1, 1, 1]],
  ['a group gains a control', 600,
    "const b = document.createElement('button'); b.id = 'c5'; b.dataset.shed = '5'; document.getElementById('g3').insertBefore(b, document.querySelector('#g3 details'))",
    600, [1, 1, 1]],
  ['a control is taken out of the display', 450, "document.getElementById('b1').hidden = true", 450, [2, 1, 1]],
];

test('a fitting after the content changed measures it as it is now', LIMIT, async () => {
  for (const [what, before, change, after, shed] of CHANGES) {
    const { page } = await fixture();
    const got = await page.evaluate(([before, change, after]) => {
      const at = (w) => {
        document.querySelector('.ribbon').style.setProperty('--w', w + 'px');
        RibbonFit.layout();
      };
      at(before);
      (0, eval)(change);
      at(after);
      return ['g1', 'g2', 'g3'].map((id) => document.querySelectorAll('#' + id + ' .more-shed > *').length);
    }, [before, change, after]);
    assert.deepEqual(got, shed, what);
    await page.close();
  }
});

test('resizes within one frame give one fitting, and a size change alone brings it', LIMIT, async () => {
  const { page } = await fixture();
  const got = await page.evaluate(async () => {
    const panel = document.querySelector('.ribbon-panel');
    const frames = new Set();
    let frame = 0;
    let counting = true;
    const tick = () => {
      frame += 1;
      if (counting) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
    // Every fitting reads the panel's client width first.
    const own = Object.getOwnPropertyDescriptor(Element.prototype, 'clientWidth');
    Object.defineProperty(panel, 'clientWidth', { get() { frames.add(frame); return own.get.call(this); } });
    const ribbon = document.querySelector('.ribbon');
    for (const w of [500, 450, 400]) {
      ribbon.style.setProperty('--w', w + 'px');
      void ribbon.offsetWidth;
    }
    const before = frames.size;
    await new Promise((resolve) => {
      const wait = () => (document.querySelectorAll('.more-shed > *').length ? resolve() : requestAnimationFrame(wait));
      wait();
    });
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    counting = false;
    return { before, fittings: frames.size, shed: document.querySelectorAll('.more-shed > *').length };
  });
  assert.equal(got.before, 0, 'nothing is fitted inside the resizing task');
  assert.equal(got.fittings, 1);
  assert.ok(got.shed > 0);
  await page.close();
});

test('the More panels behave as one set', LIMIT, async () => {
  const { page } = await fixture();
  await page.setViewportSize({ width: 800, height: 600 });
  await page.evaluate(() => {
    document.querySelector('.ribbon').style.setProperty('--w', '227px');
    RibbonFit.layout();
  });
  const mores = ['#g1 summary', '#g2 summary', '#g3 summary'];
  const openOnes = () => page.evaluate(() => Array.from(document.querySelectorAll('details.group-more[open]')).map((d) => d.parentElement.id));

  await page.click(mores[0]);
  assert.deepEqual(await openOnes(), ['g1']);
  await page.click(mores[1]);
  assert.deepEqual(await openOnes(), ['g2'], 'opening one closes the other');

  // An outside click closes it and still reaches what was clicked.
  await page.evaluate(() => {
    window.__clicks = [];
    document.getElementById('elsewhere').addEventListener('click', (e) => window.__clicks.push(e.defaultPrevented));
  });
  await page.click('#elsewhere');
  assert.deepEqual(await openOnes(), []);
  assert.deepEqual(await page.evaluate(() => window.__clicks), [false]);

  // A command taken from a More runs and ends it; a button whose popup is
  // drawn beside it leaves it open.
  await page.evaluate(() => {
    document.getElementById('a1').addEventListener('click', () => window.__clicks.push('a1'));
    document.getElementById('a2').setAttribute('aria-haspopup', 'true');
  });
  await page.click(mores[0]);
  await page.click('#a1');
  await page.waitForFunction(() => !document.querySelector('details.group-more[open]'));
  assert.deepEqual(await page.evaluate(() => window.__clicks), [false, 'a1']);
  await page.click(mores[0]);
  await page.click('#a2');
  // The closing would be queued behind the click, before this task.
  await page.evaluate(() => new Promise((r) => setTimeout(r, 0)));
  assert.deepEqual(await openOnes(), ['g1']);
  await page.click(mores[0]);

  // Focus going to a frame closes every open More.
  await page.click(mores[2]);
  await page.evaluate(() => document.getElementById('frame').focus());
  await page.waitForFunction(() => !document.querySelector('details.group-more[open]'));

  // Escape closes the innermost popup first: the palette inside the More,
  // then the More, each giving the focus to its own summary.
  await page.click(mores[0]);
  await page.click('#palette > summary');
  await page.keyboard.press('Escape');
  assert.deepEqual(await page.evaluate(() => [document.getElementById('palette').open, document.querySelector('#g1 details.group-more').open,
    document.activeElement === document.querySelector('#palette > summary')]), [false, true, true]);
  await page.keyboard.press('Escape');
  assert.deepEqual(await page.evaluate(() => [document.querySelector('#g1 details.group-more').open,
    document.activeElement === document.querySelector('#g1 details.group-more > summary')]), [false, true]);
  await page.close();
});

test('an open More stays 8 pixels inside the window, and stays open and placed across a refit', LIMIT, async () => {
  const { page } = await fixture();
  await page.setViewportSize({ width: 700, height: 500 });
  // [ribbon width, More opened, menu's left and right edges kept inside]
  const got = await page.evaluate(async () => {
    const ribbon = document.querySelector('.ribbon');
    const at = (w) => {
      ribbon.style.setProperty('--w', w + 'px');
      RibbonFit.layout();
    };
    const open = async (id) => {
      const more = document.querySelector('#' + id + ' details.group-more');
      more.open = true;
      await new Promise((r) => more.addEventListener('toggle', r, { once: true }));
      const menu = more.querySelector('.group-more-menu').getBoundingClientRect();
      const box = more.getBoundingClientRect();
      return [Math.round(menu.left), Math.round(menu.right), Math.round(box.right)];
    };
    at(300);
    // Alpha's More sits near the left edge; its 300-wide menu would start
    // off screen if it hung leftwards from the More's right edge.
    const left = await open('g1');
    document.querySelector('#g1 details.group-more').open = false;
    ribbon.style.marginLeft = '500px';
    at(200);
    const right = await open('g3');
    // Open before the refit, open and placed after it.
    ribbon.style.marginLeft = '380px';
    at(300);
    await new Promise((r) => requestAnimationFrame(r));
    const more = document.querySelector('#g3 details.group-more');
    const menu = more.querySelector('.group-more-menu').getBoundingClientRect();
    return { left, right, after: [more.open, Math.round(menu.right), Math.round(more.getBoundingClientRect().right)], width: innerWidth };
  });
  assert.equal(got.left[0], 8, 'kept 8 from the left');
  assert.ok(got.right[1] <= got.width - 8, 'kept 8 from the right');
  assert.deepEqual(got.after, [true, got.after[2], got.after[2]], 'hangs from the More again, right edges together');
  await page.close();
});

// The real page: the editor shown as the controller will, the View panel open.
async function mainPage(width) {
  const opened = await browser.open('/index.html');
  await opened.page.setViewportSize({ width, height: 720 });
  await opened.page.waitForFunction(() => window.RibbonFit && document.readyState === 'complete');
  return opened;
}

function realGroups() {
  return Array.from(document.querySelectorAll('.ribbon-panel')).map((p) => [p.dataset.tab, Array.from(p.querySelectorAll(':scope > .ribbon-group'))
    .map((g) => {
      const menu = g.querySelector('[data-more-menu]');
      const shed = menu ? menu.querySelectorAll('.more-shed > *').length : 0;
      const kept = Array.from(g.querySelectorAll('[data-shed]')).filter((e) => !(menu && menu.contains(e)) && e.getClientRects().length).length;
      return { name: g.querySelector('.ribbon-group-label').textContent, floor: Math.max(1, Number(g.dataset.floor) || 1), shed, kept, more: !!menu };
    }), p.classList.contains('ribbon-overflowing')]);
}

test('on the real page the shell shown after load is fitted, floors hold while others can shed, and nothing doubles', LIMIT, async () => {
  const { page, pageErrors } = await mainPage(720);
  await page.addScriptTag({ content: realGroups.toString() });
  // The page controller may already have shown the shell and fitted it to
  // the narrow window: at full width, unshown, it holds the markup as written.
  await page.setViewportSize({ width: 1600, height: 720 });
  const original = await page.evaluate(() => {
    document.getElementById('editor').classList.add('hidden');
    RibbonFit.layout();
    return document.querySelector('.ribbon-content').innerHTML;
  });
  await page.setViewportSize({ width: 720, height: 720 });
  await page.evaluate(() => document.getElementById('editor').classList.remove('hidden'));
  await page.waitForFunction(() => document.querySelectorAll('.ribbon-panel[data-tab="home"] .more-shed > *').length > 0);

  // [window width] swept from wide to narrow and back; a width reached
  // either way gives the same arrangement.
  const arrangements = new Map();
  for (const width of [1600, 1280, 1100, 960, 800, 720, 600, 480, 360, 720, 1600]) {
    await page.setViewportSize({ width, height: 720 });
    const seen = await page.evaluate(() => {
      RibbonFit.layout();
      const ids = Array.from(document.querySelectorAll('[id]')).map((e) => e.id);
      const shed = Array.from(document.querySelectorAll('.more-shed')).map((box) => Array.from(box.children).map((e) => e.id || e.className).join(' '));
      // A name wider than its group's controls would run into the next group.
      const overrun = Array.from(document.querySelectorAll('.ribbon-group-label')).filter((l) => !l.hidden && l.scrollWidth > l.clientWidth)
        .map((l) => l.textContent);
      return { twice: ids.filter((id, i) => ids.indexOf(id) !== i), groups: realGroups(), shed, overrun };
    });
    assert.deepEqual(seen.twice, [], 'no id twice at ' + width);
    assert.deepEqual(seen.overrun, [], 'names within their groups at ' + width);
    if (arrangements.has(width)) assert.deepEqual(seen.shed, arrangements.get(width), 'the same arrangement at ' + width);
    arrangements.set(width, seen.shed);
    for (const [tab, groups, overflowing] of seen.groups) {
      const belowFloor = groups.filter((g) => g.more && g.kept < g.floor && g.shed > 0);
      if (belowFloor.length) {
        // Floors give way only once no group can shed above its floor.
        assert.deepEqual(groups.filter((g) => g.more && g.kept > g.floor).map((g) => g.name), [], tab + ' at ' + width);
      }
      if (!overflowing) continue;
      assert.deepEqual(groups.filter((g) => g.more && g.kept > 0).map((g) => g.name), [], tab + ' overflows with controls left at ' + width);
    }
    if (width === 1280) {
      const view = seen.groups.find(([tab]) => tab === 'view')[1];
      // Workspace and Panels keep their three while others shed.
      const ws = view.find((g) => g.name === 'Workspace');
      const pn = view.find((g) => g.name === 'Panels');
      assert.ok(ws.kept >= 3 && pn.kept >= 3, JSON.stringify(view));
      assert.ok(view.some((g) => g.shed > 0));
    }
  }
  // Back at the starting width with the editor hidden again, every control
  // is where the markup put it.
  await page.evaluate(() => {
    document.getElementById('editor').classList.add('hidden');
    RibbonFit.layout();
  });
  assert.equal(await page.evaluate(() => document.querySelector('.ribbon-content').innerHTML), original);
  // A row emptied by shedding closes up.
  await page.setViewportSize({ width: 480, height: 720 });
  const rows = await page.evaluate(() => {
    document.getElementById('editor').classList.remove('hidden');
    document.getElementById('backstage').classList.add('hidden');
    RibbonFit.layout();
    const dist = Array.from(document.querySelectorAll('.ribbon-group')).find((g) => g.firstElementChild.textContent === 'Distribute');
    return Array.from(dist.querySelectorAll('.ribbon-rows > .ribbon-row')).map((r) => [r.children.length, r.hidden]);
  });
  assert.deepEqual(rows, [[0, true], [1, false]]);
  assert.deepEqual(pageErrors, []);
  await page.close();
});
