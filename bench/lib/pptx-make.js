'use strict';
// PowerPoint files made for measuring and for the program checks: one
// slide holding a chart of n points, n shapes, or an equation nested n
// deep, packed for real. Each part is small beside what it asks the import
// to do, which is what a hostile file looks like.

const JSZip = require('jszip');
const { rgbPng } = require('./deck');

const NS = ' xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"' +
  ' xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"' +
  ' xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main"';
const REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships/';

function slideXml(tree) {
  return '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<p:sld' + NS + '><p:cSld><p:spTree>' +
    '<p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>' +
    tree + '</p:spTree></p:cSld></p:sld>';
}

function textBox(id, text, x, y) {
  return '<p:sp><p:nvSpPr><p:cNvPr id="' + id + '" name="Box ' + id + '"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr>' +
    '<p:spPr><a:xfrm><a:off x="' + x + '" y="' + y + '"/><a:ext cx="400000" cy="200000"/></a:xfrm>' +
    '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom><a:solidFill><a:srgbClr val="4472C4"/></a:solidFill></p:spPr>' +
    '<p:txBody><a:bodyPr/><a:p><a:r><a:rPr lang="en-US"/><a:t>' + text + '</a:t></a:r></a:p></p:txBody></p:sp>';
}

// A line chart of one series of `points` values with text categories.
function chartXml(points) {
  const cats = [];
  const vals = [];
  for (let i = 0; i < points; i += 1) {
    cats.push('<c:pt idx="' + i + '"><c:v>P' + i + '</c:v></c:pt>');
    vals.push('<c:pt idx="' + i + '"><c:v>' + ((i * 37) % 1000) + '</c:v></c:pt>');
  }
  return '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>' +
    '<c:chartSpace xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart"' +
    ' xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><c:chart><c:plotArea>' +
    '<c:lineChart><c:grouping val="standard"/><c:ser><c:idx val="0"/><c:order val="0"/>' +
    '<c:tx><c:strRef><c:f>Sheet1!$B$1</c:f><c:strCache><c:ptCount val="1"/><c:pt idx="0"><c:v>Values</c:v></c:pt>' +
    '</c:strCache></c:strRef></c:tx>' +
    '<c:cat><c:strRef><c:f>Sheet1!$A$2</c:f><c:strCache><c:ptCount val="' + points + '"/>' + cats.join('') +
    '</c:strCache></c:strRef></c:cat>' +
    '<c:val><c:numRef><c:f>Sheet1!$B$2</c:f><c:numCache><c:formatCode>General</c:formatCode><c:ptCount val="' +
    points + '"/>' + vals.join('') + '</c:numCache></c:numRef></c:val></c:ser>' +
    '<c:axId val="1"/><c:axId val="2"/></c:lineChart>' +
    '<c:catAx><c:axId val="1"/><c:scaling><c:orientation val="minMax"/></c:scaling><c:axPos val="b"/></c:catAx>' +
    '<c:valAx><c:axId val="2"/><c:scaling><c:orientation val="minMax"/></c:scaling><c:axPos val="l"/></c:valAx>' +
    '</c:plotArea></c:chart></c:chartSpace>';
}

function chartFrame() {
  return '<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id="2" name="Chart"/><p:cNvGraphicFramePr/><p:nvPr/>' +
    '</p:nvGraphicFramePr><p:xfrm><a:off x="500000" y="500000"/><a:ext cx="8000000" cy="5000000"/></p:xfrm>' +
    '<a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/chart">' +
    '<c:chart xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart" r:id="rId2"/>' +
    '</a:graphicData></a:graphic></p:graphicFrame>';
}

// An equation `depth` fractions deep, each numerator holding the next and
// each denominator its own number (so the part packs no tighter than a
// real file's would).
function mathBox(depth) {
  const open = '<m:f><m:num>'.repeat(depth);
  let close = '';
  for (let i = depth; i > 0; i -= 1) close += '</m:num><m:den><m:r><m:t>' + ((i * 7919) % 100003) + '</m:t></m:r></m:den></m:f>';
  return '<p:sp><p:nvSpPr><p:cNvPr id="2" name="Math"/><p:cNvSpPr txBox="1"/><p:nvPr/></p:nvSpPr>' +
    '<p:spPr><a:xfrm><a:off x="500000" y="500000"/><a:ext cx="8000000" cy="2000000"/></a:xfrm></p:spPr>' +
    '<p:txBody><a:bodyPr/><a:p><a14:m xmlns:a14="http://schemas.microsoft.com/office/drawing/2010/main">' +
    '<m:oMathPara xmlns:m="http://schemas.openxmlformats.org/officeDocument/2006/math"><m:oMath>' +
    open + '<m:r><m:t>1</m:t></m:r>' + close + '</m:oMath></m:oMathPara></a14:m></a:p></p:txBody></p:sp>';
}

