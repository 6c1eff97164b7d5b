// The live desktop page: draws the host's pictures of the placed widgets with their accessibility elements
// over them, sends clicks to the host to hit-test, and redraws when the host's event stream says something
// changed. Every text comes from the host and is set as text, never as markup. In edit mode it shows the
// gallery of widgets that can be added and lets the person add, move, resize and remove widgets and undo,
// each through the host's desktop model, which answers once the edit is saved.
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
  figure.addEventListener('click', (event) => {
    if (!editing()) tap(figure, event);
  });
  figure.addEventListener('keydown', (event) => {
    if (editing()) moveByKey(figure, event);
    else if (event.key === 'Enter' && event.target.matches('a.element')) tap(figure, event);
  });
  followDrags(figure);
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
      const hadFocus = figure.contains(document.activeElement);
      figure.replaceChildren(picture, ...widget.elements.map(makeElement), editBar(figure));
      updateBar(figure);
      if (hadFocus) figure.focus();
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
  // Taken out and put back, a focused widget would lose the focus: the list is touched only when it changed.
  if (ordered.length !== area.children.length || ordered.some((figure, index) => area.children[index] !== figure)) {
    const focused = document.activeElement;
    area.replaceChildren(...ordered);
    if (focused && focused.isConnected && document.activeElement !== focused) focused.focus();
  }
  desktop.widgets.forEach((widget, index) => placeWidget(ordered[index], widget));
  await Promise.all(desktop.widgets.map((widget, index) =>
    ordered[index].dataset.picture === widget.picture ? null : showWidget(ordered[index], widget)));
  showControls(desktop.controls);
  document.documentElement.dataset.generation = String(desktop.generation);
  focusAdded();
  if (editing()) showGallery();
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
  if (editing()) showGallery({ look: true });
}

// ---- Edit mode

function editing() {
  return document.body.dataset.editing === 'true';
}

// What happened, or why not, for everyone: the edit status is a live region a screen reader announces.
function announce(text) {
  document.getElementById('edit-status').textContent = text;
}

const familyNames = { small: 'small', medium: 'medium', large: 'large', 'extra-large': 'extra large' };
let catalog = { ready: false, widgets: [] };
let focusNext = null;  // the id of a widget just added, to be focused once it shows

// The widget just added takes the focus once it shows (before or after the host's answer).
function focusAdded() {
  if (!focusNext) return;
  const added = document.querySelector(`#widgets figure.widget[data-id="${CSS.escape(focusNext)}"]`);
  if (!added || !added.querySelector('.edit-bar')) return;
  focusNext = null;
  added.focus();
}

function kindName(kind) {
  const known = catalog.widgets.find((widget) => widget.kind === kind);
  return known ? known.name : kind;
}

// Edits go one after another, each once the one before has been answered, so that quick key presses move
// a widget step by step from where the last one left it.
let edits = Promise.resolve();
function editDesktop(path, body, done) {
  edits = edits.then(async () => {
    try {
      const answer = await post(path, body);
      announce(done(answer));
      return answer;
    } catch (error) {
      announce(`Not done: ${error.message}`);
      return null;
    }
  });
  return edits;
}

// The place a widget is at, as the host last said or as the edits sent since have made it.
function placeOf(figure) {
  return figure.place || { output: '', anchor: 'top-left', x: 16, y: 16 };
}

function placeText(place) {
  return `${place.x}, ${place.y} from ${place.anchor.replace('-', ' ')}${place.output ? ` of ${place.output}` : ''}`;
}

// Moves a widget by dx, dy points on the screen: an offset runs inwards from the edge its anchor holds to,
// so from a right or bottom anchor it runs the other way.
function moveBy(figure, dx, dy) {
  const place = { ...placeOf(figure) };
  place.x += place.anchor.endsWith('right') ? -dx : dx;
  place.y += place.anchor.startsWith('bottom') ? -dy : dy;
  figure.place = place;
  figure.movesSent = (figure.movesSent || 0) + 1;
  const name = kindName(figure.dataset.kind);
  editDesktop('/api/move', { widget: figure.dataset.id, ...place }, () => `Moved ${name} to ${placeText(place)}`).then((answer) => {
    figure.movesSent -= 1;
    if (!answer) figure.place = figure.shownPlace;  // refused: back to where the host has it
    updateBar(figure);
  });
  updateBar(figure);
}

