// The live desktop page: draws the host's pictures of the placed widgets with their accessibility elements
// over them, sends clicks to the host to hit-test, and redraws when the host's event stream says something
// changed. Every text comes from the host and is set as text, never as markup.
'use strict';

// The access token comes in the address the host printed (?token=…); it is kept in this tab's session
// storage, which only this origin reads, and taken out of the address bar. It travels in a header, or in
// the query of the pictures and the event stream, which cannot send one; never in a cookie, which the
// browser would send to every other port of this address too.
const token = (() => {
  const given = new URLSearchParams(window.location.search).get('token');
  if (given) {
    sessionStorage.setItem('token', given);
    history.replaceState(null, '', '/');
  }
  return sessionStorage.getItem('token') || '';
})();

function withToken(path) {
  return `${path}${path.includes('?') ? '&' : '?'}${new URLSearchParams({ token })}`;
}

const darkScheme = window.matchMedia('(prefers-color-scheme: dark)');
const view = {
  scheme: darkScheme.matches ? 'dark' : 'light',
  mode: 'full-color',
};

function scale() {
  return Math.min(4, Math.max(1, window.devicePixelRatio || 1));
}

function lookQuery() {
  return new URLSearchParams({ scheme: view.scheme, mode: view.mode, scale: String(scale()) }).toString();
}

function setStatus(text) {
  document.getElementById('status').textContent = text;
}

async function post(path, body) {
  const response = await fetch(path, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Access-Token': token },
    body: JSON.stringify(body),
  });
  if (!response.ok) throw new Error((await response.text()).trim() || response.statusText);
  return response.json();
}

// One element of a widget's accessibility tree, placed over the part of the picture it stands for.
function makeElement(element) {
  let node;
  if (element.role === 'button') {
    node = document.createElement('button');
    node.type = 'button';
    node.setAttribute('aria-label', element.label);
  } else if (element.role === 'link') {
    node = document.createElement('a');
    node.setAttribute('role', 'link');
    node.tabIndex = 0;
    node.setAttribute('aria-label', element.label);
  } else if (element.role === 'image') {
    node = document.createElement('span');
    node.setAttribute('role', 'img');
    node.setAttribute('aria-label', element.label);
  } else {
    node = document.createElement('span');
    if (element.role === 'header') {
      node.setAttribute('role', 'heading');
      node.setAttribute('aria-level', '3');
    }
    node.textContent = element.label;
  }
  node.className = 'element';
  const [x, y, width, height] = element.frame;
  Object.assign(node.style, { left: `${x}px`, top: `${y}px`, width: `${width}px`, height: `${height}px` });
  node.dataset.x = String(x + width / 2);
  node.dataset.y = String(y + height / 2);
  return node;
}

// A click anywhere on a widget goes to the host, which hit-tests it as a tap; the keyboard taps the middle of
// the focused link or button.
async function tap(figure, event) {
  event.preventDefault();
  const box = figure.getBoundingClientRect();
  let x = event.clientX - box.left;
  let y = event.clientY - box.top;
  const target = event.target.closest('.element');
  if (event.detail === 0 && target) {
    x = Number(target.dataset.x);
    y = Number(target.dataset.y);
  }
  try {
    const answer = await post('/api/tap', { widget: figure.dataset.id, x, y, scheme: view.scheme, mode: view.mode });
    if (answer.error) setStatus(`Not opened: ${answer.error}`);
  } catch (error) {
    setStatus(`The tap was not taken: ${error.message}`);
  }
}

function makeWidget(widget) {
  const figure = document.createElement('figure');
  figure.className = 'widget';
  figure.dataset.id = String(widget.id);
  figure.addEventListener('click', (event) => tap(figure, event));
  figure.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && event.target.matches('a.element')) tap(figure, event);
  });
  return figure;
}

