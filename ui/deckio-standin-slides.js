/* The browser stand-in deck's handlers for what is inside a deck: its
 * slides; timing, the show and narration; the theme, style sheet, size and
 * fields; facilitator slides, comments, settings, data and the libraries.
 *
 * Handed DeckIO, it adds them to the stand-in's part (deckio-standin.js),
 * whose deck they work on.
 */
(function (root, DeckIO) {
  'use strict';
  if (!DeckIO || typeof DeckIO.part !== 'function' || !DeckIO.part('standin')) return;

  const blocks = DeckIO.part('blocks');
  const { DEFAULT_THEME, given, textOr, trimWhite, cleanForEditor, appendSizeBlock: appendMarkedBlock } = blocks;
  const { applySlideCss, injectFields, themeCss, withoutSlideAction } = blocks.operations;
  const standinPart = DeckIO.part('standin');
  const {
    standin, copy, refuse, own, isNumber, utf8Bytes, BLANK_SLIDE, fieldsRecord, allOffFields, newSlide,
    need, slideAt, sizeStyle, fieldsFor, refreshFurniture, regenerate,
  } = standinPart.deck;

  const MODELS = Object.freeze([
    ['cube', 'Cube', 'Primitives'],
    ['sphere', 'Sphere', 'Primitives'],
    ['cylinder', 'Cylinder', 'Primitives'],
    ['cone', 'Cone', 'Primitives'],
    ['pyramid', 'Pyramid', 'Primitives'],
    ['torus', 'Torus', 'Primitives'],
    ['arrow', 'Arrow', 'Diagram'],
    ['pin', 'Map pin', 'Diagram'],
    ['person', 'Person', 'Figures'],
    ['car', 'Car', 'Figures'],
    ['tree', 'Tree', 'Figures'],
    ['building', 'Building', 'Figures'],
  ].map(([id, name, category]) => Object.freeze({ id, name, category })));

  const pad = (n) => (n < 10 ? '0' : '') + n;

  function randomChars(count) {
    const alphabet = '0123456789abcdefghijklmnopqrstuvwxyz';
    const bytes = new Uint8Array(count);
    const crypto = root.crypto;
    if (crypto && typeof crypto.getRandomValues === 'function') crypto.getRandomValues(bytes);
    else for (let i = 0; i < count; i += 1) bytes[i] = Math.floor(Math.random() * 256);
    let out = '';
    for (const b of bytes) out += alphabet[b % 36];
    return out;
  }

  // A file name stamp: local date and time, then four random characters.
  function stamp() {
    const d = new Date();
    return d.getFullYear() + pad(d.getMonth() + 1) + pad(d.getDate()) + '-' +
      pad(d.getHours()) + pad(d.getMinutes()) + pad(d.getSeconds()) + '-' + randomChars(4);
  }

  const BASE64 = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';

  // Strict: a length that is a multiple of four, padding only at the end.
  function base64Bytes(text) {
    if (text.length % 4 !== 0 || !/^[A-Za-z0-9+/]*={0,2}$/.test(text)) return null;
    const bytes = [];
    for (let i = 0; i < text.length; i += 4) {
      const quad = text.slice(i, i + 4);
      const values = [...quad].map((ch) => (ch === '=' ? 0 : BASE64.indexOf(ch)));
      const n = (values[0] << 18) | (values[1] << 12) | (values[2] << 6) | values[3];
      bytes.push((n >> 16) & 255);
      if (quad[2] !== '=') bytes.push((n >> 8) & 255);
      if (quad[3] !== '=') bytes.push(n & 255);
    }
    return bytes;
  }

  function isoNow() {
    return new Date().toISOString();
  }

  // The start tags that link to slide `id`, each without that link.
  function unlinkSlide(html, id) {
    const needle = 'data-od-action="slide:' + id + '"';
    let out = '';
    let copied = 0;
    let from = 0;
    for (;;) {
      const at = html.indexOf(needle, from);
      if (at < 0) break;
      from = at + needle.length;
      const open = html.lastIndexOf('<', at);
      const close = html.indexOf('>', from);
      if (open < copied || close < 0) continue;
      if (html.lastIndexOf('>', at) > open) continue;
      out += html.slice(copied, open) + withoutSlideAction(html.slice(open, close + 1));
      copied = close + 1;
      from = copied;
    }
    return copied === 0 ? html : out + html.slice(copied);
  }

  function unusedId(taken, make) {
    let id = make();
    while (taken.has(id)) id = make();
    return id;
  }

  function pptxPass(a) {
    if (!standin.pptxRewrite) throw refuse('Rewriting a PowerPoint file needs the desktop application.');
    return a.data;
  }

  function hiddenIndexes(deck) {
    const out = [];
    deck.slides.forEach((slide, i) => { if (slide.hidden) out.push(i); });
    return out;
  }

  function sections() {
    const rules = root.DeckSections || (typeof require === 'function' ? require('./sections.js') : null);
    if (!rules) throw new Error('deckio needs sections to be loaded before it.');
    return rules;
  }

  standinPart.handle({
    // The deck's slides.
    get_total_slides: () => need().slides.length,
    get_slide: (a) => slideAt(a.index).html,
    // The stand-in has no scheme of its own to name pictures on: the
    // export's copy carries them, as the shown copy does.
    get_export_slide: (a) => slideAt(a.index).html,
    get_slide_raw(a) {
      const slide = slideAt(a.index);
      return {
        html: cleanForEditor(slide.html),
        global_css: need().globalCss,
        title: slide.title,
        notes: slide.notes ? slide.notes : null,
        transition: slide.transition,
        has_facilitator: typeof slide.facilitator === 'string',
      };
    },
    get_slide_info(a) {
      const slide = slideAt(a.index);
      return {
        title: slide.title,
        notes: slide.notes ? slide.notes : null,
        transition: slide.transition,
        has_facilitator: typeof slide.facilitator === 'string',
        section: slide.section ? slide.section : null,
      };
    },
    save_slide(a) {
      const deck = need();
      const slide = slideAt(a.index);
      if (typeof a.html === 'string') slide.html = a.html;
      if (typeof a.title === 'string') slide.title = a.title;
      if (a.notes !== undefined) slide.notes = a.notes;
      if (a.transition !== undefined) slide.transition = a.transition;
      const effects = given(a.effects_css) ? String(a.effects_css) : undefined;
      if (effects !== undefined) slide.effectsCss = effects;
      slide.html = applySlideCss(slide.html, deck.globalCss, deck.theme, effects, sizeStyle(deck));
      slide.html = injectFields(slide.html, fieldsFor(deck, slide), a.index, deck.slides.length);
      return null;
    },
    add_slide(a) {
      const deck = need();
      const count = deck.slides.length;
      const title = typeof a.title === 'string' ? a.title : 'Slide ' + (count + 1);
      const slide = newSlide(title);
      if (typeof a.html === 'string') slide.html = a.html;
      slide.html = applySlideCss(slide.html, deck.globalCss, deck.theme, undefined, sizeStyle(deck));
      const after = Number.isFinite(a.after_index) ? Math.trunc(a.after_index) : count - 1;
      const at = Math.min(Math.max(after + 1, 0), count);
      deck.slides.splice(at, 0, slide);
      refreshFurniture(deck);
      return at;
    },
    duplicate_slide(a) {
      const deck = need();
      const twin = copy(slideAt(a.index));
      twin.title += ' (copy)';
      for (const key of ['id', 'cue_seconds', 'cue_end_seconds']) delete twin[key];
      twin.section = null;
      twin.comments = [];
      twin.facilitator = null;
      twin.facilitatorFile = null;
      deck.slides.splice(a.index + 1, 0, twin);
      refreshFurniture(deck);
      return a.index + 1;
    },
    delete_slide(a) {
      const deck = need();
      const slide = slideAt(a.index);
      if (deck.slides.length === 1) throw refuse('A presentation needs at least one slide');
      sections().passOn(deck.slides, a.index);
      deck.slides.splice(a.index, 1);
      if (typeof slide.id === 'string' && /^[A-Za-z0-9_-]+$/.test(slide.id)) {
        for (const other of deck.slides) other.html = unlinkSlide(other.html, slide.id);
      }
      refreshFurniture(deck);
      return null;
    },
    reorder_slides(a) {
      const deck = need();
      const order = a.new_order;
      const count = deck.slides.length;
      // An order that names a slide twice or not at all would lose slides.
      const whole = Array.isArray(order) && order.length === count &&
        order.every((old) => Number.isInteger(old) && old >= 0 && old < count) &&
        new Set(order).size === count;
      if (!whole) throw refuse('reorder_slides wants the whole new order');
      const rules = sections();
      const opener = rules.movedOpener(order, deck.slides);
      if (opener !== null) rules.passOn(deck.slides, opener);
      deck.slides = order.map((old) => deck.slides[old]);
      refreshFurniture(deck);
      return null;
    },
    set_slide_hidden(a) {
      const deck = need();
      const slide = slideAt(a.index);
      const hidden = a.hidden === true;
      if (hidden && deck.slides.every((other) => other === slide || other.hidden)) {
        throw refuse('That is the last slide still showing');
      }
      slide.hidden = hidden;
      return hidden;
    },
    set_slide_section(a) {
      const name = typeof a.name === 'string' ? trimWhite(a.name) : '';
      if ([...name].length > 200) throw refuse('A section name can be at most 200 characters');
      const slide = slideAt(a.index);
      slide.section = name === '' ? null : name;
      return slide.section;
    },
    get_slide_ids: () => need().slides.map((slide) => (slide.id === undefined ? null : slide.id)),
    ensure_slide_id(a) {
      const deck = need();
      const slide = slideAt(a.index);
      if (!slide.id) {
        const taken = new Set(deck.slides.map((other) => other.id));
        slide.id = unusedId(taken, () => randomChars(8));
      }
      return slide.id;
    },
    get_slide_hide_fields: (a) => slideAt(a.index).hide_fields === true,
    set_slide_hide_fields(a) {
      const deck = need();
      const slide = slideAt(a.index);
      slide.hide_fields = a.hide === true;
      refreshFurniture(deck);
      return slide.hide_fields;
    },
    inline_slide_images(a) {
      let html = textOr(a.html, '');
      const deck = standin.deck;
      if (deck && isNumber(a.index)) {
        html = injectFields(html, fieldsFor(deck, deck.slides[a.index]), a.index, deck.slides.length);
      }
      const size = deck ? sizeStyle(deck) : '';
      if (size !== '') html = appendMarkedBlock(html, size);
      return html;
    },
    open_external(a) {
      const url = a.url;
      if (typeof url !== 'string' || !/^(https?:\/\/|mailto:)/i.test(url) || /[\s"<>]/.test(url)) {
        throw refuse('That address is not one a link may open');
      }
      return null;
    },

    // Timing, show and narration.
    set_slide_duration(a) {
      const slide = slideAt(a.index);
      slide.duration_seconds = isNumber(a.seconds) && a.seconds > 0 ? a.seconds : null;
      return null;
    },
    set_slide_advance(a) {
      const slide = slideAt(a.index);
      const mode = a.mode;
      if (mode === undefined || mode === null || mode === '' || mode === 'manual') {
        slide.advance = null;
        return null;
      }
      if (mode !== 'after' && mode !== 'at') throw refuse('Unknown advance mode: ' + mode);
      const seconds = typeof a.seconds === 'number' ? a.seconds : 0;
      if (!Number.isFinite(seconds) || seconds < 0) throw refuse('A timing must be zero or more seconds');
      if (mode === 'after' && seconds === 0) throw refuse('A slide has to be held for longer than that');
      slide.advance = { mode, seconds };
      return null;
    },
    set_slide_cue(a) {
      const slide = slideAt(a.index);
      if (!given(a.seconds)) {
        delete slide.cue_seconds;
        return null;
      }
      if (typeof a.seconds !== 'number' || !Number.isFinite(a.seconds) || a.seconds < 0) {
        throw refuse('A cue is a position in the track, in seconds');
      }
      slide.cue_seconds = a.seconds;
      return null;
    },
    set_slide_cue_end(a) {
      const slide = slideAt(a.index);
      if (!given(a.seconds)) {
        delete slide.cue_end_seconds;
        return null;
      }
      if (typeof a.seconds !== 'number' || !Number.isFinite(a.seconds) || a.seconds < 0) {
        throw refuse('An end is a position in the track, in seconds');
      }
      if (!isNumber(slide.cue_seconds)) throw refuse('Give the slide a cue before saying where it ends');
      if (!(a.seconds > slide.cue_seconds)) throw refuse('A section has to end after it starts');
      slide.cue_end_seconds = a.seconds;
      return null;
    },
    get_show_setup() {
      const deck = standin.deck;
      if (!deck) {
        return { loop_show: false, advance: 'manual', hidden: [], durations: [], advances: [], default_seconds: null };
      }
      return {
        loop_show: deck.show.loop_show,
        advance: deck.show.advance,
        hidden: hiddenIndexes(deck),
        durations: deck.slides.map((slide) => (isNumber(slide.duration_seconds) ? slide.duration_seconds : null)),
        advances: deck.slides.map((slide) => slide.advance || null),
        default_seconds: deck.show.advance_seconds === undefined ? null : deck.show.advance_seconds,
      };
    },
    set_show_setup(a) {
      const deck = need();
      deck.show = {
        loop_show: !!a.loop_show,
        advance: typeof a.advance === 'string' && a.advance !== '' ? a.advance : 'manual',
        advance_seconds: isNumber(a.advance_seconds) && a.advance_seconds > 0 ? a.advance_seconds : null,
      };
      return null;
    },
    get_narration() {
      const deck = need();
      const narration = deck.narration;
      const cueOf = (slide) => (isNumber(slide.cue_seconds) ? slide.cue_seconds : null);
      const shown = deck.slides.map((slide, i) => [slide, i]).filter(([slide]) => !slide.hidden);
      const untimed = shown.filter(([slide]) => cueOf(slide) === null).map(([, i]) => i);
      return {
        file: narration ? narration.file : null,
        duration_seconds: narration ? narration.duration_seconds : null,
        autoplay: narration ? narration.autoplay === true : false,
        cues: deck.slides.map(cueOf),
        timed: !!narration && untimed.length === 0,
        untimed,
        ends: deck.slides.map((slide) => (isNumber(slide.cue_end_seconds) ? slide.cue_end_seconds : null)),
        hidden: deck.slides.map((slide) => slide.hidden === true),
      };
    },
    set_narration(a) {
      const deck = need();
      deck.narration = {
        file: typeof a.file === 'string' && a.file !== '' ? a.file : null,
        duration_seconds: isNumber(a.duration_seconds) ? a.duration_seconds : null,
        autoplay: deck.narration ? deck.narration.autoplay === true : false,
      };
      return null;
    },
    clear_narration() {
      const deck = need();
      if (deck.narration && deck.narration.file) delete deck.files[deck.narration.file];
      deck.narration = null;
      for (const slide of deck.slides) {
        delete slide.cue_seconds;
        delete slide.cue_end_seconds;
      }
      return null;
    },
    set_narration_autoplay(a) {
      const deck = need();
      if (deck.narration) deck.narration.autoplay = a.autoplay === true;
      return null;
    },
    read_narration_bytes() {
      const deck = need();
      const file = deck.narration && deck.narration.file;
      if (!file) throw refuse('This deck has no narration track');
      return own(deck.files, file) ? deck.files[file] : [];
    },
    save_recording(a) {
      const deck = need();
      let ext = typeof a.ext === 'string' ? trimWhite(a.ext) : 'webm';
      if (ext.startsWith('.')) ext = ext.slice(1);
      ext = ext.toLowerCase() || 'webm';
      const name = 'audio/narration-' + stamp() + '.' + ext;
      deck.files[name] = Array.isArray(a.bytes) ? a.bytes : [];
      return name;
    },

    // Theme, style sheet, size and fields.
    get_theme_css: () => themeCss(standin.deck ? standin.deck.theme : DEFAULT_THEME),
    get_global_css: () => need().globalCss,
    save_global_css(a) {
      const deck = need();
      deck.globalCss = textOr(a.css, '');
      regenerate(deck);
      return null;
    },
    get_slide_size: () => (standin.deck ? standin.deck.slideSize : null),
    set_slide_size(a) {
      const deck = need();
      const size = a.size;
      const kept = size && typeof size === 'object' && !Array.isArray(size) &&
        (size.mode === 'fixed' || given(size.preset));
      deck.slideSize = kept ? size : null;
      regenerate(deck, sizeStyle(deck));
      return null;
    },
    get_deck_fields: () => (standin.deck ? standin.deck.fields : allOffFields()),
    set_deck_fields(a) {
      const deck = need();
      const sent = a.fields && typeof a.fields === 'object' ? a.fields : {};
      deck.fields = fieldsRecord(sent);
      refreshFurniture(deck);
      return null;
    },
    update_manifest_metadata(a) {
      const deck = need();
      if (typeof a.title === 'string') deck.title = a.title;
      if (typeof a.author_name === 'string') deck.author = a.author_name;
      if (typeof a.description === 'string') deck.description = a.description;
      if (Array.isArray(a.tags)) deck.tags = a.tags;
      if (a.theme && typeof a.theme === 'object' && !Array.isArray(a.theme)) {
        deck.theme = a.theme;
        regenerate(deck);
      }
      return null;
    },

    // Facilitator slides, comments, settings, data and libraries.
    get_facilitator_slide_raw(a) {
      const slide = slideAt(a.index);
      if (typeof slide.facilitator !== 'string') return null;
      return {
        html: cleanForEditor(slide.facilitator),
        global_css: need().globalCss,
        title: slide.title,
        notes: null,
        transition: null,
        has_facilitator: true,
      };
    },
    create_facilitator_slide(a) {
      const deck = need();
      const slide = slideAt(a.index);
      if (typeof slide.facilitator === 'string' && slide.facilitatorFile) return slide.facilitatorFile;
      const name = 'slide-' + stamp() + '.html';
      slide.facilitator = BLANK_SLIDE;
      slide.facilitatorFile = name;
      deck.files[name] = utf8Bytes(BLANK_SLIDE);
      return name;
    },
    save_facilitator_slide(a) {
      const deck = need();
      const slide = slideAt(a.index);
      // Without a pairing there is no member to update; the host refuses too.
      if (typeof slide.facilitator !== 'string') throw refuse('This slide has no facilitator slide');
      slide.facilitator = textOr(a.html, '');
      if (slide.facilitatorFile) deck.files[slide.facilitatorFile] = utf8Bytes(slide.facilitator);
      return null;
    },
    remove_facilitator_slide(a) {
      const deck = need();
      const slide = slideAt(a.index);
      if (slide.facilitatorFile) delete deck.files[slide.facilitatorFile];
      slide.facilitator = null;
      slide.facilitatorFile = null;
      return null;
    },
    get_comments(a) {
      const deck = standin.deck;
      const slide = deck && Number.isInteger(a.index) ? deck.slides[a.index] : undefined;
      return slide ? slide.comments : [];
    },
    add_comment(a) {
      const slide = slideAt(a.index);
      const text = typeof a.text === 'string' ? trimWhite(a.text) : '';
      if (text === '') throw refuse('A comment needs some text');
      let thread = null;
      if (given(a.reply_to)) {
        const answered = slide.comments.find((c) => c.id === a.reply_to);
        if (!answered) throw refuse('The comment being answered is gone');
        thread = answered.reply_to || answered.id;
      }
      // The count can repeat once a comment is gone, so the suffix moves on
      // until the id is free.
      const taken = new Set(slide.comments.map((c) => c.id));
      const ms = Date.now();
      let n = slide.comments.length;
      let id = ms + '-' + n;
      while (taken.has(id)) id = ms + '-' + (++n);
      const comment = {
        id,
        author: typeof a.author === 'string' ? a.author : '',
        text,
        created: isoNow(),
        resolved: false,
      };
      if (thread !== null) comment.reply_to = thread;
      slide.comments.push(comment);
      return comment;
    },
    update_comment(a) {
      const slide = slideAt(a.index);
      if (!slide.comments.some((c) => c.id === a.id)) throw refuse('No such comment: ' + a.id);
      const inThread = (c) => c.id === a.id || c.reply_to === a.id;
      if (a.delete === true) {
        slide.comments = slide.comments.filter((c) => !inThread(c));
      } else if (typeof a.resolved === 'boolean') {
        for (const c of slide.comments) if (inThread(c)) c.resolved = a.resolved;
      }
      return null;
    },
    get_setting(a) {
      const key = String(a.key);
      return own(standin.settings, key) ? standin.settings[key] : null;
    },
    set_setting(a) {
      standin.settings[String(a.key)] = a.value === undefined ? null : a.value;
      return null;
    },
    list_data_files: () => Object.keys(need().data).sort(),
    read_data_file(a) {
      const deck = need();
      if (typeof a.name !== 'string' || !own(deck.data, a.name)) throw refuse('No such file: ' + a.name);
      return deck.data[a.name];
    },
    write_data_file(a) {
      const deck = need();
      let name = a.name;
      if (!given(name)) {
        let n = 1;
        while (own(deck.data, 'data/chart-' + n + '.csv')) n += 1;
        name = 'data/chart-' + n + '.csv';
      }
      if (typeof name !== 'string' || !/^data\/[^/]+\.csv$/.test(name)) {
        throw refuse("Chart data has to be a CSV in the deck's data folder");
      }
      deck.data[name] = textOr(a.text, '');
      return name;
    },
    save_screenshot(a) {
      const deck = need();
      const m = typeof a.dataUrl === 'string' && /^data:image\/(png|jpeg);base64,(.*)$/s.exec(a.dataUrl);
      const bytes = m ? base64Bytes(m[2]) : null;
      if (!bytes) throw refuse('A screenshot must be a PNG or a JPEG');
      const name = 'images/screenshot-' + stamp() + (m[1] === 'png' ? '.png' : '.jpg');
      deck.files[name] = bytes;
      return './' + name;
    },
    list_user_templates: () => standin.templates,
    save_user_template(a) {
      const name = typeof a.name === 'string' ? trimWhite(a.name) : '';
      if (name === '') throw refuse('Template name cannot be empty');
      const template = { id: 'tpl-' + stamp(), name, html: textOr(a.html, ''), created: isoNow() };
      standin.templates.push(template);
      return template;
    },
    list_model_library: () => MODELS,
    add_library_model(a) {
      if (!MODELS.some((model) => model.id === a.id)) throw refuse('No such model: ' + a.id);
      const deck = need();
      const name = 'models/' + a.id + '.glb';
      if (!own(deck.files, name)) deck.files[name] = [];
      return name;
    },
    add_pptx_transitions: (a) => pptxPass(a),
    add_pptx_comments: (a) => pptxPass(a),
    keep_pptx_source(a) {
      return {
        data: a.data,
        report: {
          whole: 0,
          spliced: 0,
          new: Array.isArray(a.slides) ? a.slides.length : 0,
          shapes: 0,
          animationsDropped: 0,
          animationsChanged: 0,
          animationsLost: { exits: 0, emphasis: 0, paths: 0, other: 0, restarted: 0 },
          notKept: 'the deck keeps no original',
          refused: [],
          slides: [],
        },
      };
    },
  });
})(globalThis, globalThis.DeckIO);