// A slide as a person makes one: a title, a line of text, a 3 x 3 table
// and a picture, the picture's relationship being rId2.
function deckSlideXml(k) {
  const cell = (t) => '<a:tc><a:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:rPr lang="en-US"/><a:t>' + t +
    '</a:t></a:r></a:p></a:txBody><a:tcPr/></a:tc>';
  const row = (r) => '<a:tr h="370840">' + [1, 2, 3].map((c) => cell('R' + r + 'C' + c + ' of ' + k)).join('') + '</a:tr>';
  const table = '<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id="4" name="Table"/><p:cNvGraphicFramePr/><p:nvPr/>' +
    '</p:nvGraphicFramePr><p:xfrm><a:off x="600000" y="4200000"/><a:ext cx="5400000" cy="1112520"/></p:xfrm>' +
    '<a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/table"><a:tbl>' +
    '<a:tblPr firstRow="1" bandRow="1"/><a:tblGrid><a:gridCol w="1800000"/><a:gridCol w="1800000"/><a:gridCol w="1800000"/></a:tblGrid>' +
    row(1) + row(2) + row(3) + '</a:tbl></a:graphicData></a:graphic></p:graphicFrame>';
  const title = '<p:sp><p:nvSpPr><p:cNvPr id="2" name="Title"/><p:cNvSpPr/><p:nvPr><p:ph type="title"/></p:nvPr></p:nvSpPr>' +
    '<p:spPr><a:xfrm><a:off x="600000" y="300000"/><a:ext cx="11000000" cy="900000"/></a:xfrm></p:spPr>' +
    '<p:txBody><a:bodyPr/><a:p><a:r><a:rPr lang="en-US" sz="3600"/><a:t>Slide ' + k + ' of the quarter</a:t></a:r></a:p></p:txBody></p:sp>';
  const text = '<p:sp><p:nvSpPr><p:cNvPr id="3" name="Text"/><p:cNvSpPr txBox="1"/><p:nvPr/></p:nvSpPr>' +
    '<p:spPr><a:xfrm><a:off x="600000" y="1400000"/><a:ext cx="5400000" cy="2600000"/></a:xfrm></p:spPr>' +
    '<p:txBody><a:bodyPr/><a:p><a:r><a:rPr lang="en-US" sz="2000"/><a:t>What slide ' + k +
    ' says, in a sentence or two of plain text.</a:t></a:r></a:p></p:txBody></p:sp>';
  const picture = '<p:pic><p:nvPicPr><p:cNvPr id="5" name="Picture"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr>' +
    '<p:blipFill><a:blip r:embed="rId2"/><a:stretch><a:fillRect/></a:stretch></p:blipFill>' +
    '<p:spPr><a:xfrm><a:off x="6400000" y="1400000"/><a:ext cx="5000000" cy="5000000"/></a:xfrm>' +
    '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></p:spPr></p:pic>';
  return slideXml(title + text + table + picture);
}

// A PNG of about `bytes` bytes whose pixels are a quarter noise and the
// rest flat, stored without compression inside the PNG: the picture a
// camera or a screenshot tool might leave, which the zip packs about 4:1.
function photoPng(bytes, seed) {
  const zlib = require('node:zlib');
  const side = Math.max(8, Math.floor(Math.sqrt(bytes / 3)));
  const raw = Buffer.alloc(side * (side * 3 + 1));
  let x = seed * 2654435761 >>> 0;
  for (let y = 0; y < side; y += 1) {
    const at = y * (side * 3 + 1);
    const noisy = Math.floor(side * 3 * 0.22);
    for (let i = 1; i <= noisy; i += 1) {
      x ^= x << 13; x >>>= 0; x ^= x >>> 17; x ^= x << 5; x >>>= 0;
      raw[at + i] = x & 255;
    }
    raw.fill((seed + y) & 255, at + 1 + noisy, at + 1 + side * 3);
  }
  return rgbPng(side, zlib.deflateSync(raw, { level: 0 }));
}

