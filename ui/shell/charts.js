/* Charts: the page's chart module.
 *
 * A chart element holds a binding that names a CSV data file of the deck and
 * the columns to plot. The data half (CSV, records, numbers, dates, plot
 * data) needs no document; `render` draws plot data as plain SVG markup into
 * a host element, in the deck's theme tokens, and leaves the resolved series
 * on the host for the slide's `data-od-chart-series`. It never calls the host
 * program: callers read and write data files themselves.
 */
(function (root) {
  'use strict';

  const TYPES = Object.freeze(['bar', 'column', 'line', 'area', 'pie', 'donut', 'scatter']);
  const DECK_THEME = Object.freeze({
    series: Object.freeze(['var(--od-accent)', 'var(--od-secondary)', 'var(--od-muted)', 'var(--od-foreground)']),
    text: 'var(--od-foreground)',
    muted: 'var(--od-muted)',
    border: 'var(--od-border)',
  });
  const SVG_NS = 'http://www.w3.org/2000/svg';
  const SHORT_MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
  const NICE_STEPS = [1, 1.2, 1.6, 2, 2.4, 4, 5, 6, 8, 10];
  const SPAN_STEPS = [1, 2, 2.5, 5, 10];
  const COMBO_KINDS = ['column', 'line', 'area', 'scatter'];

  const own = (o, k) => o != null && Object.prototype.hasOwnProperty.call(o, k);
  const isNum = (v) => typeof v === 'number' && Number.isFinite(v);

  // ---- CSV ----------------------------------------------------------------

  // A data file marks a text that begins like a formula (after any
  // apostrophes of its own) with one more apostrophe, so that a spreadsheet
  // opening it shows text; the cell is the text without that mark.
  const FORMULA_MARK = /^'+[=+\-@\t\r]/;
  const cellOf = (field) => (FORMULA_MARK.test(field) ? field.slice(1) : field);

  function parseCsv(text, delimiter) {
    const sep = delimiter === undefined || delimiter === null ? ',' : String(delimiter);
    const s = String(text === undefined || text === null ? '' : text).replace(/\r\n/g, '\n').replace(/\r/g, '\n');
    const rows = [];
    let row = [];
    let field = '';
    let quoted = false;
    for (let i = 0; i < s.length; i++) {
      const c = s[i];
      if (quoted) {
        if (c === '"') {
          if (s[i + 1] === '"') {
            field += '"';
            i++;
          } else {
            quoted = false;
          }
        } else {
          field += c;
        }
      } else if (c === '"') {
        quoted = true;
      } else if (c === sep) {
        row.push(cellOf(field));
        field = '';
      } else if (c === '\n') {
        row.push(cellOf(field));
        rows.push(row);
        row = [];
        field = '';
      } else {
        field += c;
      }
    }
    if (field !== '' || row.length) {
      row.push(cellOf(field));
      rows.push(row);
    }
    while (rows.length && rows[rows.length - 1].every((cell) => cell.trim() === '')) rows.pop();
    return rows;
  }

  function toCsv(rows) {
    const cell = (v) => {
      const t = v === undefined || v === null ? '' : String(v);
      return /["\n\r,]/.test(t) ? '"' + t.replace(/"/g, '""') + '"' : t;
    };
    return (rows || []).map((r) => (r || []).map(cell).join(',')).join('\n') + '\n';
  }

  function toRecords(rows) {
    if (!rows || !rows.length) return { columns: [], records: [] };
    const columns = rows[0].map((c) => String(c === undefined || c === null ? '' : c).trim());
    const records = rows.slice(1).map((r) => {
      const rec = Object.create(null);
      columns.forEach((name, i) => {
        const v = r[i];
        rec[name] = v === undefined || v === null ? '' : String(v).trim();
      });
      return rec;
    });
    return { columns, records };
  }

  function toNumber(value) {
    if (value === undefined || value === null) return null;
    let t = String(value).trim();
    if (t[0] === '+') t = t.slice(1);
    if (t === '' || !/^-?\d+(\.\d+)?([eE][+-]?\d+)?$/.test(t)) return null;
    const n = Number(t);
    return Number.isFinite(n) ? n : null;
  }

  // ---- dates --------------------------------------------------------------

  // Days since 1 January 1970 of a proleptic Gregorian date, any year.
  function daysFromCivil(y, m, d) {
    y -= m <= 2 ? 1 : 0;
    const era = Math.floor(y / 400);
    const yoe = y - era * 400;
    const doy = Math.floor((153 * (m + (m > 2 ? -3 : 9)) + 2) / 5) + d - 1;
    const doe = yoe * 365 + Math.floor(yoe / 4) - Math.floor(yoe / 100) + doy;
    return era * 146097 + doe - 719468;
  }

  function civilFromDays(z) {
    z += 719468;
    const era = Math.floor(z / 146097);
    const doe = z - era * 146097;
    const yoe = Math.floor((doe - Math.floor(doe / 1460) + Math.floor(doe / 36524) - Math.floor(doe / 146096)) / 365);
    const doy = doe - (365 * yoe + Math.floor(yoe / 4) - Math.floor(yoe / 100));
    const mp = Math.floor((5 * doy + 2) / 153);
    const day = doy - Math.floor((153 * mp + 2) / 5) + 1;
    const month = mp < 10 ? mp + 3 : mp - 9;
    return { year: yoe + era * 400 + (month <= 2 ? 1 : 0), month, day };
  }

  // "yyyy-mm-dd" as a day serial (day 0 is 30 December 1899); a date that
  // does not exist is none, and years 0000 to 0099 are read as written.
  function dateSerial(text) {
    const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(String(text === undefined || text === null ? '' : text).trim());
    if (!m) return null;
    const y = Number(m[1]);
    const mo = Number(m[2]);
    const d = Number(m[3]);
    if (mo < 1 || mo > 12 || d < 1) return null;
    const leap = (y % 4 === 0 && y % 100 !== 0) || y % 400 === 0;
    const length = [31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31][mo - 1];
    if (d > length) return null;
    return daysFromCivil(y, mo, d) + 25569;
  }

  function dateText(serial, code) {
    const { year, month, day } = civilFromDays(Math.floor(serial) - 25569);
    const pad = (n) => (n < 10 ? '0' : '') + n;
    const prepared = String(code === undefined || code === null ? '' : code).toLowerCase().replace(/[\\"]/g, '');
    if (!/[ymd]/.test(prepared)) return day + ' ' + SHORT_MONTHS[month - 1] + ' ' + year;
    return prepared.replace(/y+|m+|d+/g, (run) => {
      if (run[0] === 'y') return run.length <= 2 ? pad((((year % 100) + 100) % 100)) : String(year);
      if (run[0] === 'd') return run.length === 1 ? String(day) : pad(day);
      if (run.length === 1) return String(month);
      if (run.length === 2) return pad(month);
      return SHORT_MONTHS[month - 1];
    });
  }

  // ---- plot data ----------------------------------------------------------

  function buildSeries(records, binding) {
    const b = binding || {};
    const labelColumn = typeof b.x === 'string' && b.x !== '' ? b.x : null;
    const columns = Array.isArray(b.y) ? b.y.map(String) : b.y ? [String(b.y)] : [];
    const labels = [];
    const series = columns.map((name) => ({ name, values: [] }));
    let skipped = 0;
    for (const rec of records || []) {
      const numbers = columns.map((c) => toNumber(own(rec, c) ? rec[c] : undefined));
      if (numbers.every((n) => n === null)) {
        skipped++;
        continue;
      }
      if (labelColumn === null) labels.push(String(labels.length + 1));
      else labels.push(own(rec, labelColumn) && rec[labelColumn] !== null ? String(rec[labelColumn]) : '');
      // A blank cell in a plotted row is a gap, as the host writes and draws it.
      numbers.forEach((n, i) => series[i].values.push(n));
    }
    const data = { labels, series, skipped };
    if (b.type === 'scatter' && labelColumn !== null && labels.length) {
      const asNumbers = labels.map(toNumber);
      if (asNumbers.every((n) => n !== null)) {
        data.x = asNumbers;
      } else {
        const asDates = labels.map(dateSerial);
        if (asDates.every((n) => n !== null)) {
          data.x = asDates;
          data.xDates = true;
        }
      }
    }
    return data;
  }

  // ---- scales -------------------------------------------------------------

  function niceMax(v) {
    if (!(v > 0)) return 1;
    const m = Math.pow(10, Math.floor(Math.log10(v)));
    const n = v / m;
    for (const step of NICE_STEPS) {
      if (n <= step + 1e-9) return step * m;
    }
    return 10 * m;
  }

  function scaleOf(values, axis) {
    const nums = (values || []).filter(isNum);
    const a = axis || {};
    let largest = nums.length ? Math.max(...nums) : 0;
    if (largest < 0) largest = 0;
    const smallest = nums.length ? Math.min(...nums) : 0;
    let top = isNum(a.max) ? a.max : niceMax(largest);
    const bottom = isNum(a.min) ? a.min : smallest < 0 ? -niceMax(-smallest) : 0;
    if (top <= bottom) top = bottom + 1;
    return { bottom, top, pos: (v) => (v - bottom) / (top - bottom) };
  }

  function spanOf(values, axis) {
    const a = axis || {};
    const nums = (values || []).filter(isNum);
    if (isNum(a.min) || isNum(a.max) || !nums.length) return scaleOf(nums, a);
    const smallest = Math.min(...nums);
    const largest = Math.max(...nums);
    const span = largest - smallest;
    if (!(smallest >= 0 && largest > 0 && span > 0 && span < largest / 6)) return scaleOf(nums, a);
    const raw = span / 5;
    const m = Math.pow(10, Math.floor(Math.log10(raw)));
    let step = 10 * m;
    for (const k of SPAN_STEPS) {
      if (k * m >= raw - 1e-9) {
        step = k * m;
        break;
      }
    }
    const bottom = Math.floor(smallest / step) * step;
    const top = Math.ceil(largest / step) * step;
    const ticks = [];
    for (let i = 0; bottom + i * step <= top + step * 1e-9; i++) ticks.push(Math.round((bottom + i * step) * 1e9) / 1e9);
    return { bottom, top, ticks, pos: (v) => (v - bottom) / (top - bottom) };
  }

  function quarterTicks(scale) {
    const out = [];
    for (let i = 0; i <= 4; i++) out.push(scale.bottom + ((scale.top - scale.bottom) * i) / 4);
    return out;
  }

  function stacks(data, percent, whole) {
    const n = data.labels.length;
    const out = data.series.map(() => new Array(n).fill(null));
    for (let j = 0; j < n; j++) {
      const vals = data.series.map((s) => (isNum(s.values[j]) ? s.values[j] : null));
      if (whole && vals.some((v) => v === null)) continue;
      const sum = vals.reduce((t, v) => t + (v === null ? 0 : Math.abs(v)), 0);
      let up = 0;
      let down = 0;
      vals.forEach((v, i) => {
        if (v === null) return;
        const value = percent ? (sum === 0 ? 0 : (v / sum) * 100) : v;
        if (value >= 0) {
          out[i][j] = [up, up + value];
          up += value;
        } else {
          out[i][j] = [down, down + value];
          down += value;
        }
      });
    }
    return out;
  }

  // ---- drawing ------------------------------------------------------------

  let theme = DECK_THEME;
  let font = 17;
  let tooltips = false;

  const numberLabel = (v, percent) => String(Math.round(v * 100) / 100) + (percent ? '%' : '');
  const fx = (v) => String(Math.round(v * 100) / 100);
  const colourOf = (i) => theme.series[i % theme.series.length];
  const titleOf = (axis) => (axis && axis.title !== undefined && axis.title !== null ? String(axis.title).trim() : '');

  function el(doc, name, attrs, parent) {
    const node = doc.createElementNS(SVG_NS, name);
    for (const key of Object.keys(attrs || {})) node.setAttribute(key, String(attrs[key]));
    if (parent) parent.appendChild(node);
    return node;
  }

  function tip(doc, node, text) {
    if (!tooltips) return;
    el(doc, 'title', {}, node).textContent = text;
  }

  function label(doc, parent, x, y, text, attrs) {
    const node = el(doc, 'text', Object.assign({ x: fx(x), y: fx(y), 'font-size': font, fill: theme.muted }, attrs || {}), parent);
    node.textContent = text;
    return node;
  }

  // Five values up the left (or along the bottom, `across`), grid lines, and
  // the category labels in bands or on points.
  function drawAxes(doc, svg, plot, scale, options) {
    const o = options || {};
    const grid = !(o.axis && o.axis.grid === false);
    quarterTicks(scale).forEach((v, i) => {
      const t = scale.pos(v);
      if (o.across) {
        const x = plot.x + t * plot.w;
        if (grid || i === 0) el(doc, 'line', { x1: fx(x), y1: fx(plot.y), x2: fx(x), y2: fx(plot.y + plot.h), stroke: theme.border, 'stroke-width': 1 }, svg);
        label(doc, svg, x, plot.y + plot.h + font * 1.41, numberLabel(v, o.percent), { 'text-anchor': 'middle' });
      } else {
        const y = plot.y + plot.h - t * plot.h;
        if (grid || i === 0) el(doc, 'line', { x1: fx(plot.x), y1: fx(y), x2: fx(plot.x + plot.w), y2: fx(y), stroke: theme.border, 'stroke-width': 1 }, svg);
        label(doc, svg, plot.x - 8, y + font * 0.35, numberLabel(v, o.percent), { 'text-anchor': 'end' });
      }
    });
    if (o.labels) categoryLabels(doc, svg, plot, o.labels, o.bands);
  }

  function categoryLabels(doc, svg, plot, labels, bands) {
    const n = labels.length;
    if (!n) return;
    const step = bands ? plot.w / n : n > 1 ? plot.w / (n - 1) : 0;
    const widest = Math.max(1, ...labels.map((l) => String(l).length)) * font * 0.6 + font * 0.5;
    const k = step === 0 ? 1 : Math.max(1, Math.ceil(widest / step));
    labels.forEach((text, j) => {
      if (j % k !== 0) return;
      const x = bands ? plot.x + (j + 0.5) * step : plot.x + j * step;
      label(doc, svg, x, plot.y + plot.h + font * 1.41, String(text), { 'text-anchor': 'middle' });
    });
  }

  function pointX(plot, j, n) {
    return n > 1 ? plot.x + (j * plot.w) / (n - 1) : plot.x;
  }

  function polyline(doc, svg, points, colour, fixed) {
    const text = points.map(([x, y]) => (fixed ? x.toFixed(2) + ',' + y.toFixed(2) : fx(x) + ',' + fx(y))).join(' ');
    el(doc, 'polyline', { points: text, fill: 'none', stroke: colour, 'stroke-width': 2.5, 'stroke-linejoin': 'round', 'stroke-linecap': 'round' }, svg);
  }

  function drawBars(doc, svg, data, cfg, plot, horizontal) {
    const percent = cfg.stacked === 'percent';
    const stacked = percent || cfg.stacked === 'stacked';
    const segs = stacked ? stacks(data, percent, false) : null;
    const n = data.labels.length;
    const axisY = (cfg.axes && cfg.axes.y) || {};
    let scale;
    if (percent) scale = { bottom: 0, top: 100, pos: (v) => v / 100 };
    else if (stacked) scale = scaleOf([].concat(...segs.map((s) => s.filter(Boolean).map((g) => g[1]))), axisY);
    else scale = scaleOf([].concat(...data.series.map((s) => s.values)), axisY);
    if (horizontal) {
      drawAxes(doc, svg, plot, scale, { across: true, percent, axis: axisY });
      const band = n ? plot.h / n : plot.h;
      data.labels.forEach((text, j) => {
        label(doc, svg, plot.x - 8, plot.y + (j + 0.5) * band + font * 0.35, String(text), { 'text-anchor': 'end' });
      });
    } else {
      drawAxes(doc, svg, plot, scale, { percent, axis: axisY, labels: data.labels, bands: true });
    }
    const length = horizontal ? plot.h : plot.w;
    const band = n ? length / n : length;
    const slots = stacked ? 1 : Math.max(1, data.series.length);
    const slot = (band * 0.7) / slots;
    const offset = (band - slot * slots) / 2;
    const at = (v) => Math.max(0, Math.min(1, scale.pos(v)));
    data.series.forEach((s, i) => {
      for (let j = 0; j < n; j++) {
        const v = s.values[j];
        if (!isNum(v)) continue;
        const [a, b] = stacked ? segs[i][j] || [null, null] : [0, v];
        if (a === null) continue;
        const from = at(a);
        const to = at(b);
        const start = band * j + offset + (stacked ? 0 : i * slot);
        const attrs = horizontal
          ? { x: plot.x + Math.min(from, to) * plot.w, y: plot.y + start, width: Math.abs(to - from) * plot.w, height: slot }
          : { x: plot.x + start, y: plot.y + plot.h - Math.max(from, to) * plot.h, width: slot, height: Math.abs(to - from) * plot.h };
        for (const k of Object.keys(attrs)) attrs[k] = fx(attrs[k]);
        attrs.fill = colourOf(i);
        attrs.rx = 2;
        tip(doc, el(doc, 'rect', attrs, svg), s.name + ', ' + data.labels[j] + ': ' + v);
      }
    });
  }

  function drawLine(doc, svg, data, cfg, plot, area) {
    const percent = area && cfg.stacked === 'percent';
    const stacked = area && (percent || cfg.stacked === 'stacked');
    const segs = stacked ? stacks(data, percent, true) : null;
    const n = data.labels.length;
    const axisY = (cfg.axes && cfg.axes.y) || {};
    let scale;
    if (percent) scale = { bottom: 0, top: 100, pos: (v) => v / 100 };
    else if (stacked) scale = scaleOf([].concat(...segs.map((s) => s.filter(Boolean).map((g) => g[1]))), axisY);
    else scale = scaleOf([].concat(...data.series.map((s) => s.values)), axisY);
    drawAxes(doc, svg, plot, scale, { percent, axis: axisY, labels: data.labels, bands: false });
    const y = (v) => plot.y + plot.h - scale.pos(v) * plot.h;
    const zero = y(Math.max(scale.bottom, Math.min(scale.top, 0)));
    data.series.forEach((s, i) => {
      const colour = colourOf(i);
      const runs = [[]];
      for (let j = 0; j < n; j++) {
        const top = stacked ? (segs[i][j] ? segs[i][j][1] : null) : isNum(s.values[j]) ? s.values[j] : null;
        if (top === null) {
          if (runs[runs.length - 1].length) runs.push([]);
          continue;
        }
        runs[runs.length - 1].push({ j, x: pointX(plot, j, n), y: y(top), base: stacked ? y(segs[i][j][0]) : zero });
      }
      for (const run of runs) {
        if (!run.length) continue;
        if (area) {
          const d = 'M' + run.map((p) => fx(p.x) + ',' + fx(p.y)).join(' L') +
            ' L' + run.slice().reverse().map((p) => fx(p.x) + ',' + fx(p.base)).join(' L') + ' Z';
          el(doc, 'path', { d, fill: colour, opacity: stacked ? 0.55 : 0.22 }, svg);
        }
        polyline(doc, svg, run.map((p) => [p.x, p.y]), colour, false);
      }
      for (const run of runs) {
        for (const p of run) {
          tip(doc, el(doc, 'circle', { cx: fx(p.x), cy: fx(p.y), r: 3.5, fill: colour }, svg), s.name + ', ' + data.labels[p.j] + ': ' + s.values[p.j]);
        }
      }
    });
  }

  function drawScatter(doc, svg, data, cfg, plot) {
    const axes = cfg.axes || {};
    const scale = scaleOf([].concat(...data.series.map((s) => s.values)), axes.y);
    const n = data.labels.length;
    const y = (v) => plot.y + plot.h - scale.pos(v) * plot.h;
    if (!data.x) {
      drawAxes(doc, svg, plot, scale, { axis: axes.y, labels: data.labels, bands: false });
      data.series.forEach((s, i) => {
        for (let j = 0; j < n; j++) {
          if (!isNum(s.values[j])) continue;
          const node = el(doc, 'circle', { cx: fx(pointX(plot, j, n)), cy: fx(y(s.values[j])), r: 5, fill: colourOf(i), opacity: 0.85 }, svg);
          tip(doc, node, s.name + ', ' + data.labels[j] + ': ' + s.values[j]);
        }
      });
      return;
    }
    drawAxes(doc, svg, plot, scale, { axis: axes.y });
    const own = data.series.filter((s) => Array.isArray(s.x));
    const across = own.length ? [].concat(...data.series.map((s) => (Array.isArray(s.x) ? s.x : data.x))) : data.x;
    const span = spanOf(across, axes.x);
    const ticks = span.ticks || quarterTicks(span);
    for (const t of ticks) {
      const text = data.xDates ? dateText(t, cfg.xFormat) : numberLabel(t, false);
      label(doc, svg, plot.x + span.pos(t) * plot.w, plot.y + plot.h + font * 1.41, text, { 'text-anchor': 'middle' });
    }
    data.series.forEach((s, i) => {
      const xs = Array.isArray(s.x) ? s.x : data.x;
      const colour = colourOf(i);
      const points = [];
      for (let j = 0; j < s.values.length; j++) {
        points.push(isNum(s.values[j]) && isNum(xs[j]) ? { j, x: plot.x + span.pos(xs[j]) * plot.w, y: y(s.values[j]) } : null);
      }
      if (cfg.lines === true) {
        let run = [];
        const flush = () => {
          if (run.length > 1) polyline(doc, svg, run.map((p) => [p.x, p.y]), colour, true);
          run = [];
        };
        for (const p of points) {
          if (p) run.push(p);
          else flush();
        }
        flush();
      }
      if (cfg.markers === false) return;
      for (const p of points) {
        if (!p) continue;
        const where = data.xDates ? dateText(xs[p.j], cfg.xFormat) : String(xs[p.j]);
        const node = el(doc, 'circle', { cx: fx(p.x), cy: fx(p.y), r: 5, fill: colour, opacity: 0.85 }, svg);
        tip(doc, node, s.name + ': ' + where + ', ' + s.values[p.j]);
      }
    });
  }

  function kindOf(s, type) {
    return COMBO_KINDS.includes(s.kind) ? s.kind : type;
  }

  function isCombo(data, type) {
    return COMBO_KINDS.includes(type) && data.series.some((s) => s.axis === 'secondary' || (s.kind !== undefined && s.kind !== type));
  }

  const shownName = (s) => s.name + (s.axis === 'secondary' ? ' (right axis)' : '');

  function drawCombo(doc, svg, data, cfg, plot) {
    const axes = cfg.axes || {};
    const type = cfg.type;
    const n = data.labels.length;
    const sides = [0, 1].map((side) => data.series.map((s, i) => ({ s, i })).filter(({ s }) => (s.axis === 'secondary') === (side === 1)));
    const stacked = cfg.stacked === 'stacked';
    const segsOf = (items) => stacks({ labels: data.labels, series: items.map(({ s }) => s) }, false, false);
    const scales = sides.map((items, side) => {
      const axis = side ? axes.y2 : axes.y;
      const values = [].concat(...items.map(({ s }) => s.values));
      const columns = items.filter(({ s }) => kindOf(s, type) === 'column');
      if (stacked && columns.length >= 2) {
        for (const seg of segsOf(columns)) for (const g of seg) if (g) values.push(g[1]);
      }
      return scaleOf(values, axis);
    });
    const allScatter = data.series.every((s) => kindOf(s, type) === 'scatter');
    const anyColumn = data.series.some((s) => kindOf(s, type) === 'column');
    let xAt;
    if (allScatter && data.x) {
      const across = [].concat(...data.series.map((s) => (Array.isArray(s.x) ? s.x : data.x)));
      const span = spanOf(across, axes.x);
      drawAxes(doc, svg, plot, scales[0], { axis: axes.y });
      xAt = (s, j) => {
        const xs = Array.isArray(s.x) ? s.x : data.x;
        return isNum(xs[j]) ? plot.x + span.pos(xs[j]) * plot.w : null;
      };
    } else {
      drawAxes(doc, svg, plot, scales[0], { axis: axes.y, labels: data.labels, bands: anyColumn });
      xAt = anyColumn ? (s, j) => plot.x + ((j + 0.5) * plot.w) / Math.max(1, n) : (s, j) => pointX(plot, j, n);
    }
    quarterTicks(scales[1]).forEach((v) => {
      label(doc, svg, plot.x + plot.w + 8, plot.y + plot.h - scales[1].pos(v) * plot.h + font * 0.35, numberLabel(v, false), { 'text-anchor': 'start' });
    });
    const yOf = (s, v) => {
      const scale = scales[s.axis === 'secondary' ? 1 : 0];
      return plot.y + plot.h - Math.max(0, Math.min(1, scale.pos(v))) * plot.h;
    };
    // Columns: one pile per side when stacked, else a slot per series.
    const columnItems = data.series.map((s, i) => ({ s, i })).filter(({ s }) => kindOf(s, type) === 'column');
    if (columnItems.length) {
      const band = plot.w / Math.max(1, n);
      const groups = stacked ? sides.map((items) => items.filter(({ s }) => kindOf(s, type) === 'column')).filter((g) => g.length) : columnItems.map((c) => [c]);
      const slot = (band * 0.7) / groups.length;
      const offset = (band - slot * groups.length) / 2;
      groups.forEach((group, g) => {
        const segs = segsOf(group);
        group.forEach(({ s, i }, k) => {
          for (let j = 0; j < n; j++) {
            if (!isNum(s.values[j]) || !segs[k][j]) continue;
            const [a, b] = segs[k][j];
            const y1 = yOf(s, a);
            const y2 = yOf(s, b);
            const attrs = { x: fx(plot.x + j * band + offset + g * slot), y: fx(Math.min(y1, y2)), width: fx(slot), height: fx(Math.abs(y2 - y1)), fill: colourOf(i), rx: 2 };
            tip(doc, el(doc, 'rect', attrs, svg), shownName(s) + ', ' + data.labels[j] + ': ' + s.values[j]);
          }
        });
      });
    }
    for (const kind of ['area', 'line', 'scatter']) {
      data.series.forEach((s, i) => {
        if (kindOf(s, type) !== kind) return;
        const colour = colourOf(i);
        const runs = [[]];
        for (let j = 0; j < s.values.length; j++) {
          const x = j < n || (allScatter && data.x) ? xAt(s, j) : null;
          if (!isNum(s.values[j]) || x === null) {
            if (runs[runs.length - 1].length) runs.push([]);
            continue;
          }
          runs[runs.length - 1].push({ j, x, y: yOf(s, s.values[j]) });
        }
        const scale = scales[s.axis === 'secondary' ? 1 : 0];
        const zero = plot.y + plot.h - scale.pos(Math.max(scale.bottom, Math.min(scale.top, 0))) * plot.h;
        for (const run of runs) {
          if (!run.length) continue;
          if (kind === 'area') {
            const d = 'M' + run.map((p) => fx(p.x) + ',' + fx(p.y)).join(' L') + ' L' + fx(run[run.length - 1].x) + ',' + fx(zero) + ' L' + fx(run[0].x) + ',' + fx(zero) + ' Z';
            el(doc, 'path', { d, fill: colour, opacity: 0.22 }, svg);
          }
          if (kind !== 'scatter') polyline(doc, svg, run.map((p) => [p.x, p.y]), colour, false);
        }
        for (const run of runs) {
          for (const p of run) {
            const attrs = kind === 'scatter' ? { cx: fx(p.x), cy: fx(p.y), r: 5, fill: colour, opacity: 0.85 } : { cx: fx(p.x), cy: fx(p.y), r: 3.5, fill: colour };
            tip(doc, el(doc, 'circle', attrs, svg), shownName(s) + ', ' + (data.labels[p.j] !== undefined ? data.labels[p.j] : '') + ': ' + s.values[p.j]);
          }
        }
      });
    }
  }

  function drawPie(doc, svg, data, cfg, area, donut) {
    const first = data.series[0];
    if (!first) return;
    const values = data.labels.map((_, j) => (isNum(first.values[j]) && first.values[j] > 0 ? first.values[j] : 0));
    const total = values.reduce((t, v) => t + v, 0);
    if (!(total > 0)) return;
    const cx = area.x + area.w / 2;
    const cy = area.y + area.h / 2;
    const r = Math.min(area.w, area.h) / 2;
    const hole = r * 0.58;
    let a = -Math.PI / 2;
    values.forEach((v, i) => {
      if (!(v > 0)) return;
      // A whole circle is drawn just short of closing, so its arc shows.
      const sweep = Math.min((v / total) * Math.PI * 2, Math.PI * 2 - 1e-4);
      const end = a + sweep;
      const large = sweep > Math.PI ? 1 : 0;
      const at = (rad, ang) => fx(cx + rad * Math.cos(ang)) + ',' + fx(cy + rad * Math.sin(ang));
      const d = donut
        ? 'M' + at(r, a) + ' A' + fx(r) + ',' + fx(r) + ' 0 ' + large + ' 1 ' + at(r, end) + ' L' + at(hole, end) +
          ' A' + fx(hole) + ',' + fx(hole) + ' 0 ' + large + ' 0 ' + at(hole, a) + ' Z'
        : 'M' + fx(cx) + ',' + fx(cy) + ' L' + at(r, a) + ' A' + fx(r) + ',' + fx(r) + ' 0 ' + large + ' 1 ' + at(r, end) + ' Z';
      tip(doc, el(doc, 'path', { d, fill: colourOf(i) }, svg), data.labels[i] + ': ' + first.values[i]);
      a = end;
    });
  }

  function legendOf(data, type) {
    if (type === 'pie' || type === 'donut') return data.labels.map((l, i) => ({ name: String(l), colour: colourOf(i) }));
    return data.series.map((s, i) => ({ name: shownName(s), colour: colourOf(i) }));
  }

  function drawLegend(doc, svg, items, where, box, width, drop) {
    const row = font * 1.5;
    const side = Math.round(font * 0.7);
    const item = (x, y, it) => {
      el(doc, 'rect', { x: fx(x), y: fx(y - side + 1), width: side, height: side, rx: 2, fill: it.colour }, svg);
      const t = el(doc, 'text', { x: fx(x + side + 6), y: fx(y), 'font-size': font, fill: theme.text }, svg);
      t.textContent = it.name;
    };
    if (where === 'right' || where === 'left') {
      const first = box.y + Math.max(0, (box.h - items.length * row) / 2) + font;
      const x = where === 'right' ? box.x + box.w + 12 : box.x - width;
      items.forEach((it, k) => item(x, first + k * row, it));
    } else {
      const y = where === 'top' ? box.y - font * 0.6 : box.y + box.h + font * 2.9 + drop;
      items.forEach((it, k) => item(box.x + k * width, y, it));
    }
  }

  function render(host, data, config) {
    const cfg = Object.assign({}, config || {});
    const given = cfg.theme && typeof cfg.theme === 'object' ? cfg.theme : {};
    theme = Object.assign({}, DECK_THEME, given);
    theme.series = Array.isArray(given.series) && given.series.length ? given.series.slice() : DECK_THEME.series;
    font = isNum(cfg.fontSize) && cfg.fontSize > 0 ? cfg.fontSize : 17;
    tooltips = cfg.tooltips === true;
    const type = TYPES.includes(cfg.type) ? cfg.type : 'bar';
    cfg.type = type;
    const plotData = {
      labels: Array.isArray(data && data.labels) ? data.labels : [],
      series: Array.isArray(data && data.series) ? data.series.map((s) => Object.assign({}, s, { values: Array.isArray(s.values) ? s.values : [] })) : [],
      x: data && Array.isArray(data.x) ? data.x : undefined,
      xDates: !!(data && data.xDates),
    };
    const doc = host.ownerDocument;
    const s = font / 17;
    const big = Math.round((font * 26) / 17);
    const w = cfg.width || host.clientWidth || 640;
    const h = cfg.height || host.clientHeight || 360;
    const axes = cfg.axes || {};
    const xTitle = titleOf(axes.x);
    const yTitle = titleOf(axes.y);
    const y2Title = titleOf(axes.y2);
    const title = cfg.title !== undefined && cfg.title !== null ? String(cfg.title).trim() : '';
    const round = type === 'pie' || type === 'donut';
    const combo = isCombo(plotData, type);
    const secondary = combo && plotData.series.some((x) => x.axis === 'secondary');

    while (host.firstChild) host.removeChild(host.firstChild);
    const svg = el(doc, 'svg', { viewBox: '0 0 ' + w + ' ' + h, width: '100%', height: '100%', preserveAspectRatio: 'xMidYMid meet', 'font-family': 'inherit' });
    if (cfg.label !== undefined && cfg.label !== null && String(cfg.label) !== '') {
      svg.setAttribute('role', 'img');
      el(doc, 'title', {}, svg).textContent = String(cfg.label);
    }

    let left = 64 * s + (yTitle ? font * 1.4 : 0);
    let right = 16 * s + (secondary ? 52 * s + (y2Title ? font * 1.4 : 0) : 0);
    let top = title ? big + 28 * s : 14 * s;
    let bottom = 38 * s + (xTitle ? font * 1.4 : 0);
    if (title) label(doc, svg, w / 2, big + 6 * s, title, { 'font-size': big, 'font-weight': 600, fill: theme.text, 'text-anchor': 'middle' });
    if (type === 'bar' && !combo) {
      const widest = Math.max(0, ...plotData.labels.map((l) => String(l).length)) * font * 0.55;
      left = Math.max(left, Math.min(w * 0.4, widest + 16 * s) + (yTitle ? font * 1.4 : 0));
    }
    const where = cfg.legend;
    const items = legendOf(plotData, type);
    const withLegend = typeof where === 'string' && where !== 'none' && (plotData.series.length >= 2 || round);
    const legendWidth = Math.max(1, ...items.map((it) => it.name.length)) * font * 0.6 + font * 1.6;
    const row = font * 1.5;
    if (withLegend) {
      if (where === 'right') right += legendWidth + 12;
      else if (where === 'left') left += legendWidth;
      else if (where === 'top') top += row;
      else bottom += row;
    }
    const drop = xTitle && !round ? font * 1.4 : 0;
    const plot = { x: left, y: top, w: Math.max(1, w - left - right), h: Math.max(1, h - top - bottom) };

    if (round) {
      const legendLeft = withLegend && where === 'left';
      const legendSide = withLegend && (where === 'left' || where === 'right');
      const area = {
        x: 12 + (legendLeft ? legendWidth : 0),
        y: top,
        w: Math.max(1, w - 24 - (legendSide ? legendWidth + 12 : 0)),
        h: Math.max(1, h - top - 12 - (withLegend && !legendSide && where !== 'top' ? row : 0)),
      };
      drawPie(doc, svg, plotData, cfg, area, type === 'donut');
      if (withLegend) drawLegend(doc, svg, items, where, area, legendWidth, 0);
    } else {
      if (combo) drawCombo(doc, svg, plotData, cfg, plot);
      else if (type === 'column' || type === 'bar') drawBars(doc, svg, plotData, cfg, plot, type === 'bar');
      else if (type === 'line' || type === 'area') drawLine(doc, svg, plotData, cfg, plot, type === 'area');
      else drawScatter(doc, svg, plotData, cfg, plot);
      const middle = plot.y + plot.h / 2;
      if (xTitle) label(doc, svg, plot.x + plot.w / 2, plot.y + plot.h + font * 2.9, xTitle, { fill: theme.text, 'text-anchor': 'middle' });
      if (yTitle) label(doc, svg, font, middle, yTitle, { fill: theme.text, 'text-anchor': 'middle', transform: 'rotate(-90 ' + fx(font) + ' ' + fx(middle) + ')' });
      if (secondary && y2Title) {
        const x = plot.x + plot.w + 52 * s + font * 0.7;
        label(doc, svg, x, middle, y2Title, { fill: theme.text, 'text-anchor': 'middle', transform: 'rotate(90 ' + fx(x) + ' ' + fx(middle) + ')' });
      }
      if (withLegend) {
        const box = secondary ? { x: plot.x, y: plot.y, w: plot.w + 52 * s + (y2Title ? font * 1.4 : 0), h: plot.h } : plot;
        drawLegend(doc, svg, items, where, box, legendWidth, drop);
      }
    }

    host.appendChild(svg);
    host.__odChartSeries = plotData.series.map((x) => {
      const out = { name: x.name, labels: plotData.labels.slice(), values: x.values.slice() };
      if (type === 'scatter' && plotData.x) {
        out.x = (Array.isArray(x.x) ? x.x : plotData.x).slice();
        if (plotData.xDates) out.xDates = true;
      }
      return out;
    });
  }

  const Charts = Object.freeze({ parseCsv, toCsv, toRecords, toNumber, buildSeries, render, TYPES, DECK_THEME });
  if (typeof module === 'object' && module.exports) module.exports = Charts;
  else root.Charts = Charts;
})(typeof window !== 'undefined' ? window : globalThis);
