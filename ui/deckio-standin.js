/* The browser stand-in deck: a working deck in the page's memory, so that
 * every control can be used and tested in a plain browser. New Slide makes a
 * slide, a theme change rewrites every slide's theme block, and reading back
 * gives what was written. It never touches a disk, a network or the
 * platform: what would read or write a file answers as a cancelled dialog
 * does (null), and what needs the desktop refuses in a sentence that says so.
 *
 * This file holds the stand-in's state, its deck and the handlers of the
 * desktop's services, opening and saving, and the set-up and read-back that
 * tests use; deckio-standin-slides.js adds the handlers of what is inside a
 * deck. Handed DeckIO, it takes the slide-block twins' part and adds its
 * own, "standin", with `seed`, `digest`, `reset` and `COMMANDS`.
 */
(function (root, DeckIO) {
  'use strict';
  if (!DeckIO || typeof DeckIO.part !== 'function' || !DeckIO.part('blocks')) return;

  const blocks = DeckIO.part('blocks');
  const { DEFAULT_THEME, given, trimWhite, isBlank, escapeHtml } = blocks;
  const { applySlideCss, injectFields } = blocks.operations;

  // ---- copies and argument decoding ---------------------------------------

  // Everything crossing the stand-in's edge goes through JSON text, as it
  // would on the wire: neither side can hold an object of the other.
  function copy(value) {
    if (value === null || typeof value !== 'object') return value;
    return JSON.parse(JSON.stringify(value));
  }

  function snakeName(key) {
    return key.replace(/[A-Z]/g, (c) => '_' + c.toLowerCase());
  }

  // Handlers read the host's snake_case parameter names; callers send the
  // channel's camelCase keys. Only the top level is renamed.
  function decode(args) {
    if (args === null || typeof args !== 'object' || Array.isArray(args)) return args;
    const out = {};
    for (const key of Object.keys(args)) out[key] = args[key];
    for (const key of Object.keys(args)) {
      if (!/[A-Z]/.test(key)) continue;
      const twin = snakeName(key);
      if (!Object.prototype.hasOwnProperty.call(args, twin)) out[twin] = args[key];
    }
    return out;
  }

  const BLANK_SLIDE = '<!doctype html><html><head><meta charset="utf-8"><style id="ovrdeck-generated"></style>' +
    '</head><body><div class="slide"><h1 class="title">Slide</h1></div></body></html>';
  const BLANK_TITLE = '<h1 class="title">Slide</h1>';

  // The eight keys of a fields record in the host's order, each a text
  // (null when missing) or a flag (false when missing).
  const FIELD_KEYS = [['header', 'text'], ['footer', 'text'], ['show_slide_number', 'flag'], ['show_date', 'flag'],
    ['date_mode', 'text'], ['fixed_date', 'text'], ['skip_first_slide', 'flag'], ['number_only', 'flag']];

  function fieldsRecord(sent) {
    const fields = {};
    for (const [key, kind] of FIELD_KEYS) {
      fields[key] = kind === 'flag' ? sent[key] === true : (given(sent[key]) ? sent[key] : null);
    }
    return fields;
  }

  // What the stand-in keeps for the life of the page. Settings and templates
  // belong to the page and outlive any deck.
  const standin = {
    deck: null,
    settings: Object.create(null),
    templates: [],
    fileName: null,
    fileImage: null,
    changedOnDisk: false,
    saveAsTo: null,
    grantedExport: null,
    pptxOrigin: null,
    originKept: false,
    importAs: null,
    importSkipped: [],
    pptxRewrite: false,
    scanDelay: 0,
    originAsked: 0,
    fileWatch: [],
    revealed: [],
    exports: [],
  };

  // -- small helpers

  function refuse(sentence) {
    return new Error(sentence);
  }

  const own = (object, key) => Object.prototype.hasOwnProperty.call(object, key);
  const isNumber = (value) => typeof value === 'number' && !Number.isNaN(value);

  function utf8Bytes(text) {
    return Array.from(new root.TextEncoder().encode(text));
  }

  // -- the deck

  function newSlide(title, transition) {
    const name = typeof title === 'string' ? title : 'Slide';
    return {
      title: name,
      // Escaped, as the host writes a title into markup.
      html: BLANK_SLIDE.replace(BLANK_TITLE, '<h1 class="title">' + escapeHtml(name) + '</h1>'),
      notes: '',
      transition: transition === undefined ? null : transition,
      hidden: false,
      section: null,
      duration_seconds: null,
      advance: null,
      facilitator: null,
      facilitatorFile: null,
      comments: [],
      narration: null,
    };
  }

  function freshDeck(title) {
    return {
      title: typeof title === 'string' ? title : 'Untitled Presentation',
      author: 'Unknown',
      description: '',
      aspect_ratio: 'auto',
      theme: Object.assign({}, DEFAULT_THEME),
      globalCss: '',
      slideSize: null,
      show: { loop_show: false, advance: 'manual', advance_seconds: null },
      fields: allOffFields(),
      tags: [],
      narration: null,
      slides: [newSlide('Title', 'fade')],
      files: {},
      data: {},
    };
  }

  function allOffFields() {
    return fieldsRecord({});
  }

  // A deck record handed to `seed`, with whatever it leaves out taken from a
  // fresh deck and a new slide, so that tests need only say what matters.
  function deckFrom(record) {
    const deck = freshDeck();
    const sent = copy(record);
    for (const key of Object.keys(sent)) {
      if (key !== 'slides') deck[key] = sent[key];
    }
    if (Array.isArray(sent.slides) && sent.slides.length > 0) {
      deck.slides = sent.slides.map((slide) => Object.assign(newSlide(slide && slide.title), slide));
    }
    return deck;
  }

  function need() {
    if (!standin.deck) throw refuse('No presentation loaded');
    return standin.deck;
  }

  function slideAt(index) {
    const deck = need();
    if (!Number.isInteger(index) || index < 0 || index >= deck.slides.length) {
      throw refuse('No such slide: ' + index);
    }
    return deck.slides[index];
  }

  function info(deck) {
    return {
      title: deck.title,
      author: deck.author,
      description: deck.description,
      total_slides: deck.slides.length,
      theme: deck.theme === undefined ? null : deck.theme,
    };
  }

  function openDeck(deck) {
    standin.deck = deck;
    standin.fileName = null;
    standin.fileImage = null;
    standin.changedOnDisk = false;
    return info(deck);
  }

  function sizeStyle(deck) {
    const css = deck.slideSize && deck.slideSize.css;
    return typeof css === 'string' && !isBlank(css) ? css : '';
  }

  function fieldsFor(deck, slide) {
    return slide && slide.hide_fields ? null : deck.fields;
  }

  function refreshFurniture(deck) {
    const total = deck.slides.length;
    deck.slides.forEach((slide, i) => {
      slide.html = injectFields(slide.html, fieldsFor(deck, slide), i, total);
    });
  }

  // Every slide and facilitator slide gets the deck's styling again; the
  // effects stay as each slide has them.
  function regenerate(deck, sizeCss) {
    const size = sizeCss === undefined ? sizeStyle(deck) : sizeCss;
    for (const slide of deck.slides) {
      slide.html = applySlideCss(slide.html, deck.globalCss, deck.theme, undefined, size);
      if (typeof slide.facilitator === 'string') {
        slide.facilitator = applySlideCss(slide.facilitator, deck.globalCss, deck.theme, undefined, size);
        if (slide.facilitatorFile) deck.files[slide.facilitatorFile] = utf8Bytes(slide.facilitator);
      }
    }
  }

  function fileContent(deck) {
    return JSON.stringify(deck.slides.map((slide) => slide.html));
  }

  function recordSave() {
    standin.fileImage = fileContent(need());
  }

  function forgetOrigin() {
    standin.pptxOrigin = null;
    standin.originKept = false;
  }

  // -- the handler table

  const nothing = () => null;
  const no = () => false;
  const emptyList = () => [];
  const offline = () => ({ status: 0, body: null });
  const desktopOnly = (sentence) => () => { throw refuse(sentence); };

  // The stand-in's handlers by command name, in declaration order (that order
  // is `COMMANDS`). Each takes the decoded argument object and answers a
  // value, a promise, or throws. Refusals are errors carrying the sentence,
  // except the few the host sends as a bare sentence, thrown as text here.
  const HANDLERS = {
    // Dialogs answered as cancelled, and the rest of the desktop's services.
    open_presentation_dialog: nothing,
    open_folder_dialog: nothing,
    choose_export_folder: nothing,
    save_export_file: nothing,
    export_to_folder: nothing,
    get_initial_path: nothing,
    convert_job: nothing,
    convert_save_deck: nothing,
    convert_done: nothing,
    launch_refusal: nothing,
    account_sign_out: nothing,
    open_recent: nothing,
    add_recent_file: nothing,
    remove_recent_file: nothing,
    export_narration: nothing,
    screenshot_take: nothing,
    import_image: nothing,
    import_asset: nothing,
    import_csv: nothing,
    clear_import_source: nothing,
    cache_platform_templates: nothing,
    cached_platform_templates: nothing,
    pdf_text_font: nothing,
    open_in_browser: nothing,
    cancel_sign_in: nothing,
    account_signed_in: no,
    set_stay_awake: no,
    keeps_pptx_source: no,
    can_update_in_place: no,
    get_recent_files: emptyList,
    narration_slide_lengths: emptyList,
    list_assets: emptyList,
    account_whoami: offline,
    account_destinations: offline,
    clear_macos_quarantine: () => 'not macOS',
    screenshot_sources: () => ({ mode: 'list', sources: [] }),
    account_exchange() { throw 'this needs the desktop app'; },
    begin_sign_in: desktopOnly('Signing in needs the desktop application.'),
    await_sign_in: desktopOnly('Signing in needs the desktop application.'),
    add_pdf_presentation_features: desktopOnly('Rewriting a PDF needs the desktop application.'),

    // Opening and saving.
    create_scratch_presentation() {
      forgetOrigin();
      return openDeck(freshDeck());
    },
    load_presentation() {
      forgetOrigin();
      return standin.deck ? info(standin.deck) : openDeck(freshDeck());
    },
    save_presentation() {
      need();
      if (standin.fileName && !standin.changedOnDisk) recordSave();
      return null;
    },
    save_as_odsl() {
      const path = standin.saveAsTo;
      if (path === null || path === undefined) return null;
      if (/\.pptx$/i.test(String(path))) {
        standin.grantedExport = path;
        return path;
      }
      need();
      standin.fileName = path;
      recordSave();
      standin.changedOnDisk = false;
      forgetOrigin();
      return path;
    },
    deck_file: () => standin.fileName,
    deck_origin() {
      standin.originAsked += 1;
      return standin.pptxOrigin;
    },
    prepare_origin_save() {
      const origin = standin.pptxOrigin;
      if (!origin) throw 'This deck was not opened from a PowerPoint file';
      let copyName = null;
      if (!standin.originKept) {
        const name = String(origin).split('/').pop();
        copyName = /\.pptx$/i.test(name) ? name.slice(0, -5) + '.original.pptx' : name + '.original.pptx';
        standin.originKept = true;
      }
      standin.grantedExport = origin;
      return { path: origin, copy: copyName };
    },
    reveal_in_folder() {
      if (!standin.fileName) throw 'Save the deck first. It is not a file on disk yet.';
      standin.revealed.push(standin.fileName);
      return null;
    },
    file_watch: (a) => watchCall('file_watch', a),
    file_unwatch: (a) => watchCall('file_unwatch', a),
    file_check: (a) => watchCall('file_check', a),
    file_keep(a) {
      standin.changedOnDisk = false;
      return watchCall('file_keep', a);
    },
    write_granted_export(a) {
      if (standin.grantedExport === null || a.path !== standin.grantedExport) {
        throw refuse('That file was not chosen in a Save As dialog');
      }
      standin.grantedExport = null;
      const bytes = Array.isArray(a.data) || typeof a.data === 'string' ? a.data.length
        : ArrayBuffer.isView(a.data) ? a.data.byteLength : 0;
      standin.exports.push({ path: a.path, bytes });
      return a.path;
    },
    cleanup_scratch() {
      forgetOrigin();
      return null;
    },
    import_pptx() {
      if (standin.importAs === null || standin.importAs === undefined) return null;
      const summary = openDeck(freshDeck());
      standin.pptxOrigin = standin.importAs;
      standin.originKept = false;
      return { info: summary, slides: summary.total_slides, images: 0, skipped: copy(standin.importSkipped) };
    },
    import_source_bytes() {
      const delay = standin.scanDelay;
      if (!(delay > 0)) return null;
      return new Promise((resolve) => root.setTimeout(() => resolve(null), delay));
    },

    // Set-up and read-back, which the host does not have: they put the
    // stand-in into the situations a desktop produces and read what it saw.
    standin_setup(a) {
      if (a.save_as_to !== undefined) standin.saveAsTo = a.save_as_to;
      if (a.origin !== undefined) {
        standin.pptxOrigin = a.origin;
        standin.originKept = false;
        standin.fileName = null;
        standin.fileImage = null;
      }
      if (a.import_as !== undefined) {
        standin.importAs = a.import_as;
        standin.importSkipped = Array.isArray(a.import_skipped) ? a.import_skipped : [];
      } else if (a.import_skipped !== undefined) {
        standin.importSkipped = Array.isArray(a.import_skipped) ? a.import_skipped : [];
      }
      if (a.pptx_rewrite !== undefined) standin.pptxRewrite = a.pptx_rewrite === true;
      if (a.scan_delay_ms !== undefined) standin.scanDelay = isNumber(a.scan_delay_ms) ? a.scan_delay_ms : 0;
      if (a.file !== undefined) {
        if (typeof a.file === 'string' && a.file !== '') {
          standin.fileName = a.file;
          standin.fileImage = standin.deck ? fileContent(standin.deck) : null;
        } else {
          standin.fileName = null;
          standin.fileImage = null;
        }
      }
      if (a.changed_on_disk !== undefined) standin.changedOnDisk = a.changed_on_disk === true;
      return null;
    },
    standin_file_image: () => standin.fileImage,
    standin_origin_asked: () => standin.originAsked,
    standin_revealed: () => standin.revealed,
    standin_file_watch: () => standin.fileWatch,
    standin_written_exports: () => standin.exports,
  };

  function watchCall(command, a) {
    standin.fileWatch.push({ command, id: a.id === undefined ? null : a.id });
    return null;
  }

  // More handlers, from a file loaded after this one: the part is added
  // again, so that `COMMANDS` names them too.
  function handle(family) {
    for (const cmd of Object.keys(family)) HANDLERS[cmd] = family[cmd];
    DeckIO.addPart('standin', standinPart());
  }

  const answers = (cmd) => own(HANDLERS, cmd);

  function callStandin(cmd, args) {
    try {
      const decoded = decode(copy(args === undefined || args === null ? {} : args));
      const answer = HANDLERS[cmd](decoded);
      if (answer && typeof answer.then === 'function') {
        return Promise.resolve(answer).then(copy);
      }
      return Promise.resolve(copy(answer));
    } catch (err) {
      return Promise.reject(err);
    }
  }

  // -- seed, digest, reset: putting a deck in and reading it back whole

  function seed(record) {
    const deck = record && typeof record === 'object' ? deckFrom(record) : freshDeck();
    return copy(openDeck(deck));
  }

  function digest() {
    const deck = standin.deck;
    if (!deck) return 'no deck';
    const orNull = (value) => (value === undefined ? null : value);
    return JSON.stringify({
      title: deck.title,
      author: deck.author,
      description: deck.description,
      theme: orNull(deck.theme),
      fields: orNull(deck.fields),
      show: orNull(deck.show),
      slideSize: orNull(deck.slideSize),
      globalCss: deck.globalCss,
      narration: orNull(deck.narration),
      settings: standin.settings,
      templates: standin.templates.length,
      files: Object.keys(deck.files).sort(),
      slides: deck.slides.map((slide) => ({
        title: slide.title,
        notes: orNull(slide.notes),
        transition: orNull(slide.transition),
        hidden: slide.hidden === true,
        section: slide.section ? slide.section : null,
        duration_seconds: orNull(slide.duration_seconds),
        advance: orNull(slide.advance),
        cue_seconds: orNull(slide.cue_seconds),
        cue_end_seconds: orNull(slide.cue_end_seconds),
        effectsCss: orNull(slide.effectsCss),
        facilitator: typeof slide.facilitator === 'string',
        comments: Array.isArray(slide.comments) ? slide.comments.length : 0,
      })),
    });
  }

  function reset() {
    standin.deck = null;
    standin.fileName = null;
    standin.fileImage = null;
    standin.changedOnDisk = false;
    standin.saveAsTo = null;
  }

  function standinPart() {
    return {
      operations: { seed, digest, reset, COMMANDS: Object.freeze(Object.keys(HANDLERS)) },
      answers,
      call: callStandin,
      handle,
      // What the handlers in the later files work on.
      deck: {
        standin, copy, refuse, own, isNumber, utf8Bytes, BLANK_SLIDE, fieldsRecord, allOffFields, newSlide,
        need, slideAt, sizeStyle, fieldsFor, refreshFurniture, regenerate,
      },
    };
  }

  DeckIO.addPart('standin', standinPart());
})(globalThis, globalThis.DeckIO);
