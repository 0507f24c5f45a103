'use strict';
// LibreOffice Impress and poppler as the tests' second reader of a
// PowerPoint file: the file converted to PDF headless, with a profile of
// its own and under a time limit, then its pages counted and read.

const fs = require('node:fs');
const path = require('node:path');
const { spawn, spawnSync } = require('node:child_process');

const TOOLS = ['soffice', 'pdftotext', 'pdfinfo', 'pdftoppm'];
const CONVERT_MS = 180000;

/** Why the tools cannot be used here, or null. */
function missingTools() {
  const missing = TOOLS.filter((t) => spawnSync('sh', ['-c', 'command -v ' + t]).status !== 0);
  return missing.length ? missing.join(', ') + ' not installed (scripts/setup.sh installs libreoffice-impress and poppler-utils)' : null;
}

// The PDF filter with hidden slides printed as well.
const WITH_HIDDEN = 'pdf:impress_pdf_Export:{"ExportHiddenSlides":{"type":"boolean","value":"true"}}';

/** The PDF LibreOffice makes of `file` in `outdir`: its visible slides, or every slide with `hidden`. */
function toPdf(file, outdir, { hidden = false } = {}) {
  const profile = fs.mkdtempSync(path.join(outdir, 'profile-'));
  return new Promise((resolve, reject) => {
    const child = spawn('soffice', ['-env:UserInstallation=file://' + profile, '--headless', '--norestore',
      '--convert-to', hidden ? WITH_HIDDEN : 'pdf',
      '--outdir', outdir, file], { stdio: ['ignore', 'pipe', 'pipe'], detached: true });
    let said = '';
    child.stdout.on('data', (d) => { said += d; });
    child.stderr.on('data', (d) => { said += d; });
    const timer = setTimeout(() => {
      try {
        process.kill(-child.pid, 'SIGKILL');
      } catch (_) {
        // gone already
      }
      reject(new Error('LibreOffice took more than ' + CONVERT_MS / 1000 + ' s: ' + said));
    }, CONVERT_MS);
    child.on('exit', (code) => {
      clearTimeout(timer);
      const pdf = path.join(outdir, path.basename(file).replace(/\.pptx$/, '.pdf'));
      if (code === 0 && fs.existsSync(pdf)) resolve(pdf);
      else reject(new Error('LibreOffice did not convert ' + file + ' (' + code + '): ' + said));
    });
  });
}

const pageCount = (pdf) => Number(/Pages:\s+(\d+)/.exec(spawnSync('pdfinfo', [pdf], { encoding: 'utf8' }).stdout)[1]);
const pageText = (pdf, k) => spawnSync('pdftotext', ['-f', String(k), '-l', String(k), '-layout', pdf, '-'], { encoding: 'utf8' }).stdout;

module.exports = { missingTools, toPdf, pageCount, pageText };