// A presentation of `slides` slides as deckSlideXml makes them, each with a
// picture of its own of about `pictureBytes` bytes.
async function makeDeckPptx(slides, pictureBytes) {
  const zip = new JSZip();
  const ids = [];
  const presRels = [];
  const overrides = [];
  for (let k = 1; k <= slides; k += 1) {
    ids.push('<p:sldId id="' + (255 + k) + '" r:id="rId' + (k + 1) + '"/>');
    presRels.push('<Relationship Id="rId' + (k + 1) + '" Type="' + REL + 'slide" Target="slides/slide' + k + '.xml"/>');
    overrides.push('<Override PartName="/ppt/slides/slide' + k + '.xml" ContentType="application/vnd.openxmlformats-officedocument.presentationml.slide+xml"/>');
    zip.file('ppt/slides/slide' + k + '.xml', deckSlideXml(k));
    zip.file('ppt/slides/_rels/slide' + k + '.xml.rels', '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
      '<Relationship Id="rId2" Type="' + REL + 'image" Target="../media/image' + k + '.png"/></Relationships>');
    zip.file('ppt/media/image' + k + '.png', photoPng(pictureBytes, k));
  }
  zip.file('[Content_Types].xml', '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>' +
    '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' +
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>' +
    '<Default Extension="xml" ContentType="application/xml"/><Default Extension="png" ContentType="image/png"/>' +
    '<Override PartName="/ppt/presentation.xml" ContentType="application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml"/>' +
    overrides.join('') + '</Types>');
  zip.file('_rels/.rels', '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
    '<Relationship Id="rId1" Type="' + REL + 'officeDocument" Target="ppt/presentation.xml"/></Relationships>');
  zip.file('ppt/presentation.xml', '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<p:presentation' + NS +
    '><p:sldIdLst>' + ids.join('') + '</p:sldIdLst><p:sldSz cx="12192000" cy="6858000"/></p:presentation>');
  zip.file('ppt/_rels/presentation.xml.rels', '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
    presRels.join('') + '</Relationships>');
  return zip.generateAsync({ type: 'nodebuffer', compression: 'DEFLATE', compressionOptions: { level: 6 } });
}

/**
 * The bytes of a one-slide presentation. `what`: {chartPoints}, {shapes} or
 * {mathDepth}; `title` goes into a text box of its own.
 */
async function makePptx(what) {
  const zip = new JSZip();
  zip.file('[Content_Types].xml', '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>' +
    '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' +
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>' +
    '<Default Extension="xml" ContentType="application/xml"/>' +
    '<Override PartName="/ppt/presentation.xml" ContentType="application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml"/>' +
    '<Override PartName="/ppt/slides/slide1.xml" ContentType="application/vnd.openxmlformats-officedocument.presentationml.slide+xml"/>' +
    (what.chartPoints ? '<Override PartName="/ppt/charts/chart1.xml" ContentType="application/vnd.openxmlformats-officedocument.drawingml.chart+xml"/>' : '') +
    '</Types>');
  zip.file('_rels/.rels', '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
    '<Relationship Id="rId1" Type="' + REL + 'officeDocument" Target="ppt/presentation.xml"/></Relationships>');
  zip.file('ppt/presentation.xml', '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<p:presentation' + NS +
    '><p:sldIdLst><p:sldId id="256" r:id="rId2"/></p:sldIdLst><p:sldSz cx="12192000" cy="6858000"/></p:presentation>');
  zip.file('ppt/_rels/presentation.xml.rels', '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
    '<Relationship Id="rId2" Type="' + REL + 'slide" Target="slides/slide1.xml"/></Relationships>');
  let tree = '';
  if (what.chartPoints) {
    tree = chartFrame();
    zip.file('ppt/charts/chart1.xml', chartXml(what.chartPoints));
    zip.file('ppt/slides/_rels/slide1.xml.rels', '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
      '<Relationship Id="rId2" Type="' + REL + 'chart" Target="../charts/chart1.xml"/></Relationships>');
  } else if (what.shapes) {
    const parts = [];
    for (let i = 0; i < what.shapes; i += 1) {
      parts.push(textBox(i + 2, 'S' + i, (i * 9973) % 11000000, (i * 7919) % 6400000));
    }
    tree = parts.join('');
  } else if (what.mathDepth) {
    tree = mathBox(what.mathDepth);
  }
  zip.file('ppt/slides/slide1.xml', slideXml(tree));
  return zip.generateAsync({ type: 'nodebuffer', compression: 'DEFLATE', compressionOptions: { level: 9 } });
}

module.exports = { makePptx, makeDeckPptx };

if (require.main === module) {
  // node bench/lib/pptx-make.js <file> chart|shapes|math <n>
  // node bench/lib/pptx-make.js <file> deck <slides> [picture bytes, default 1 MB]
  const [file, kind, n, pictureBytes] = process.argv.slice(2);
  const key = { chart: 'chartPoints', shapes: 'shapes', math: 'mathDepth' }[kind];
  if (!file || !(key || kind === 'deck') || !(Number(n) > 0)) {
    process.stderr.write('usage: pptx-make.js <file> chart|shapes|math <n>, or <file> deck <slides> [picture bytes]\n');
    process.exit(2);
  }
  const made = kind === 'deck' ? makeDeckPptx(Number(n), Number(pictureBytes) || 1048576) : makePptx({ [key]: Number(n) });
  made.then((bytes) => require('node:fs').writeFileSync(file, bytes));
}
