// The partial sums a series program wrote (its --sums file), drawn as SVG
// against the pass number on a logarithmic axis, beside the limit they are
// compared with and the pass from which the sum no longer changed.
const ns = 'http://www.w3.org/2000/svg';
const width = 640, height = 300, left = 58, right = 70, top = 14, bottom = 40;
const gamma = 0.5772156649015329;

// What each program's sums are drawn as: pisum's result is four times its sum.
const programs = {
  pisum: { factor: 4, what: '4 × the sum', limit: () => Math.PI, label: 'π', name: 'π = 3.14159265' },
  harmsum: { factor: 1, what: 'the sum', limit: (n) => Math.log(n) + gamma, label: 'ln n + γ', name: 'ln n + γ' },
};

function element(name, attributes, text) {
  const e = document.createElementNS(ns, name);
  for (const [key, value] of Object.entries(attributes)) e.setAttribute(key, value);
  if (text !== undefined) e.textContent = text;
  return e;
}

// Round steps for the value axis: 1, 2 or 5 times a power of ten.
function step(range) {
  const power = 10 ** Math.floor(Math.log10(range / 4));
  return [1, 2, 5, 10].map((m) => m * power).find((s) => range / s <= 6);
}

// A float's shortest digits, as the program writes them.
function digits(v) {
  for (let p = 1; ; p++) if (Math.fround(Number(v.toPrecision(p))) === v) return String(Number(v.toPrecision(p)));
}

const superscripts = '⁰¹²³⁴⁵⁶⁷⁸⁹';
const decade = (k) => (k < 4 ? String(10 ** k) : `10${[...String(k)].map((d) => superscripts[d]).join('')}`);

// Draws `text` (the file's tab-separated rows) of `program` into `figure`;
// hides it when there is nothing to draw.
export function showPlot(figure, program, text) {
  const series = programs[program];
  const rows = text ? text.trim().split('\n').slice(1).map((line) => line.split('\t').map(Number)) : [];
  figure.replaceChildren();
  figure.style.maxWidth = `${width}px`;
  figure.hidden = !series || rows.length === 0;
  if (figure.hidden) return;

  // Each sum read back as the float it was (which four times is too).
  const points = rows.map(([n, sum]) => [n, Math.fround(sum) * series.factor]);
  const [lastPass, final] = points[points.length - 1];
  const stop = points.find(([, value]) => value === final)[0];
  const most = Math.max(10, lastPass);
  const limits = [[1, series.limit(1)], [most, series.limit(most)]];
  const values = [...points, ...limits].map(([, value]) => value);
  const spacing = step(Math.max(...values) - Math.min(...values) || 1);
  const low = Math.floor(Math.min(...values) / spacing) * spacing;
  const high = Math.ceil(Math.max(...values) / spacing) * spacing;
  const x = (n) => (left + (width - left - right) * Math.log10(n) / Math.log10(most)).toFixed(1);
  const y = (v) => (top + (height - top - bottom) * (high - v) / (high - low)).toFixed(1);

  const title = `${program}: ${series.what} after each pass, against ${series.label}`;
  const description = `${series.what[0].toUpperCase()}${series.what.slice(1)} after pass 1 is ` +
    `${digits(points[0][1])}; after the last, pass ${lastPass}, it is ${digits(final)}, against ${series.name}. ` +
    `It stops changing at pass ${stop}. ${points.length} points; the pass number on a logarithmic axis.`;
  const svg = element('svg', {
    viewBox: `0 0 ${width} ${height}`, width, role: 'img', 'aria-labelledby': 'plot-title',
    'aria-describedby': 'plot-description', style: 'max-width: 100%; height: auto; background: #fff',
    'font-family': 'sans-serif', 'font-size': 12,
  });
  svg.append(element('title', { id: 'plot-title' }, title), element('desc', { id: 'plot-description' }, description));

  const axes = element('g', { stroke: '#ccc' });
  const labels = element('g', { fill: '#333' });
  for (let k = 0; 10 ** k <= most; k++) {
    axes.append(element('line', { x1: x(10 ** k), x2: x(10 ** k), y1: top, y2: height - bottom }));
    labels.append(element('text', { x: x(10 ** k), y: height - bottom + 16, 'text-anchor': 'middle' }, decade(k)));
  }
  for (let v = low; v <= high + spacing / 2; v += spacing) {
    axes.append(element('line', { x1: left, x2: width - right, y1: y(v), y2: y(v) }));
    labels.append(element('text', { x: left - 6, y: y(v), 'text-anchor': 'end', 'dominant-baseline': 'middle' },
      String(Number(v.toFixed(6)))));
  }
  labels.append(element('text', { x: (left + width - right) / 2, y: height - 6, 'text-anchor': 'middle' }, 'pass'));
  svg.append(axes, labels);

  const [[n1, v1], [n2, v2]] = limits;
  svg.append(
    element('line', { class: 'limit', x1: x(n1), y1: y(v1), x2: x(n2), y2: y(v2), stroke: '#c03030',
      'stroke-dasharray': '6 4', 'stroke-width': 1.5 }),
    element('text', { x: Number(x(n2)) + 6, y: y(v2), fill: '#c03030', 'dominant-baseline': 'middle' }, series.label),
    element('line', { class: 'stop', x1: x(stop), x2: x(stop), y1: top, y2: height - bottom, stroke: '#555',
      'stroke-dasharray': '2 3' }),
    element('text', { x: Number(x(stop)) + (stop > 3 ? -4 : 4), y: top + 10, 'text-anchor': stop > 3 ? 'end' : 'start',
      fill: '#333' }, `stops at pass ${stop}`),
    element('polyline', { class: 'sums', fill: 'none', stroke: '#1f5fbf', 'stroke-width': 1.5,
      points: points.map(([n, v]) => `${x(n)},${y(v)}`).join(' ') }),
  );

  const caption = document.createElement('figcaption');
  const link = Object.assign(document.createElement('a'), {
    href: `data:text/tab-separated-values;charset=utf-8,${encodeURIComponent(text)}`,
    download: `${program}-sums.tsv`,
    textContent: 'the points as tab-separated text',
  });
  caption.append(`${description} Download `, link, ` (what ${program} --sums=FILE writes).`);
  figure.append(svg, caption);
}