// Shows widget in figure once its new picture has loaded, so the old one stays until then.
function showWidget(figure, widget) {
  return new Promise((resolve) => {
    const picture = new Image(widget.width, widget.height);
    picture.alt = '';
    picture.decoding = 'async';
    const swap = () => {
      figure.setAttribute('role', 'group');
      figure.setAttribute('aria-label', `${widget.name}, ${widget.family}`);
      figure.dataset.kind = widget.kind;
      figure.dataset.family = widget.family;
      figure.dataset.generation = String(widget.generation);
      figure.dataset.state = widget.problem ? 'placeholder' : 'live';
      figure.dataset.picture = widget.picture;
      figure.title = widget.problem;
      figure.setAttribute('aria-busy', widget.problem ? 'true' : 'false');
      figure.style.width = `${widget.width}px`;
      figure.style.height = `${widget.height}px`;
      figure.replaceChildren(picture, ...widget.elements.map(makeElement));
      window.dispatchEvent(new CustomEvent('widget-shown', { detail: { id: widget.id, generation: widget.generation } }));
      resolve();
    };
    picture.addEventListener('load', swap, { once: true });
    picture.addEventListener('error', swap, { once: true });
    picture.src = withToken(widget.picture);
  });
}

function showControls(controls) {
  const strip = document.getElementById('controls');
  if (strip.dataset.kinds === controls.map((c) => c.kind).join(' ')) return;
  strip.dataset.kinds = controls.map((c) => c.kind).join(' ');
  strip.replaceChildren(...controls.map((control) => {
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'control';
    button.title = control.name;
    const image = document.createElement('img');
    image.alt = '';
    image.src = withToken(control.image);
    const title = document.createElement('span');
    title.textContent = control.title;
    button.append(image, title);
    button.addEventListener('click', async () => {
      try {
        await post('/api/press', { control: control.kind });
        setStatus(`Pressed ${control.title}`);
      } catch (error) {
        setStatus(`${control.title} was not pressed: ${error.message}`);
      }
    });
    return button;
  }));
}

async function showDesktop(desktop) {
  setStatus(desktop.problem ? `The widget extension is not running (${desktop.problem}); widgets show their placeholder look until it is back.` : '');
  const area = document.getElementById('widgets');
  const figures = new Map([...area.children].map((figure) => [figure.dataset.id, figure]));
  const ordered = desktop.widgets.map((widget) => figures.get(String(widget.id)) || makeWidget(widget));
  area.replaceChildren(...ordered);
  await Promise.all(desktop.widgets.map((widget, index) =>
    ordered[index].dataset.picture === widget.picture ? null : showWidget(ordered[index], widget)));
  showControls(desktop.controls);
  document.documentElement.dataset.generation = String(desktop.generation);
}

// Shows the latest desktop the host sent; one that arrives while another is being shown waits for it, and
// only the newest waiting one is shown.
let showing = null;
let waiting = null;
async function show(desktop) {
  waiting = desktop;
  if (showing) return;
  while (waiting) {
    const next = waiting;
    waiting = null;
    showing = showDesktop(next).catch((error) => setStatus(`Cannot show the desktop: ${error.message}`));
    await showing;
    showing = null;
  }
}

// The host's event stream sends the desktop in this page's look at once and after every change; a change of
// look opens a new stream.
let events = null;
function watch() {
  if (events) events.close();
  events = new EventSource(withToken(`/events?${lookQuery()}`));
  events.addEventListener('update', (event) => show(JSON.parse(event.data)));
  events.addEventListener('error', () => {
    if (events.readyState === EventSource.CLOSED) setStatus('The host does not answer; reload the page once it runs again.');
  });
}

darkScheme.addEventListener('change', (event) => {
  view.scheme = event.matches ? 'dark' : 'light';
  watch();
});
for (const input of document.querySelectorAll('#modes input')) {
  input.addEventListener('change', () => {
    view.mode = input.value;
    watch();
  });
}
watch();
