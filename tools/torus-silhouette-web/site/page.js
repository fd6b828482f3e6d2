// The page: the window's fields and buttons, the scallop and the curve, each answered by the
// WebAssembly module (torus-silhouette.js); nothing is computed here but the drawings' scales.
'use strict';

const SEPARATOR = '\x1f';  // between the arguments of a command line handed to the module

// The decimal separator of the browser's language, as the window takes the system's.
function localeSeparator() {
  const part = new Intl.NumberFormat(navigator.language)
    .formatToParts(1.5).find((p) => p.type === 'decimal');
  return part ? part.value : '.';
}

const page = {
  separator: new URLSearchParams(location.search).get('separator') || localeSeparator(),
  module: null,
  busy: false,
};
window.torusPage = page;

// Texts to and from the module. The runtime's own conversions (ccall's) cost more than most
// commands do: a TextDecoder for every answer, a fresh stack copy of every argument. Here the
// arguments go, NUL-terminated, into one buffer kept between calls, ASCII byte by byte and
// anything else through a TextEncoder, and the answer comes back through one TextDecoder (a
// press's, most often, byte by byte: readSteps).
const encoder = new TextEncoder();
const decoder = new TextDecoder();
const texts = { pointer: 0, size: 0, lengthAt: 0 };

// The buffer, at least `need` bytes long.
function buffer(need) {
  if (need > texts.size) {
    if (texts.pointer) page.module._free(texts.pointer);
    texts.size = Math.max(need, 2 * texts.size, 1024);
    texts.pointer = page.module._malloc(texts.size);
  }
  return texts.pointer;
}

// `text` at `at` in the heap (inside the buffer), its U+001B and U+001F escaped by a U+001B
// where `escape` says so; where it ends.
function writeText(heap, at, text, escape) {
  const from = at;
  for (let i = 0; i < text.length; ++i) {
    const code = text.charCodeAt(i);
    if (code >= 0x80 || code === 0) {
      // Anything but ASCII through the encoder, from the text's start.
      const whole = escape ? escapeText(text) : text;
      return from + encoder.encodeInto(whole, heap.subarray(from, texts.pointer + texts.size)).written;
    }
    if (escape && (code === 0x1b || code === 0x1f)) heap[at++] = 0x1b;
    heap[at++] = code;
  }
  return at;
}

function writeTexts(args) {
  let need = 0;
  for (const text of args) need += 3 * text.length + 1;
  const start = buffer(need);
  const heap = page.module.HEAPU8;
  const pointers = [];
  let at = start;
  for (const text of args) {
    pointers.push(at);
    at = writeText(heap, at, text, false);
    heap[at++] = 0;
  }
  return pointers;
}

// The answer at `pointer`, of the length the module leaves where ts_answer_length_at says.
function readText(pointer) {
  const length = page.module.HEAPU32[texts.lengthAt >> 2];
  return decoder.decode(page.module.HEAPU8.subarray(pointer, pointer + length));
}

// A call of the module's entry point NAME with texts: its answer, and that answer's JSON read.
const callText = (name, ...args) => readText(page.module[`_${name}`](...writeTexts(args)));
const call = (name, ...args) => JSON.parse(callText(name, ...args));
page.call = call;

// A press's steps as the module writes them (page_fields.h), kind and text by turns: each kind
// ("s", "m", "f" or "e") followed, for "s", by its field's index in page.inputs, then its text.
// An answer of fields set to short texts in ASCII, the common one, is read byte by byte from the
// module's memory, which costs the page a fraction of decoding and splitting it; any other (with
// a message, text beyond ASCII, an escape) is decoded and split.
const LETTER_A = 0x41;

function readSteps(pointer) {
  const heap = page.module.HEAPU8;
  const steps = [];
  if (heap[pointer] === 0) return steps;
  let from = pointer;
  let text = '';
  let isKind = true;
  for (let i = pointer; text.length < 32; ++i) {
    const code = heap[i];
    if (code === 0x1f || code === 0) {
      if (isKind) {
        if (heap[from] !== 0x73) break;
        steps.push('s', heap[from + 1] - LETTER_A);
      } else {
        steps.push(text);
        text = '';
      }
      if (code === 0) return steps;
      isKind = !isKind;
      from = i + 1;
    } else if (code >= 0x80 || code === 0x1b) {
      break;
    } else if (!isKind) {
      text += String.fromCharCode(code);
    }
  }
  return splitSteps(readText(pointer));
}

