'use strict';
// The end-to-end tests' own reading of a PowerPoint package held in JSZip:
// references decoded, attributes by local name, relationship targets
// resolved, and the slide parts in the presentation's order; and the
// content types part a package the tests make carries, as PowerPoint's do.

function decode(text) {
  return text.replace(/&(#x[0-9a-fA-F]+|#[0-9]+|amp|lt|gt|quot|apos);/g, (all, name) => {
    if (name[0] === '#') return String.fromCodePoint(name[1] === 'x' ? parseInt(name.slice(2), 16) : parseInt(name.slice(1), 10));
    return { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'" }[name];
  });
}

function attr(tag, name) {
  const m = new RegExp('\\s(?:[\\w]+:)?' + name + '="([^"]*)"').exec(tag);
  return m ? decode(m[1]) : undefined;
}

function resolve(folder, target) {
  const parts = target.startsWith('/') ? [] : folder.split('/');
  for (const p of target.replace(/^\//, '').split('/')) {
    if (p === '..') parts.pop();
    else if (p !== '.' && p !== '') parts.push(p);
  }
  return parts.join('/');
}

async function text(zip, name) {
  const f = zip.file(name);
  return f ? f.async('string') : undefined;
}

async function rels(zip, part) {
  const slash = part.lastIndexOf('/');
  const xml = await text(zip, part.slice(0, slash) + '/_rels/' + part.slice(slash + 1) + '.rels');
  const out = {};
  for (const m of (xml || '').matchAll(/<Relationship\b[^>]*>/g)) out[attr(m[0], 'Id')] = attr(m[0], 'Target');
  return out;
}

async function slideParts(zip) {
  const pres = await text(zip, 'ppt/presentation.xml');
  const r = await rels(zip, 'ppt/presentation.xml');
  const parts = [];
  for (const m of pres.matchAll(/<p:sldId\b[^>]*\sr:id="([^"]*)"[^>]*>/g)) {
    const target = r[m[1]];
    if (target && zip.file(resolve('ppt', target))) parts.push(resolve('ppt', target));
  }
  return parts;
}

const PML = 'application/vnd.openxmlformats-officedocument.presentationml.';
const TYPES = [
  [/^ppt\/presentation\.xml$/, PML + 'presentation.main+xml'],
  [/^ppt\/slides\/[^/]+\.xml$/, PML + 'slide+xml'],
  [/^ppt\/slideLayouts\/[^/]+\.xml$/, PML + 'slideLayout+xml'],
  [/^ppt\/slideMasters\/[^/]+\.xml$/, PML + 'slideMaster+xml'],
  [/^ppt\/notesSlides\/[^/]+\.xml$/, PML + 'notesSlide+xml'],
  [/^ppt\/theme\/[^/]+\.xml$/, 'application/vnd.openxmlformats-officedocument.theme+xml'],
];

// "[Content_Types].xml" for a package of these part names.
function contentTypes(names) {
  const overrides = names.map((name) => {
    const type = TYPES.find(([pattern]) => pattern.test(name));
    return type ? '<Override PartName="/' + name + '" ContentType="' + type[1] + '"/>' : '';
  });
  return '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n' +
    '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' +
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>' +
    '<Default Extension="xml" ContentType="application/xml"/>' +
    '<Default Extension="png" ContentType="image/png"/>' + overrides.join('') + '</Types>';
}

// Adds the content types part to a package made in JSZip.
function typed(zip) {
  const names = Object.keys(zip.files).filter((name) => !zip.files[name].dir);
  zip.file('[Content_Types].xml', contentTypes(names));
  return zip;
}

// Every relationship reference (r:id, r:embed, r:link, a chart's
// externalData...) that a part of the package holds in its tags and that
// the part's own relationships lack, as "{part} names {id}". An empty id
// names no relationship.
async function unresolvedReferences(zip) {
  const out = [];
  for (const name of Object.keys(zip.files)) {
    if (zip.files[name].dir || !/\.xml$/i.test(name) || !name.includes('/')) continue;
    const xml = await text(zip, name);
    const ids = await rels(zip, name);
    for (const tag of xml.matchAll(/<[A-Za-z][^>]*>/g)) {
      for (const m of tag[0].matchAll(/\sr:[A-Za-z0-9]+="([^"]*)"/g)) {
        if (m[1] !== '' && !Object.prototype.hasOwnProperty.call(ids, m[1])) out.push(name + ' names ' + m[1]);
      }
    }
  }
  return out;
}

module.exports = { decode, attr, resolve, text, rels, slideParts, contentTypes, typed, unresolvedReferences };
