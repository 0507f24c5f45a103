/* ReviewPanels: comment threads on a slide, click actions on an element,
 * and the 3D model gallery and dialog.
 *
 * Comments belong to the host: every drawing reads its list again, so what
 * is shown is what is stored. An action is two attributes on the element
 * itself and names a slide by its id, so moving slides never sends a link
 * to the wrong place. Texts that come from people or files are always put
 * in as text.
 *
 * `create(ctx)` is given the editor's own operations (see editor/ribbon.js).
 */
(function (root) {
  'use strict';

  /** Whether a web or mail address may be opened from a show. */
  function goodAddress(text) {
    const t = String(text === null || text === undefined ? '' : text);
    if (!/^(https?:\/\/|mailto:)/i.test(t)) return false;
    // eslint-disable-next-line no-control-regex
    return !/[\s"<>\u0000-\u001f]/.test(t);
  }

  const MOVES = Object.freeze(['next', 'previous', 'first', 'last']);

  function create(ctx) {
    const { el, toast, log, invoke } = ctx;
    const message = (err) => ctx.messageOf(err);

    // ---- comments -----------------------------------------------------------------

    function button(text, action) {
      const b = document.createElement('button');
      b.type = 'button';
      b.className = 'ribbon-btn';
      b.textContent = text;
      b.addEventListener('click', action);
      return b;
    }

    function metaLine(comment) {
      const meta = document.createElement('div');
      meta.className = 'comment-meta';
      const when = new Date(comment.created);
      const shown = Number.isNaN(when.getTime()) ? String(comment.created || '') : when.toLocaleString();
      meta.textContent = (comment.author || '') + ' · ' + shown;
      return meta;
    }

    function commentRow(comment, reply) {
      const row = document.createElement('div');
      row.className = 'comment-row' + (reply ? ' comment-reply' : '') + (comment.resolved ? ' resolved' : '');
      row.dataset.commentId = comment.id;
      const text = document.createElement('div');
      text.className = 'comment-text';
      text.textContent = comment.text;
      row.append(metaLine(comment), text);
      return row;
    }

    async function change(index, id, resolved, remove) {
      try {
        await invoke('update_comment', { index, id, resolved, delete: remove });
      } catch (err) {
        toast('Could not change that comment: ' + message(err), 'error');
        return;
      }
      await render();
    }

    async function render() {
      const list = el('comments-list');
      const modal = el('comments-modal');
      if (!list || !modal) return;
      const index = ctx.currentSlideIndex();
      let comments = [];
      try {
        const answer = await invoke('get_comments', { index });
        comments = Array.isArray(answer) ? answer : [];
      } catch (err) {
        log('get_comments failed:', err);
        comments = [];
      }
      const heading = modal.querySelector('.modal-header h3');
      list.replaceChildren();
      if (heading) heading.textContent = 'Comments on this slide';
      if (comments.length === 0) {
        const none = document.createElement('p');
        none.className = 'chart-note';
        none.textContent = 'No comments on this slide yet.';
        list.appendChild(none);
        return;
      }
      const replies = new Map();
      const roots = [];
      for (const c of comments) {
        if (c.reply_to) {
          if (!replies.has(c.reply_to)) replies.set(c.reply_to, []);
          replies.get(c.reply_to).push(c);
        } else {
          roots.push(c);
        }
      }
      if (roots.length && heading) {
        heading.textContent = 'Comments on this slide (' + roots.filter((r) => !r.resolved).length + ' open)';
      }
      for (const rootComment of roots) {
        const thread = document.createElement('div');
        thread.className = 'comment-thread' + (rootComment.resolved ? ' resolved' : '');
        const row = commentRow(rootComment, false);
        const actions = document.createElement('div');
        actions.className = 'comment-actions';
        const form = document.createElement('div');
        form.className = 'comment-reply-form';
        form.hidden = true;
        const box = document.createElement('textarea');
        box.rows = 2;
        box.placeholder = 'Reply';
        box.setAttribute('aria-label', 'Reply to ' + (rootComment.author || ''));
        const send = button('Send reply', async () => {
          if (box.value.trim() === '') {
            toast('Type a reply first', 'info');
            return;
          }
          try {
            await invoke('add_comment', {
              index, author: ctx.fieldValue('comment-author'), text: box.value, replyTo: rootComment.id,
            });
          } catch (err) {
            toast('Could not add that reply: ' + message(err), 'error');
            return;
          }
          await render();
        });
        form.append(box, send);
        actions.append(
          button('Reply', () => {
            form.hidden = !form.hidden;
            if (!form.hidden) box.focus();
          }),
          button(rootComment.resolved ? 'Reopen' : 'Resolve', () => change(index, rootComment.id, !rootComment.resolved, false)),
          button('Delete', () => change(index, rootComment.id, null, true)),
        );
        row.appendChild(actions);
        thread.appendChild(row);
        for (const reply of replies.get(rootComment.id) || []) {
          const replyRow = commentRow(reply, true);
          const own = document.createElement('div');
          own.className = 'comment-actions';
          own.appendChild(button('Delete', () => change(index, reply.id, null, true)));
          replyRow.appendChild(own);
          thread.appendChild(replyRow);
        }
        thread.appendChild(form);
        list.appendChild(thread);
      }
    }

    async function openComments(focusNew) {
      const modal = el('comments-modal');
      if (!modal) return;
      modal.classList.remove('hidden');
      await render();
      if (focusNew) el('comment-text').focus();
    }

    async function addComment() {
      const box = el('comment-text');
      if (box.value.trim() === '') {
        toast('Type a comment first', 'info');
        return;
      }
      try {
        await invoke('add_comment', {
          index: ctx.currentSlideIndex(), author: ctx.fieldValue('comment-author'), text: box.value,
        });
      } catch (err) {
        toast('Could not add that comment: ' + message(err), 'error');
        return;
      }
      box.value = '';
      await render();
      toast('Comment added', 'success');
    }

    function setSpellcheck(on) {
      for (const id of ['slide-notes', 'comment-text']) {
        const box = el(id);
        if (box) box.spellcheck = on;
      }
    }

    function initReview() {
      ctx.onClick('review-add', () => openComments(true));
      ctx.onClick('review-show', () => openComments(false));
      const hide = () => el('comments-modal').classList.add('hidden');
      for (const id of ['comments-close', 'comments-cancel']) {
        const b = el(id);
        if (b) b.addEventListener('click', hide);
      }
      const add = el('comment-add');
      if (add) add.addEventListener('click', () => addComment());
      const spell = el('review-spellcheck');
      if (spell) {
        ctx.wire('review-spellcheck');
        spell.addEventListener('change', () => setSpellcheck(spell.checked));
        setSpellcheck(spell.checked);
      }
    }

    // ---- click actions ------------------------------------------------------------

    function shown(id, on) {
      const node = el(id);
      if (node) node.style.display = on ? '' : 'none';
    }

    function sync() {
      const kind = el('action-kind').value;
      shown('action-slide', kind === 'slide');
      shown('action-slide-label', kind === 'slide');
      shown('action-url', kind === 'url');
      shown('action-url-label', kind === 'url');
      el('action-tip').disabled = kind === 'none';
      el('action-note').textContent = kind === 'slide'
        ? 'The link follows the slide when slides are moved, and is taken off if that slide is deleted.'
        : kind === 'url' ? 'Only web addresses (http, https) and mail addresses (mailto) can be opened.' : '';
    }

    async function openAction() {
      const sel = ctx.canvasSelection();
      if (!sel || !Array.isArray(sel.path)) {
        toast('Select a shape, picture or text box first', 'info');
        return;
      }
      let ids = [];
      try {
        const answer = await invoke('get_slide_ids');
        ids = Array.isArray(answer) ? answer : [];
      } catch (err) {
        log('get_slide_ids failed:', err);
      }
      const slides = el('action-slide');
      const options = [];
      for (let i = 0; i < ids.length; i += 1) {
        let title = '';
        try {
          const info = await invoke('get_slide_info', { index: i });
          title = info && typeof info.title === 'string' ? info.title : '';
        } catch (_) {
          title = '';
        }
        const option = document.createElement('option');
        option.value = String(i);
        option.textContent = (i + 1) + '. ' + (title !== '' ? title : 'Slide ' + (i + 1));
        options.push(option);
      }
      slides.replaceChildren(...options);
      // What the text holds: an action set a moment ago is there before
      // the canvas has shown it.
      const stored = (name, shown) => {
        const value = typeof ctx.shapeAttr === 'function' ? ctx.shapeAttr(name) : undefined;
        return value === undefined ? shown : value;
      };
      const action = String(stored('data-od-action', sel.action) || '');
      const tip = stored('data-od-action-tip', sel.actionTip);
      let kind = 'none';
      if (MOVES.includes(action)) kind = action;
      else if (action.startsWith('url:')) kind = 'url';
      else if (action.startsWith('slide:')) kind = 'slide';
      el('action-kind').value = kind;
      el('action-url').value = kind === 'url' ? action.slice(4) : '';
      el('action-tip').value = typeof tip === 'string' ? tip : '';
      slides.value = String(ctx.currentSlideIndex());
      if (kind === 'slide') {
        const at = ids.indexOf(action.slice(6));
        if (at >= 0) {
          slides.value = String(at);
        } else {
          el('action-kind').value = 'none';
          toast('The slide this pointed at is gone', 'info');
        }
      }
      sync();
      el('action-modal').classList.remove('hidden');
    }

    async function applyAction() {
      const kind = el('action-kind').value;
      let value = null;
      try {
        if (kind === 'slide') {
          const id = await invoke('ensure_slide_id', { index: Number(el('action-slide').value) });
          value = 'slide:' + id;
        } else if (kind === 'url') {
          const address = el('action-url').value.trim();
          if (!goodAddress(address)) {
            toast('Type a web address starting with http:// or https://, or a mailto: address', 'error');
            return;
          }
          value = 'url:' + address;
        } else if (MOVES.includes(kind)) {
          value = kind;
        }
        const tip = el('action-tip').value.trim();
        if (!ctx.setShapeAttr('data-od-action', value)) return;
        ctx.setShapeAttr('data-od-action-tip', value !== null && tip !== '' ? tip : null);
      } catch (err) {
        toast('Could not set the action: ' + message(err), 'error');
        return;
      }
      el('action-modal').classList.add('hidden');
      toast(value !== null ? 'Action set' : 'Action removed', 'success');
    }

    function initActions() {
      const modal = el('action-modal');
      if (!modal) return;
      for (const id of ['btn-insert-action', 'btn-shape-action', 'btn-pic-action']) ctx.onClick(id, () => openAction());
      el('action-kind').addEventListener('change', sync);
      el('action-apply').addEventListener('click', () => applyAction());
      const hide = () => modal.classList.add('hidden');
      for (const id of ['action-cancel', 'action-close']) {
        const b = el(id);
        if (b) b.addEventListener('click', hide);
      }
    }

    // ---- 3D models -----------------------------------------------------------------

    // The ribbon set's drawing of a library model, else of 3D models as a whole.
    function modelIcon(id) {
      const icons = root.Icons && root.Icons.ICONS ? root.Icons.ICONS : null;
      if (!icons) return '';
      const own = (name) => Object.prototype.hasOwnProperty.call(icons, name);
      return own('model_' + id) ? icons['model_' + id] : own('model3d') ? icons.model3d : '';
    }

    function initModelLibrary() {
      const G = root.RibbonGallery;
      const M = root.Model3D;
      if (!G || !M) return;
      const expander = el('btn-models');
      const panel = el('models-gallery');
      if (!expander || !panel) return;
      ctx.wire('btn-models');
      invoke('list_model_library').then((list) => {
        if (!Array.isArray(list) || list.length === 0) return;
        const groups = [];
        for (const entry of list) if (!groups.includes(entry.category)) groups.push(entry.category);
        G.create({
          expander,
          panel,
          groups,
          idPrefix: 'model-',
          items: list.map((entry) => ({ id: entry.id, name: entry.name, category: entry.category, icon: modelIcon(entry.id) })),
          onPick: async (item) => {
            try {
              const path = await invoke('add_library_model', { id: item.id });
              ctx.insertIntoSlide(M.markup(path, { label: item.name, onSlide: true }));
              toast(item.name + ' inserted', 'success');
            } catch (err) {
              toast('Could not add that model: ' + message(err), 'error');
            }
          },
        });
      }, (err) => log('list_model_library failed:', err));
    }

    function initModelPicker() {
      const modal = el('model-modal');
      const picker = el('model-file');
      const M = root.Model3D;
      if (!modal || !picker || !M) return;
      async function refresh(selectName) {
        let paths = [];
        try {
          const answer = await invoke('list_assets', { kind: 'models' });
          paths = Array.isArray(answer) ? answer : [];
        } catch (err) {
          log('list_assets failed:', err);
        }
        const options = [];
        if (paths.length === 0) {
          const none = document.createElement('option');
          none.value = '';
          none.textContent = 'No models in this deck yet';
          options.push(none);
        }
        for (const path of paths) {
          const option = document.createElement('option');
          option.value = path;
          option.textContent = String(path).replace(/^models\//, '');
          options.push(option);
        }
        picker.replaceChildren(...options);
        if (selectName) picker.value = selectName;
      }
      ctx.onClick('btn-insert-model', () => {
        modal.classList.remove('hidden');
        refresh();
      });
      el('model-import').addEventListener('click', async () => {
        try {
          const name = await invoke('import_asset', { kind: 'models' });
          if (!name) return;
          await refresh(name);
          toast('Model imported', 'success');
        } catch (err) {
          toast('Could not import that model: ' + message(err), 'error');
        }
      });
      el('model-insert').addEventListener('click', () => {
        const path = picker.value;
        if (!path) {
          toast('Import a model file first', 'error');
          return;
        }
        ctx.insertIntoSlide(M.markup(path, {
          onSlide: true,
          width: el('model-width').value.trim(),
          height: el('model-height').value.trim(),
          autoRotate: el('model-autorotate').checked,
        }));
        modal.classList.add('hidden');
        toast('Model inserted', 'success');
      });
      const hide = () => modal.classList.add('hidden');
      for (const id of ['model-cancel', 'model-close']) {
        const b = el(id);
        if (b) b.addEventListener('click', hide);
      }
    }

    return { initReview, initActions, initModelLibrary, initModelPicker, goodAddress, modelIcon };
  }

  const published = Object.freeze({ create, goodAddress });
  if (typeof module === 'object' && module && module.exports) module.exports = published;
  else root.ReviewPanels = published;
})(typeof window !== 'undefined' ? window : globalThis);