// The steps of an answer as text: its tokens split at the separators, a separator inside a text
// (escaped) kept in it.
function splitSteps(answer) {
  let tokens;
  if (answer.indexOf('\x1b') < 0) {
    tokens = answer.split('\x1f');
  } else {
    tokens = [''];
    for (let i = 0; i < answer.length; ++i) {
      const c = answer[i];
      if (c === '\x1b') {
        tokens[tokens.length - 1] += answer[++i];
      } else if (c === '\x1f') {
        tokens.push('');
      } else {
        tokens[tokens.length - 1] += c;
      }
    }
  }
  const steps = [];
  for (let i = 0; i + 1 < tokens.length; i += 2) {
    steps.push(tokens[i][0]);
    if (tokens[i][0] === 's') steps.push(tokens[i].charCodeAt(1) - LETTER_A);
    steps.push(tokens[i + 1]);
  }
  return steps;
}

// --- The window -----------------------------------------------------------------------------

const dialog = document.getElementById('message');

// One modal box; resolves once the user has closed it.
function showBox(text, failure) {
  return new Promise((resolve) => {
    document.getElementById('message-text').textContent = text;
    dialog.classList.toggle('failure', failure);
    dialog.addEventListener('close', () => resolve(), { once: true });
    dialog.showModal();
    document.getElementById('message-ok').focus();
  });
}

// A field's text as a press hands it over: its own separators escaped by U+001B.
const escapeText = (text) => (text.indexOf('\x1b') < 0 && text.indexOf('\x1f') < 0 ? text
  : text.replace(/[\x1b\x1f]/g, '\x1b$&'));

// The command of a press: the fields' texts as typed go to the module, joined by U+001F and
// written straight into its memory, and it runs the command and hands back its steps.
const values = [];
page.run = (button) => {
  // Room for every text escaped and encoded at worst: six bytes a character.
  let need = 3 * button.length + 1;
  for (let i = 0; i < page.inputs.length; ++i) {
    values[i] = page.inputs[i].value;
    need += 6 * values[i].length + 1;
  }
  const start = buffer(need);
  const heap = page.module.HEAPU8;
  let at = writeText(heap, start, button, false);
  heap[at++] = 0;
  const fields = at;
  for (let i = 0; i < page.inputs.length; ++i) {
    if (i > 0) heap[at++] = 0x1f;
    at = writeText(heap, at, values[i], true);
  }
  heap[at] = 0;
  const steps = readSteps(page.module._ts_press(start, fields));
  if (steps[0] === 'e') throw new Error(steps[1]);
  return steps;
};

// A press: the command's steps in its order, waiting at each message until it is closed, as the
// window's command waits at its boxes.
async function press(button) {
  if (page.busy) return;
  page.busy = true;
  document.body.dataset.busy = 'true';
  try {
    const steps = page.run(button);
    for (let i = 0; i < steps.length;) {
      if (steps[i] === 's') {
        const input = page.inputs[steps[i + 1]];
        input.value = steps[i + 2];
        input.setSelectionRange(0, 0);
        i += 3;
      } else {
        await showBox(steps[i + 1], steps[i] === 'f');
        i += 2;
      }
    }
  } finally {
    page.busy = false;
    delete document.body.dataset.busy;
  }
}

function startWindow() {
  const texts = call('ts_start', page.separator);
  // The inputs in the module's order of the fields.
  page.inputs = Object.keys(texts).map((name) => document.getElementById(name));
  for (const input of page.inputs) input.value = texts[input.id];
  for (const button of document.querySelectorAll('#Form1 button[data-button]')) {
    button.addEventListener('click', () => press(button.dataset.button));
  }
  document.getElementById('Command1').focus();
}

// --- Drawing helpers --------------------------------------------------------------------------

const SVG_NS = 'http://www.w3.org/2000/svg';

function svgElement(name, attributes, text) {
  const e = document.createElementNS(SVG_NS, name);
  for (const [k, v] of Object.entries(attributes)) e.setAttribute(k, v);
  if (text !== undefined) e.textContent = text;
  return e;
}