const arrowSteps = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
function moveByKey(figure, event) {
  const step = arrowSteps[event.key];
  if (!step || event.target !== figure) return;
  event.preventDefault();
  const points = event.shiftKey ? 1 : 8;
  moveBy(figure, step[0] * points, step[1] * points);
}

// A drag in edit mode moves the widget by as many points as the pointer went (a point is a pixel here).
function followDrags(figure) {
  let start = null;
  // The picture would be dragged out as an image instead.
  figure.addEventListener('dragstart', (event) => {
    if (editing()) event.preventDefault();
  });
  figure.addEventListener('pointerdown', (event) => {
    if (!editing() || event.button !== 0 || event.target.closest('.edit-bar')) return;
    start = { x: event.clientX, y: event.clientY };
    figure.setPointerCapture(event.pointerId);
    figure.classList.add('dragged');
  });
  figure.addEventListener('pointermove', (event) => {
    if (!start) return;
    figure.style.transform = `translate(${event.clientX - start.x}px, ${event.clientY - start.y}px)`;
  });
  const end = (event, moved) => {
    if (!start) return;
    const dx = Math.round(event.clientX - start.x);
    const dy = Math.round(event.clientY - start.y);
    start = null;
    figure.classList.remove('dragged');
    figure.style.transform = '';
    if (moved && Math.abs(dx) + Math.abs(dy) >= 2) moveBy(figure, dx, dy);
  };
  figure.addEventListener('pointerup', (event) => end(event, true));
  figure.addEventListener('pointercancel', (event) => end(event, false));
}

// The host's word on where a widget is; the edits still on their way have the last word until answered.
function placeWidget(figure, widget) {
  figure.shownPlace = { output: widget.output, anchor: widget.anchor, x: widget.x, y: widget.y };
  if (!figure.movesSent) figure.place = figure.shownPlace;
  figure.dataset.anchor = widget.anchor;
  if (figure.querySelector('.edit-bar')) updateBar(figure);
}

// The tools on a widget in edit mode: where it is, its other sizes, and its removal.
function editBar(figure) {
  const bar = document.createElement('div');
  bar.className = 'edit-bar';
  bar.hidden = !editing();
  const where = document.createElement('span');
  where.className = 'place';
  bar.append(where);
  const sizes = document.createElement('span');
  sizes.className = 'sizes';
  bar.append(sizes);
  const remove = document.createElement('button');
  remove.type = 'button';
  remove.className = 'remove';
  bar.append(remove);
  remove.addEventListener('click', () => {
    const name = kindName(figure.dataset.kind);
    document.getElementById('undo').focus();
    editDesktop('/api/remove', { widget: figure.dataset.id }, () => `Removed ${name}`);
  });
  return bar;
}

function updateBar(figure) {
  const bar = figure.querySelector('.edit-bar');
  if (!bar) return;
  bar.hidden = !editing();
  if (editing()) {
    figure.tabIndex = 0;
    figure.setAttribute('aria-describedby', 'move-hint');
  } else {
    figure.removeAttribute('tabindex');
    figure.removeAttribute('aria-describedby');
  }
  const name = kindName(figure.dataset.kind);
  bar.querySelector('.place').textContent = placeText(placeOf(figure));
  const remove = bar.querySelector('.remove');
  remove.textContent = 'Remove';
  remove.setAttribute('aria-label', `Remove ${name}`);
  const member = catalog.widgets.find((widget) => widget.kind === figure.dataset.kind);
  const others = member ? member.families.filter((family) => family !== figure.dataset.family) : [];
  const sizes = bar.querySelector('.sizes');
  if (sizes.dataset.families === others.join(' ')) return;
  sizes.dataset.families = others.join(' ');
  sizes.replaceChildren(...others.map((family) => {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = familyNames[family] || family;
    button.setAttribute('aria-label', `Resize ${name} to ${familyNames[family] || family}`);
    button.addEventListener('click', () => {
      editDesktop('/api/resize', { widget: figure.dataset.id, family }, () => `Resized ${name} to ${familyNames[family] || family}`);
    });
    return button;
  }));
}

