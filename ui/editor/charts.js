/* The chart dialog: numbers typed, pasted or read from a CSV in the deck,
 * drawn once into the slide as SVG with the binding and the numbers beside
 * it, so a slide shows its chart anywhere and the chart can be drawn again
 * or exported as a native one. Typed numbers go into a data file of the
 * deck first, so a typed chart and an imported one are kept the same way. */
Editor.controller('charts', function (ctx) {
  'use strict';

  const { el, invoke, log, messageOf, toast, onClick } = ctx.common;

  const CHART_STYLE = 'width: 100%; max-width: 150vmin; height: 55vmin;';
  const NEW_DATA = '__new__';
  const AUTO_SERIES = Object.freeze(['var(--od-accent)', 'var(--od-secondary)', 'var(--od-muted)', 'var(--od-foreground)']);
  const AUTO_NAMES = Object.freeze(['accent', 'secondary', 'muted', 'foreground']);
  const HEX = /^#[0-9a-fA-F]{6}$/;
  const PREVIEW_STYLE = ' html,body{margin:0;height:100%;background:var(--od-background,#fff);font-family:system-ui,sans-serif} svg{display:block}';

  let chartGrid = defaultChartGrid();
  let chartGridChanged = false;
  let chartColumns = { columns: [], records: [] };
  let chartColours = new Map();
  let editingChartPath = null;
  let editingChartBinding = null;
  // The note's sentence after a data file could not be read, until the grid changes.
  let readFailure = null;
  // Each opening and each source change counts, so a late read lands nowhere.
  let loadRun = 0;

  function defaultChartGrid() {
    return { columns: ['Label', 'Series 1'], rows: [['A', '10'], ['B', '20'], ['C', '30']] };
  }

  const isFilledType = (type) => type === 'pie' || type === 'donut';
  const own = (o, k) => Object.prototype.hasOwnProperty.call(o, k);

  // ---- the element's attributes --------------------------------------------------------------

  // The four references the binding is read back through; an attribute
  // written by the editor's own helper would leave "&#39;" as text.
  function escapeJson(text) {
    return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
  }

  function unescapeJson(text) {
    return text.replace(/&quot;/g, '"').replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&amp;/g, '&');
  }

  // The start tag of the element at a path of the body pane, or null.
  function startTagAt(path) {
    const D = window.SlideDoc;
    if (!D || !Array.isArray(path)) return null;
    const text = ctx.panes.getCMValue('body');
    const range = D.findElementRange(text, path);
    return range ? ctx.equations.startTagOf(text.slice(range.start, range.end)) : null;
  }

  function attributeIn(tag, name) {
    const m = new RegExp('\\s' + name + '="([^"]*)"').exec(tag || '');
    return m ? m[1] : null;
  }

  function chartBindingOf(selection) {
    if (!selection || selection.role !== 'chart' || !Array.isArray(selection.path)) return null;
    const raw = attributeIn(startTagAt(selection.path), 'data-od-chart');
    if (raw === null) return null;
    try {
      const binding = JSON.parse(unescapeJson(raw));
      return binding && typeof binding === 'object' && !Array.isArray(binding) ? binding : null;
    } catch (_) {
      return null;
    }
  }

  function chartStyleAt(path) {
    return attributeIn(startTagAt(path), 'style');
  }

  // ---- the grid ------------------------------------------------------------------------------

  const liveChartRows = () => chartGrid.rows.filter((row) => row.some((cell) => String(cell).trim() !== ''));

  function syncChartColumns() {
    chartColumns = Charts.toRecords([chartGrid.columns].concat(liveChartRows()));
    return chartColumns;
  }

  function cellInput(row, col, value) {
    const input = document.createElement('input');
    input.type = 'text';
    input.value = value;
    input.dataset.row = String(row);
    input.dataset.col = String(col);
    if (row === -1) input.setAttribute('aria-label', col === 0 ? 'Label column name' : 'Series name');
    else if (col > 0) input.inputMode = 'decimal';
    return input;
  }

  function removeButton(tip, action) {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = '×';
    button.title = tip;
    button.tabIndex = -1;
    button.addEventListener('click', action);
    return button;
  }

  function drawChartGrid() {
    const table = el('chart-grid');
    if (!table) return;
    const body = document.createDocumentFragment();
    const head = document.createElement('tr');
    chartGrid.columns.forEach((name, col) => {
      const cell = document.createElement('th');
      cell.appendChild(cellInput(-1, col, name));
      head.appendChild(cell);
    });
    const corner = document.createElement('th');
    corner.className = 'chart-grid-remove';
    head.appendChild(corner);
    body.appendChild(head);
    chartGrid.rows.forEach((cells, row) => {
      const line = document.createElement('tr');
      cells.forEach((value, col) => {
        const cell = document.createElement('td');
        if (col > 0) cell.className = 'num';
        cell.appendChild(cellInput(row, col, value));
        line.appendChild(cell);
      });
      const end = document.createElement('td');
      end.className = 'chart-grid-remove';
      end.appendChild(removeButton('Remove this row', () => {
        chartGrid.rows.splice(row, 1);
        chartGridEdited(true);
      }));
      line.appendChild(end);
      body.appendChild(line);
    });
    if (chartGrid.columns.length > 2) {
      const line = document.createElement('tr');
      line.appendChild(document.createElement('td'));
      for (let col = 1; col < chartGrid.columns.length; col += 1) {
        const cell = document.createElement('td');
        cell.appendChild(removeButton('Remove this series', () => removeSeries(col)));
        line.appendChild(cell);
      }
      line.appendChild(document.createElement('td'));
      body.appendChild(line);
    }
    table.replaceChildren(body);
  }

  function removeSeries(col) {
    if (col < 1 || chartGrid.columns.length <= 2) return;
    chartGrid.columns.splice(col, 1);
    for (const row of chartGrid.rows) row.splice(col, 1);
    chartGridEdited(true);
  }

  function emptyRow() {
    return chartGrid.columns.map(() => '');
  }

  function addSeriesColumn() {
    const name = 'Series ' + chartGrid.columns.length;
    chartGrid.columns.push(name);
    for (const row of chartGrid.rows) row.push('');
    return name;
  }

  const chosenX = () => field('chart-x');
  const field = (id) => {
    const node = el(id);
    return node ? node.value : '';
  };

  function chosenY() {
    const select = el('chart-y');
    return select ? Array.from(select.selectedOptions, (o) => o.value) : [];
  }

  function chartGridEdited(reshaped, keepY) {
    chartGridChanged = true;
    readFailure = null;
    if (reshaped) drawChartGrid();
    fillChartPickers(chosenX(), keepY || chosenY());
  }

  function focusCell(row, col) {
    const input = document.querySelector('#chart-grid input[data-row="' + row + '"][data-col="' + col + '"]');
    if (input) input.focus();
  }

  function onGridInput(event) {
    const input = event.target;
    if (!input || input.tagName !== 'INPUT' || input.dataset.row === undefined) return;
    const row = Number(input.dataset.row);
    const col = Number(input.dataset.col);
    if (row === -1) chartGrid.columns[col] = input.value;
    else if (chartGrid.rows[row]) chartGrid.rows[row][col] = input.value;
    chartGridEdited(false);
  }

  function onGridKey(event) {
    const input = event.target;
    if (event.key !== 'Enter' || !input || input.tagName !== 'INPUT' || input.dataset.row === undefined) return;
    event.preventDefault();
    const row = Number(input.dataset.row);
    const col = Number(input.dataset.col);
    if (row + 1 >= chartGrid.rows.length) {
      chartGrid.rows.push(emptyRow());
      chartGridEdited(true);
    }
    focusCell(row + 1, col);
  }

  function pasteIntoChartGrid(event) {
    const input = event.target;
    if (!input || input.tagName !== 'INPUT' || input.dataset.row === undefined) return;
    const text = event.clipboardData ? event.clipboardData.getData('text/plain') : '';
    if (!/[\t\r\n]/.test(text.trim())) return;
    event.preventDefault();
    const row0 = Number(input.dataset.row);
    const col0 = Number(input.dataset.col);
    Charts.parseCsv(text, '\t').forEach((values, i) => {
      const row = row0 + i;
      values.forEach((value, j) => {
        const col = col0 + j;
        while (chartGrid.columns.length <= col) addSeriesColumn();
        if (row === -1) {
          chartGrid.columns[col] = value.trim();
          return;
        }
        while (chartGrid.rows.length <= row) chartGrid.rows.push(emptyRow());
        chartGrid.rows[row][col] = value.trim();
      });
    });
    chartGridEdited(true);
  }

  // ---- the pickers ---------------------------------------------------------------------------

  function fillOptions(select, names) {
    if (!select) return;
    select.replaceChildren(...names.map((name) => {
      const option = document.createElement('option');
      option.value = name;
      option.textContent = name;
      return option;
    }));
  }

  function fillChartPickers(keepX, keepY) {
    const { columns, records } = syncChartColumns();
    const xBox = el('chart-x');
    const yBox = el('chart-y');
    fillOptions(xBox, columns);
    fillOptions(yBox, columns);
    const x = columns.includes(keepX) ? keepX : columns.length ? columns[0] : '';
    if (xBox) xBox.value = x;
    const kept = (keepY || []).filter((name) => columns.includes(name));
    const y = kept.length ? kept : columns.filter((name) => name !== x &&
      records.some((r) => Charts.toNumber(r[name]) !== null));
    if (yBox) for (const option of yBox.options) option.selected = y.includes(option.value);
    const note = el('chart-note');
    if (note) note.textContent = readFailure || (records.length === 1 ? '1 row.' : records.length + ' rows.');
    drawChartPreview(false, true);
  }

  // ---- colours -------------------------------------------------------------------------------

  function themeColour(i) {
    const theme = ctx.presentationInfo && ctx.presentationInfo.theme ? ctx.presentationInfo.theme : {};
    let props = {};
    if (ctx.io && typeof ctx.io.themeCss === 'function' && window.DeckTokens) {
      props = window.DeckTokens.parseProps(ctx.io.themeCss(theme));
    }
    const value = String(props[AUTO_NAMES[i % AUTO_NAMES.length]] || '').trim();
    return HEX.test(value) ? value.toLowerCase() : '#c23049';
  }

  function drawChartColours() {
    const wrap = el('chart-colours-wrap');
    const box = el('chart-colours');
    if (!wrap || !box) return;
    const y = chosenY();
    const hidden = isFilledType(field('chart-type')) || !y.length;
    wrap.style.display = hidden ? 'none' : '';
    if (hidden) {
      box.replaceChildren();
      return;
    }
    box.replaceChildren(...y.map((name, i) => {
      const row = document.createElement('div');
      row.className = 'chart-colour-row';
      const label = document.createElement('span');
      label.textContent = name;
      const input = document.createElement('input');
      input.type = 'color';
      input.id = 'chart-colour-' + i;
      input.setAttribute('aria-label', 'Colour of ' + name);
      input.value = chartColours.get(name) || themeColour(i);
      const auto = document.createElement('button');
      auto.type = 'button';
      auto.id = 'chart-colour-auto-' + i;
      auto.className = 'btn-secondary';
      auto.textContent = 'Auto';
      auto.title = "Use the theme's colour";
      auto.disabled = !chartColours.has(name);
      input.addEventListener('input', () => {
        chartColours.set(name, input.value);
        auto.disabled = false;
        drawChartPreview(true);
      });
      auto.addEventListener('click', () => {
        chartColours.delete(name);
        drawChartColours();
        drawChartPreview(true);
      });
      row.append(label, input, auto);
      return row;
    }));
  }

  function coloursFor(y) {
    return y.map((name) => chartColours.get(name) || '');
  }

  function withColours(binding) {
    const colours = coloursFor(binding.y);
    if (!isFilledType(binding.type) && colours.some((c) => c !== '')) binding.colors = colours;
    return binding;
  }

  function withKeptLook(binding) {
    const old = editingChartBinding;
    if (!old || old.type !== 'scatter' || binding.type !== 'scatter') return binding;
    for (const key of ['lines', 'markers', 'xFormat', 'xDates']) {
      if (old[key] !== undefined && old[key] !== null) binding[key] = old[key];
    }
    return binding;
  }

  // The binding in its written key order.
  function makeBinding(type, source, x, y, title) {
    const binding = { type, source, x, y };
    if (title) binding.title = title;
    return withColours(withKeptLook(binding));
  }

  // ---- drawing -------------------------------------------------------------------------------

  function chartConfig(binding) {
    const config = { type: binding.type, title: binding.title || '' };
    if (Array.isArray(binding.colors) && !isFilledType(binding.type)) {
      config.theme = { series: binding.y.map((_, i) => (HEX.test(binding.colors[i] || '') ? binding.colors[i] : AUTO_SERIES[i % AUTO_SERIES.length])) };
    }
    for (const key of ['lines', 'markers', 'xFormat']) if (binding[key] !== undefined) config[key] = binding[key];
    return config;
  }

  function renderChartMarkup(binding) {
    const data = Charts.buildSeries(chartColumns.records, binding);
    const host = document.createElement('div');
    // A real size, or the drawing's view box collapses.
    host.style.cssText = 'position: fixed; left: -10000px; top: 0; width: 960px; height: 540px;';
    document.body.appendChild(host);
    try {
      Charts.render(host, data, chartConfig(binding));
      return { svg: host.innerHTML, series: host.__odChartSeries || [], skipped: data.skipped };
    } finally {
      host.remove();
    }
  }

  function previewBinding() {
    const y = chosenY();
    return makeBinding(field('chart-type'), field('chart-source'), chosenX(), y, field('chart-title').trim());
  }

  // `synced`: the records were just recomputed, so a keystroke in a large
  // grid reads its rows once.
  function drawChartPreview(onlyColour, synced) {
    const frame = el('chart-preview');
    if (!synced) syncChartColumns();
    if (!onlyColour) drawChartColours();
    if (!frame) return;
    if (!chosenY().length || !chartColumns.records.length) {
      frame.srcdoc = '';
      return;
    }
    const { svg } = renderChartMarkup(previewBinding());
    frame.srcdoc = '<!DOCTYPE html><html><head><meta charset="utf-8"><style>' + (ctx.cachedThemeCss || '') + PREVIEW_STYLE +
      '</style></head><body>' + svg + '</body></html>';
  }

  // ---- opening and loading -------------------------------------------------------------------

  async function loadChartSources(selected) {
    let files = [];
    try {
      const answer = await invoke('list_data_files');
      files = Array.isArray(answer) ? answer.filter((f) => typeof f === 'string') : [];
    } catch (err) {
      log('list_data_files failed:', err);
    }
    const select = el('chart-source');
    if (select) {
      const fresh = document.createElement('option');
      fresh.value = NEW_DATA;
      fresh.textContent = 'New numbers, typed here';
      select.replaceChildren(fresh, ...files.map((name) => {
        const option = document.createElement('option');
        option.value = name;
        option.textContent = name.replace(/^data\//, '');
        return option;
      }));
      select.value = selected === NEW_DATA || files.includes(selected) ? selected : NEW_DATA;
    }
    await loadChartColumns();
  }

  async function loadChartColumns(keepX, keepY) {
    const run = ++loadRun;
    chartGridChanged = false;
    readFailure = null;
    const source = field('chart-source');
    let grid = defaultChartGrid();
    if (source && source !== NEW_DATA) {
      try {
        const text = await invoke('read_data_file', { name: source });
        if (run !== loadRun) return;
        const rows = Charts.parseCsv(typeof text === 'string' ? text : '');
        const width = Math.max(1, ...rows.map((r) => r.length));
        const padded = rows.map((r) => r.concat(Array(width - r.length).fill('')));
        grid = padded.length
          ? { columns: padded[0].map((c) => c.trim()), rows: padded.slice(1) }
          : { columns: Array(width).fill(''), rows: [] };
      } catch (err) {
        if (run !== loadRun) return;
        readFailure = 'Could not read that file: ' + messageOf(err);
      }
    }
    chartGrid = grid;
    drawChartGrid();
    fillChartPickers(keepX, keepY);
  }

  function setHeading(editing) {
    const modal = el('chart-modal');
    const heading = modal ? modal.querySelector('.modal-header h3') : null;
    if (heading) heading.textContent = editing ? 'Edit Chart' : 'Insert Chart';
    const go = el('chart-insert');
    if (go) go.textContent = editing ? 'Update' : 'Insert';
  }

  async function showChartModal() {
    const modal = el('chart-modal');
    if (!modal) return;
    editingChartPath = null;
    editingChartBinding = null;
    chartColours = new Map();
    const selection = ctx.selection.canvasSelection();
    if (selection && selection.role === 'chart' && Array.isArray(selection.path)) {
      const binding = chartBindingOf(selection);
      if (binding) {
        editingChartPath = selection.path.slice();
        editingChartBinding = binding;
      } else {
        log('chart binding unreadable; inserting a new chart');
      }
    }
    const binding = editingChartBinding;
    setHeading(!!binding);
    const title = el('chart-title');
    if (title) title.value = binding && typeof binding.title === 'string' ? binding.title : '';
    // A new chart starts from nothing chosen; an edited one from its binding.
    fillOptions(el('chart-x'), []);
    fillOptions(el('chart-y'), []);
    if (binding) {
      const type = el('chart-type');
      if (type && Array.from(type.options).some((o) => o.value === binding.type)) type.value = binding.type;
    }
    modal.classList.remove('hidden');
    await loadChartSources(binding && typeof binding.source === 'string' ? binding.source : NEW_DATA);
    if (binding) {
      const wanted = Array.isArray(binding.y) ? binding.y.map(String) : binding.y !== undefined && binding.y !== null ? [String(binding.y)] : [];
      const colors = Array.isArray(binding.colors) ? binding.colors : [];
      wanted.forEach((name, i) => {
        if (HEX.test(String(colors[i] || ''))) chartColours.set(name, colors[i]);
      });
      fillChartPickers(typeof binding.x === 'string' ? binding.x : '', wanted);
    }
    if (!ctx.cachedThemeCss) await ctx.preview.refreshThemeCss();
    drawChartPreview();
    focusCell(0, 0);
  }

  function hideChartModal() {
    const modal = el('chart-modal');
    if (modal) modal.classList.add('hidden');
  }

  function closeChartModal() {
    hideChartModal();
    editingChartPath = null;
    editingChartBinding = null;
    const binding = chartBindingOf(ctx.selection.canvasSelection());
    showChartType(binding ? binding.type : '');
  }

  // ---- inserting and updating ----------------------------------------------------------------

  async function applyChart() {
    syncChartColumns();
    const y = chosenY();
    if (!y.length) return void toast('Choose at least one series for the values', 'error');
    if (!chartColumns.records.length) return void toast('Type at least one row of numbers', 'error');
    let source = field('chart-source');
    if (source === NEW_DATA || source === '' || chartGridChanged) {
      try {
        const written = await invoke('write_data_file', {
          name: source === NEW_DATA || source === '' ? null : source,
          text: Charts.toCsv([chartGrid.columns].concat(liveChartRows())),
        });
        source = String(written);
      } catch (err) {
        return void toast('Could not keep the numbers: ' + messageOf(err), 'error');
      }
      chartGridChanged = false;
    }
    const binding = makeBinding(field('chart-type'), source, chosenX(), y, field('chart-title').trim());
    const { svg, series, skipped } = renderChartMarkup(binding);
    const editing = editingChartPath !== null;
    const style = (editing && chartStyleAt(editingChartPath)) || CHART_STYLE;
    const html = '<div data-od-role="chart" data-od-chart="' + escapeJson(JSON.stringify(binding)) +
      '" data-od-chart-series="' + escapeJson(JSON.stringify(series)) + '" style="' + style + '">\n' + svg + '\n</div>';
    if (editing) {
      const next = SlideDoc.spliceElementAt(ctx.panes.getCMValue('body'), editingChartPath, html);
      if (typeof next !== 'string') return void toast('Chart is out of date, click it again', 'error');
      const c = ctx.selection.canvasController();
      if (c && typeof c.keepSelection === 'function') c.keepSelection();
      ctx.placement.setBody(next);
    } else {
      ctx.placement.insertElement(html);
    }
    hideChartModal();
    ctx.preview.updatePreview();
    editingChartPath = null;
    editingChartBinding = null;
    const verb = editing ? 'updated' : 'inserted';
    if (skipped) toast('Chart ' + verb + ', ' + skipped + ' rows without numbers skipped', 'info');
    else toast('Chart ' + verb, 'success');
  }

  async function importCsv() {
    let name;
    try {
      name = await invoke('import_csv');
    } catch (err) {
      return void toast(messageOf(err), 'error');
    }
    if (typeof name !== 'string' || name === '') return;
    await loadChartSources(name);
    toast('CSV imported', 'success');
  }

  // ---- the Chart tab -------------------------------------------------------------------------

  function showChartType(type) {
    const select = el('chart-retype');
    if (!select) return;
    const known = typeof type === 'string' && type !== '' && Array.from(select.options).some((o) => o.value === type);
    select.value = known ? type : '';
    const tile = select.closest('.ribbon-tile');
    const icon = tile ? tile.querySelector('.tile-icon') : null;
    if (icon && window.Icons && typeof window.Icons.chartTypeIcon === 'function') icon.innerHTML = window.Icons.chartTypeIcon(known ? type : '');
  }

  async function retypeChart(type) {
    if (type === '') return;
    showChartType(type);
    await showChartModal();
    const select = el('chart-type');
    if (!select || !Array.from(select.options).some((o) => o.value === type)) return;
    select.value = type;
    // Drawn again from the binding, not patched.
    fillChartPickers(chosenX(), chosenY());
  }

  function initChartModal() {
    const C = window.Charts;
    if (!C || typeof C.render !== 'function' || !el('chart-modal')) return;
    onClick('btn-insert-chart', () => showChartModal());
    onClick('chart-edit', () => showChartModal());
    onClick('chart-insert', () => applyChart());
    onClick('chart-import', () => importCsv());
    onClick('chart-add-row', () => {
      chartGrid.rows.push(emptyRow());
      chartGridEdited(true);
      focusCell(chartGrid.rows.length - 1, 0);
    });
    onClick('chart-add-series', () => {
      const name = addSeriesColumn();
      chartGridEdited(true, chosenY().concat(name));
    });
    for (const id of ['chart-cancel', 'chart-close']) {
      const button = el(id);
      if (button) button.addEventListener('click', () => closeChartModal());
    }
    const retype = el('chart-retype');
    if (retype) {
      ctx.wired.add('chart-retype');
      retype.addEventListener('change', () => retypeChart(retype.value));
    }
    const source = el('chart-source');
    if (source) source.addEventListener('change', () => loadChartColumns(chosenX(), chosenY()));
    const grid = el('chart-grid');
    if (grid) {
      grid.addEventListener('input', onGridInput);
      grid.addEventListener('keydown', onGridKey);
      grid.addEventListener('paste', pasteIntoChartGrid);
    }
    for (const id of ['chart-type', 'chart-x', 'chart-y']) {
      const box = el(id);
      if (box) box.addEventListener('change', () => drawChartPreview());
    }
    const title = el('chart-title');
    if (title) title.addEventListener('input', () => drawChartPreview());
  }

  return Object.freeze({
    CHART_STYLE,
    initChartModal,
    showChartModal,
    closeChartModal,
    showChartType,
    chartBindingOf,
  });
});