// A framed view of a plane: to scale, or stretched to fill its area.
class View {
  constructor(svg, area, box, toScale, padX = 0.06, padY = 0.08) {
    const px = (box.x1 - box.x0) * padX + 1e-9;
    const py = (box.y1 - box.y0) * padY + 1e-9;
    this.svg = svg;
    this.area = area;
    this.box = { x0: box.x0 - px, x1: box.x1 + px, y0: box.y0 - py, y1: box.y1 + py };
    this.sx = area.w / (this.box.x1 - this.box.x0);
    this.sy = area.h / (this.box.y1 - this.box.y0);
    if (toScale) {
      const s = Math.min(this.sx, this.sy);
      const cx = (this.box.x0 + this.box.x1) / 2;
      const cy = (this.box.y0 + this.box.y1) / 2;
      this.box = { x0: cx - area.w / s / 2, x1: cx + area.w / s / 2,
                   y0: cy - area.h / s / 2, y1: cy + area.h / s / 2 };
      this.sx = this.sy = s;
    }
    this.clip = `clip${Math.random().toString(36).slice(2)}`;
    const clipPath = svgElement('clipPath', { id: this.clip });
    clipPath.append(svgElement('rect', { x: area.x, y: area.y, width: area.w, height: area.h }));
    svg.append(clipPath);
  }

  map([x, y]) {
    return [this.area.x + (x - this.box.x0) * this.sx,
            this.area.y + this.area.h - (y - this.box.y0) * this.sy];
  }

  line(points, colour, width, dash) {
    if (points.length === 0) return;
    const d = points.map((p, i) => {
      const [x, y] = this.map(p);
      return `${i === 0 ? 'M' : 'L'}${x.toFixed(2)},${y.toFixed(2)}`;
    }).join('');
    const attributes = { d, fill: 'none', stroke: colour, 'stroke-width': width,
                         'clip-path': `url(#${this.clip})` };
    if (dash) attributes['stroke-dasharray'] = dash;
    this.svg.append(svgElement('path', attributes));
  }

  dot(p, colour, r = 4) {
    const [x, y] = this.map(p);
    this.svg.append(svgElement('circle', { cx: x, cy: y, r, fill: colour }));
  }

  label(p, text, dx, dy) {
    const [x, y] = this.map(p);
    this.svg.append(svgElement('text', { x: x + dx, y: y + dy, 'font-size': 14 }, text));
  }

  frame(title) {
    const a = this.area;
    this.svg.append(svgElement('rect', { x: a.x, y: a.y, width: a.w, height: a.h,
                                         fill: 'none', stroke: 'rgb(120,120,120)' }));
    this.svg.append(svgElement('text', { x: a.x + a.w / 2, y: a.y - 8, 'text-anchor': 'middle',
                                         'font-size': 15 }, title));
  }
}

function boxOf(points) {
  const box = { x0: Infinity, x1: -Infinity, y0: Infinity, y1: -Infinity };
  for (const [x, y] of points) {
    box.x0 = Math.min(box.x0, x); box.x1 = Math.max(box.x1, x);
    box.y0 = Math.min(box.y0, y); box.y1 = Math.max(box.y1, y);
  }
  return box;
}

function showError(id, text) {
  const p = document.getElementById(id);
  p.hidden = !text;
  p.textContent = text || '';
}

// A command line from the page's fields: [option, value, ...] for the fields not left empty.
function commandLine(pairs) {
  const args = [];
  for (const [option, value] of pairs) {
    if (value.trim() !== '') args.push(option, value.trim());
  }
  return args.join(SEPARATOR);
}

function cutterOptions(prefix) {
  const byDiameter = document.getElementById(`${prefix}-cutter`).value === 'diameter';
  return [[byDiameter ? '--diameter' : '--major-radius',
           document.getElementById(`${prefix}-size`).value],
          [byDiameter ? '--corner-radius' : '--minor-radius',
           document.getElementById(`${prefix}-r`).value]];
}

function relabelCutter(prefix) {
  const byDiameter = document.getElementById(`${prefix}-cutter`).value === 'diameter';
  document.getElementById(`${prefix}-size-label`).textContent =
    byDiameter ? 'Diamètre D (mm)' : 'Grand rayon R (mm)';
  document.querySelector(`label[for="${prefix}-r"]`).textContent =
    byDiameter ? 'Rayon de coin r (mm)' : 'Petit rayon r (mm)';
}

// --- Scallop and stepover ---------------------------------------------------------------------

function scallopArguments() {
  const given = document.getElementById('scallop-given').value;
  return commandLine([
    ...cutterOptions('scallop'),
    ['--lead', document.getElementById('scallop-lead').value],
    ['--tilt', document.getElementById('scallop-tilt').value],
    ['--surface-radius', document.getElementById('scallop-surface').value],
    ['--pattern', document.getElementById('scallop-pattern').value],
    [given === 'height' ? '--height' : '--stepover',
     document.getElementById('scallop-value').value],
  ]);
}

const FIGURE_NAMES = {
  stepover: 'Pas (mm)',
  scallop_height: 'Hauteur de crête (mm)',
  cusp: 'Crête : en travers, en hauteur (mm)',
  pattern: 'Parcours',
  surface_radius: 'Rayon de la surface (mm)',
};