// The gallery: every widget the extension offers, a preview and an add button for each of its families.
async function showGallery({ look = false } = {}) {
  let fresh;
  try {
    const response = await fetch('/api/catalog', { headers: { 'X-Access-Token': token } });
    if (!response.ok) throw new Error((await response.text()).trim() || response.statusText);
    fresh = await response.json();
  } catch (error) {
    document.getElementById('gallery-note').textContent = `The widgets that can be added cannot be read: ${error.message}`;
    return;
  }
  const changed = JSON.stringify(fresh) !== JSON.stringify(catalog);
  catalog = fresh;
  document.getElementById('gallery-note').textContent = catalog.ready ? '' : 'The widget extension has not said yet which widgets it offers.';
  for (const figure of document.querySelectorAll('#widgets figure.widget')) updateBar(figure);
  const list = document.getElementById('gallery-list');
  if (!changed && !look && list.children.length > 0) return;
  const focused = document.activeElement && list.contains(document.activeElement) ? document.activeElement.getAttribute('aria-label') : null;
  list.replaceChildren(...catalog.widgets.map((widget) => {
    const item = document.createElement('li');
    item.className = 'offer';
    const title = document.createElement('h3');
    title.textContent = widget.name;
    const description = document.createElement('p');
    description.textContent = widget.description;
    const families = document.createElement('div');
    families.className = 'families';
    families.append(...widget.families.map((family) => {
      const label = familyNames[family] || family;
      const button = document.createElement('button');
      button.type = 'button';
      button.className = 'add';
      button.dataset.kind = widget.kind;
      button.dataset.family = family;
      button.setAttribute('aria-label', `Add ${widget.name}, ${label}`);
      const preview = new Image();
      preview.alt = '';
      preview.decoding = 'async';
      preview.addEventListener('load', () => {
        preview.style.width = `${(preview.naturalWidth / scale()) * 0.6}px`;
      }, { once: true });
      preview.src = withToken(`/preview/${encodeURIComponent(widget.kind)}/${encodeURIComponent(family)}?${lookQuery()}`);
      const caption = document.createElement('span');
      caption.textContent = label;
      button.append(preview, caption);
      button.addEventListener('click', () => {
        editDesktop('/api/add', { kind: widget.kind, family }, (answer) => {
          focusNext = answer.id;
          focusAdded();
          return `Added ${widget.name}, ${label}`;
        });
      });
      return button;
    }));
    item.append(title, description, families);
    return item;
  }));
  if (focused) {
    const again = [...list.querySelectorAll('button')].find((button) => button.getAttribute('aria-label') === focused);
    if (again) again.focus();
  }
}

function setEditing(on) {
  document.body.dataset.editing = on ? 'true' : 'false';
  const toggle = document.getElementById('edit');
  toggle.setAttribute('aria-pressed', on ? 'true' : 'false');
  document.getElementById('undo').hidden = !on;
  document.getElementById('gallery').hidden = !on;
  for (const figure of document.querySelectorAll('#widgets figure.widget')) updateBar(figure);
  announce(on ? 'Editing widgets' : '');
  if (on) showGallery();
}

document.getElementById('edit').addEventListener('click', () => setEditing(!editing()));
document.getElementById('undo').addEventListener('click', () => {
  editDesktop('/api/undo', {}, () => 'Undone');
});
document.body.dataset.editing = 'false';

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
