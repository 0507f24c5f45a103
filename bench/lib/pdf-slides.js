'use strict';
// The slides the PDF benchmark exports: a title, a list that enters late,
// a table, a shape, a picture and a canvas a script draws, on a gradient.

const PNG = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';

function slideHtml(k) {
  return '<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><title>Slide ' + k + '</title><style>' +
    'html, body { margin: 0; width: 100%; height: 100%; overflow: hidden; }' +
    'body { background: linear-gradient(135deg, #fdfbf5, #e9e2d0); font-family: "DejaVu Sans", sans-serif; color: #1d2a35; }' +
    'h1 { font-size: 6vmin; margin: 6vmin 8vmin 2vmin; } li, td { font-size: 3vmin; } ul, table { margin: 0 8vmin; }' +
    '@keyframes enter { from { opacity: 0; transform: translateY(6vmin); } to { opacity: 1; transform: none; } }' +
    '.enter { animation: enter 0.6s ease-out 0.3s both; }' +
    '.art { position: absolute; right: 8vmin; top: 30vmin; display: flex; gap: 3vmin; align-items: center; }' +
    '</style></head><body>' +
    '<h1 data-od-role="title">Part ' + k + ': what we learned</h1>' +
    '<ul data-od-role="bullets" data-od-anim="fade-in" class="enter"><li>Revenue grew by ' + (k % 9 + 2) + ' per cent</li>' +
    '<li>Costs fell in every region</li><li>Churn halved since the spring</li></ul>' +
    '<table data-od-role="table" style="margin-top: 3vmin; border-collapse: collapse">' +
    '<tr><th>Region</th><th>Q1</th><th>Q2</th></tr><tr><td>Northern</td><td>' + k + '</td><td>' + (k + 3) + '</td></tr>' +
    '<tr><td>Southern</td><td>' + (2 * k) + '</td><td>' + (2 * k + 1) + '</td></tr></table>' +
    '<div class="art"><svg data-od-role="shape" data-od-shape="ellipse" viewBox="0 0 100 100" style="width: 14vmin; height: 14vmin">' +
    '<ellipse cx="50" cy="50" rx="48" ry="48" fill="#5b3fa8"/></svg>' +
    '<img src="' + PNG + '" alt="" style="width: 14vmin; height: 14vmin; background: #c0392b">' +
    '<canvas id="c" width="200" height="200" style="width: 14vmin; height: 14vmin"></canvas></div>' +
    '<script>const g = document.getElementById("c").getContext("2d"); g.fillStyle = "#2e86c1";' +
    ' g.beginPath(); g.arc(100, 100, 90, 0, 7); g.fill();</script></body></html>';
}

function slidesOf(count) {
  return Array.from({ length: count }, (_, i) => ({
    file: 'slide-' + (i + 1) + '.html', title: 'Part ' + (i + 1), transition: 'fade', html: slideHtml(i + 1),
  }));
}

module.exports = { slideHtml, slidesOf };