function drawSheet(sheet) {
  const svg = document.getElementById('scallop-sheet');
  svg.replaceChildren();
  svg.append(svgElement('rect', { width: 1000, height: 460, fill: 'white' }));
  const [secondContact, cusp, foot] = sheet.marks;
  const all = boxOf([...sheet.first, ...sheet.second, ...sheet.third, ...sheet.surface, [0, 0]]
    .filter(([, up]) => up <= boxOf(sheet.first).y0 + 2.5 * (boxOf(sheet.first).x1
      - boxOf(sheet.first).x0)));
  const view = new View(svg, { x: 20, y: 40, w: 600, h: 400 }, all, true);
  view.frame('Les passes vues le long de l’avance, à l’échelle (mm)');
  view.line(sheet.surface, 'rgb(90,90,90)', 2, '8 4');
  view.line(sheet.first, 'rgb(0,90,200)', 2);
  view.line(sheet.second, 'rgb(230,110,0)', 2);
  view.line(sheet.third, 'rgb(90,150,230)', 2);
  view.dot([0, 0], 'rgb(0,90,200)');
  view.dot(secondContact, 'rgb(230,110,0)');
  view.dot(cusp, 'rgb(200,0,0)');
  view.label(cusp, 'crête', 6, -8);

  const size = boxOf(sheet.first).x1 - boxOf(sheet.first).x0;
  const h = Math.max(Math.hypot(cusp[0] - foot[0], cusp[1] - foot[1]), 1e-6 * size);
  const half = Math.max(3 * h, 0.025 * size);
  const near = boxOf([[cusp[0] - half, cusp[1] - 1.15 * h], [cusp[0] + half, cusp[1] + 0.7 * h]]);
  const detail = new View(svg, { x: 660, y: 40, w: 320, h: 400 }, near, false);
  detail.frame('La crête, hauteur étirée');
  detail.line(sheet.surface, 'rgb(90,90,90)', 2, '8 4');
  detail.line(sheet.first, 'rgb(0,90,200)', 2);
  detail.line(sheet.second, 'rgb(230,110,0)', 2);
  detail.line(sheet.third, 'rgb(90,150,230)', 2);
  detail.line([foot, cusp], 'rgb(200,0,0)', 1.2);
  detail.dot(cusp, 'rgb(200,0,0)');
}

// The scallop's answer for a command line: {json}, {gouge} or {error}, the text as the module
// wrote it.
const SCALLOP_KINDS = { j: 'json', g: 'gouge', e: 'error' };
page.scallop = (args) => {
  const text = callText('ts_scallop', args);
  return { [SCALLOP_KINDS[text[0]]]: text.slice(1) };
};

function answerScallop() {
  const answer = page.scallop(scallopArguments());
  const figures = document.getElementById('scallop-figures');
  const json = document.getElementById('scallop-json');
  showError('scallop-error', answer.error || answer.gouge);
  if (!answer.json) {
    figures.replaceChildren();
    json.textContent = '';
    document.getElementById('scallop-sheet').replaceChildren();
    return;
  }
  json.textContent = answer.json;
  // The figures as the JSON writes them, digit for digit.
  const parsed = JSON.parse(answer.json);
  const raw = {};
  for (const key of Object.keys(parsed)) {
    const m = answer.json.match(new RegExp(`"${key}":(\\{[^}]*\\}|"[^"]*"|[^,}]*)`));
    raw[key] = m ? m[1] : '';
  }
  raw.cusp = `${answer.json.match(/"across":([^,}]*)/)[1]}, ${answer.json.match(/"up":([^,}]*)/)[1]}`;
  raw.pattern = parsed.pattern;
  raw.surface_radius = parsed.surface_radius === null ? 'plane' : raw.surface_radius;
  figures.replaceChildren();
  for (const key of Object.keys(FIGURE_NAMES)) {
    figures.append(Object.assign(document.createElement('dt'), { textContent: FIGURE_NAMES[key] }));
    const dd = Object.assign(document.createElement('dd'), { textContent: raw[key] });
    dd.dataset.key = key;
    figures.append(dd);
  }
  drawSheet(call('ts_scallop_sheet'));
}

// --- The silhouette curve ---------------------------------------------------------------------

function curveArguments() {
  return commandLine([
    ...cutterOptions('curve'),
    ['--vector', document.getElementById('curve-vector').value],
    ['--from', document.getElementById('curve-from').value],
    ['--to', document.getElementById('curve-to').value],
    ['--step', document.getElementById('curve-step').value],
  ]);
}

