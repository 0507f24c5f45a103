/* PowerPoint import and the exporter: the modules that bring a deck in from
 * another format and write it out, made with the editor's state. */
Editor.controller('importExport', function (ctx) {
  'use strict';

  const { invoke, el, log, toast, messageOf, onClick } = ctx.common;

  // ---- the exporter --------------------------------------------------------------------------

  // Page sizes the PDF export offers; millimetres are the PDF page, at 96
  // pixels per inch for the screen sizes.
  const PDF_SIZES = Object.freeze([
    { label: '1440p (2560 × 1440)', pxW: 2560, pxH: 1440, mmW: 677.333, mmH: 381 },
    { label: '1080p (1920 × 1080)', pxW: 1920, pxH: 1080, mmW: 508, mmH: 285.75 },
    { label: '720p (1280 × 720)', pxW: 1280, pxH: 720, mmW: 338.667, mmH: 190.5 },
    { label: 'A4 Landscape', pxW: 1122, pxH: 794, mmW: 297, mmH: 210 },
    { label: 'A4 Portrait', pxW: 794, pxH: 1122, mmW: 210, mmH: 297 },
    { label: 'Letter Landscape', pxW: 1056, pxH: 816, mmW: 279.4, mmH: 215.9 },
    { label: 'Letter Portrait', pxW: 816, pxH: 1056, mmW: 215.9, mmH: 279.4 },
  ].map((size) => Object.freeze(size)));

  function initExporter() {
    const make = window.Exporter && window.Exporter.createExporter;
    if (typeof make !== 'function') return;
    ctx.exporter = make({
      invoke, el, log, toast,
      markClean: ctx.saving.markClean,
      showSaveStatus: ctx.saving.showSaveStatus,
      saveCurrentSlide: ctx.saving.saveCurrentSlide,
      isDirty: () => ctx.isDirty,
      getPresentation: () => ctx.presentationInfo,
      pdfSizes: PDF_SIZES,
    });
    if (canExportPdf()) wirePdfDialog();
    if (canWritePptx()) onClick('btn-file-export-pptx', () => ctx.exporter.exportToPptx());
  }

  // Which writers this build's export module has: the editor's commands
  // for a file kind are live only when it does.
  const canExportPdf = () => !!ctx.exporter && typeof ctx.exporter.exportToPdf === 'function';
  const canWritePptx = () => !!ctx.exporter && typeof ctx.exporter.exportToPptx === 'function';

  function hidePdfDialog() {
    const modal = el('pdf-export-modal');
    if (modal) modal.classList.add('hidden');
  }

  function wirePdfDialog() {
    onClick('btn-file-export-pdf', async () => {
      try {
        await ctx.exporter.showPdfExportModal();
      } catch (err) {
        toast('Could not open the export dialog: ' + messageOf(err), 'error');
      }
    });
    onClick('pdf-export-go', () => ctx.exporter.exportToPdf());
    onClick('pdf-export-cancel', hidePdfDialog);
    onClick('pdf-export-close', hidePdfDialog);
  }

  // ---- PowerPoint import ----------------------------------------------------------------------

  // The import's page half lives in its own module; it fills the loss list
  // and the file this deck came from, which are the editor's shared state.
  let pptxImporter = null;

  function importPptx(path, options) {
    const make = window.PptxImport && window.PptxImport.create;
    if (typeof make !== 'function') return Promise.reject(new Error('the PowerPoint import is not part of this build'));
    if (!pptxImporter) {
      pptxImporter = make({
        invoke, toast, log, openEditor: ctx.opening.openEditor, showSaveStatus: ctx.saving.showSaveStatus, doc: document,
        state: {
          get file() { return ctx.pptxFile; },
          set file(value) { ctx.pptxFile = value; },
          set losses(value) { ctx.pptxLosses = value; },
          set answered(value) { ctx.pptxLossesAnswered = value; },
          set reported(value) { ctx.pptxReported = value; },
          get ready() { return ctx.pptxLossesReady; },
          set ready(value) { ctx.pptxLossesReady = value; },
        },
      });
    }
    return pptxImporter.importPptx(path, options);
  }

  function exportToPptx(options) {
    return canWritePptx() ? ctx.exporter.exportToPptx(options) : Promise.resolve(false);
  }

  return Object.freeze({
    initExporter,
    canExportPdf,
    canWritePptx,
    importPptx,
    exportToPptx,
  });
});