function unit([x, y, z]) {
  const n = Math.hypot(x, y, z);
  return [x / n, y / n, z / n];
}
const dot3 = (a, b) => a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
const cross = (a, b) => [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                         a[0] * b[1] - a[1] * b[0]];

// As the curve command's plot: the contour seen along V (green the window's point, orange its
// opposite) and the height against the angle.
function drawCurve(csv, vector) {
  const svg = document.getElementById('curve-plot');
  svg.replaceChildren();
  svg.append(svgElement('rect', { width: 1100, height: 520, fill: 'white' }));
  const rows = csv.trim().split('\n').slice(1).map((line) => line.split(','));
  const v = unit(vector);
  const u = Math.abs(v[2]) > 0.999 ? [1, 0, 0] : unit(cross([0, 0, 1], v));
  const w = cross(v, u);
  const shown = [], opposite = [], height = [];
  for (const r of rows) {
    const p = [+r[1], +r[2], +r[3]], q = [+r[4], +r[5], +r[6]];
    shown.push([dot3(u, p), dot3(w, p)]);
    opposite.push([dot3(u, q), dot3(w, q)]);
    if (r[7] !== '') height.push([+r[0], +r[7]]);
  }
  if (shown.length > 0) {
    const contour = new View(svg, { x: 60, y: 40, w: 460, h: 420 },
                             boxOf([...shown, ...opposite]), true);
    contour.frame('La silhouette vue le long de V (u, w en mm)');
    contour.line(opposite, 'rgb(220,90,0)', 1.6);
    contour.line(shown, 'rgb(0,150,0)', 1.6);
  }
  if (height.length > 0) {
    const profile = new View(svg, { x: 610, y: 40, w: 460, h: 420 }, boxOf(height), false);
    profile.frame('Hauteur de la silhouette (θ en °, h en mm)');
    profile.line(height, 'rgb(0,70,200)', 1.6);
  }
  svg.append(svgElement('text', { x: 550, y: 500, 'text-anchor': 'middle', 'font-size': 14 },
                        'vert : C − r·n/|n| (le point de la fenêtre), orange : C + r·n/|n|'));
}

let curveUrl = null;

function answerCurve() {
  const answer = call('ts_curve', curveArguments());
  const link = document.getElementById('curve-download');
  showError('curve-error', answer.error);
  document.getElementById('curve-notes').textContent = (answer.notes || []).join('\n');
  if (curveUrl) URL.revokeObjectURL(curveUrl);
  curveUrl = null;
  if (answer.error) {
    link.removeAttribute('href');
    document.getElementById('curve-plot').replaceChildren();
    return;
  }
  page.curveCsv = answer.csv;
  curveUrl = URL.createObjectURL(new Blob([answer.csv], { type: 'text/csv' }));
  link.href = curveUrl;
  drawCurve(answer.csv, document.getElementById('curve-vector').value.split(',').map(Number));
}

// --- Panels -----------------------------------------------------------------------------------

function showPanel() {
  const name = (location.hash || '#window').slice(1);
  const known = ['window', 'scallop', 'curve'].includes(name) ? name : 'window';
  for (const panel of document.querySelectorAll('.panel')) panel.hidden = panel.id !== known;
  for (const a of document.querySelectorAll('nav a')) {
    if (a.dataset.panel === known) a.setAttribute('aria-current', 'page');
    else a.removeAttribute('aria-current');
  }
}

page.ready = TorusSilhouette().then((module) => {
  page.module = module;
  texts.lengthAt = module._ts_answer_length_at();
  startWindow();
  for (const prefix of ['scallop', 'curve']) {
    const form = document.getElementById(`${prefix}-form`);
    const answer = prefix === 'scallop' ? answerScallop : answerCurve;
    form.addEventListener('input', answer);
    form.addEventListener('submit', (e) => e.preventDefault());
    document.getElementById(`${prefix}-cutter`).addEventListener('change', () => {
      relabelCutter(prefix);
      answer();
    });
    relabelCutter(prefix);
    answer();
  }
  document.getElementById('scallop-given').addEventListener('change', () => {
    document.getElementById('scallop-value-label').textContent =
      document.getElementById('scallop-given').value === 'height'
        ? 'Hauteur de crête (mm)' : 'Pas (mm)';
  });
  window.addEventListener('hashchange', showPanel);
  showPanel();
  document.body.dataset.ready = 'true';
});

if ('serviceWorker' in navigator && location.protocol !== 'file:') {
  navigator.serviceWorker.register('service-worker.js').catch(() => {});
}
