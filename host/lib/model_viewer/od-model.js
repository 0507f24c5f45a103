/* OvraDeck 3D model viewer: draws the glTF and GLB models of a slide with
 * WebGL, in any browser, with nothing from the application. Decks carry a
 * copy as viewer/od-model.js; each model's sidecar script may put its bytes
 * in window.__odModels first, for slides opened straight from disk. */
(function () {
  'use strict';
  if (window.__odModelViewer) return;
  window.__odModelViewer = true;

  var COMPONENT = { 5120: Int8Array, 5121: Uint8Array, 5122: Int16Array, 5123: Uint16Array, 5125: Uint32Array, 5126: Float32Array };
  var SIZE = { SCALAR: 1, VEC2: 2, VEC3: 3, VEC4: 4, MAT2: 4, MAT3: 9, MAT4: 16 };
  var NOTE_STYLE = 'position:absolute;inset:0;display:flex;align-items:center;justify-content:center;' +
    'text-align:center;padding:1em;font:italic 1.6vmin/1.4 system-ui,sans-serif;opacity:0.65;';

  // ---- reading ------------------------------------------------------------

  function parseGLB(bytes) {
    var u8 = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
    var view = new DataView(u8.buffer, u8.byteOffset, u8.byteLength);
    if (u8.byteLength < 12 || view.getUint32(0, true) !== 0x46546c67) throw new Error('not a GLB file');
    var version = view.getUint32(4, true);
    if (version !== 2) throw new Error('unsupported GLB version ' + version);
    var total = Math.min(view.getUint32(8, true), u8.byteLength);
    var json = null;
    var bin = null;
    var at = 12;
    while (at + 8 <= total) {
      var length = view.getUint32(at, true);
      var type = view.getUint32(at + 4, true);
      var start = at + 8;
      var end = Math.min(start + length, u8.byteLength);
      if (type === 0x4e4f534a) json = JSON.parse(new TextDecoder('utf-8').decode(u8.subarray(start, end)));
      else if (type === 0x004e4942) bin = u8.slice(start, end);
      at = start + Math.ceil(length / 4) * 4;
    }
    if (!json) throw new Error('GLB has no JSON chunk');
    return { json: json, bin: bin };
  }

  // Percent escapes are bytes, one each, whatever they spell: %FF is the
  // byte 255, not a broken UTF-8 sequence. A character written as itself
  // stands for its UTF-8 bytes, as a browser reads the address.
  function percentBytes(text) {
    var out = new Uint8Array(text.length * 3);
    var n = 0;
    var encoder = null;
    for (var i = 0; i < text.length; i++) {
      var c = text.charCodeAt(i);
      if (c === 37 && /^[0-9a-fA-F]{2}$/.test(text.substr(i + 1, 2))) {
        out[n++] = parseInt(text.substr(i + 1, 2), 16);
        i += 2;
      } else if (c < 0x80) {
        out[n++] = c;
      } else {
        var cp = text.codePointAt(i);
        if (cp > 0xffff) i++;
        encoder = encoder || new TextEncoder();
        var bytes = encoder.encode(String.fromCodePoint(cp));
        out.set(bytes, n);
        n += bytes.length;
      }
    }
    return out.slice(0, n);
  }

  function decodeDataUri(uri) {
    var comma = uri.indexOf(',');
    var media = uri.slice(5, comma < 0 ? uri.length : comma);
    var rest = comma < 0 ? '' : uri.slice(comma + 1);
    if (!/;base64/i.test(media)) return percentBytes(rest);
    var text;
    try {
      text = atob(rest);
    } catch (err) {
      throw new Error('the model\'s data address is not valid base64');
    }
    var out = new Uint8Array(text.length);
    for (var i = 0; i < text.length; i++) out[i] = text.charCodeAt(i);
    return out;
  }

  // A whole number from the file, its default when absent, else NaN.
  function whole(value, fallback) {
    if (value === undefined) return fallback;
    return Number.isInteger(value) ? value : NaN;
  }

  function totalBytes(buffers) {
    var sum = 0;
    for (var i = 0; i < buffers.length; i++) sum += buffers[i] ? buffers[i].byteLength : 0;
    return sum;
  }

  // Every accessor is measured against the bytes that hold it before
  // anything is allocated: a count is only a claim of the file.
  function readAccessor(doc, buffers, index) {
    var acc = (doc.accessors || [])[index];
    if (!acc) throw new Error('accessor ' + index + ' is missing');
    var Type = COMPONENT[acc.componentType];
    var size = SIZE[acc.type];
    var count = acc.count;
    if (!Type || !size || !Number.isInteger(count) || count < 0) throw new Error('unsupported accessor layout');
    var packed = size * Type.BYTES_PER_ELEMENT;
    var past = new Error('accessor ' + index + ' runs past its data');
    if (acc.bufferView === undefined) {
      // No view: all zeros, yet never more values than the model has bytes.
      if (count * packed > totalBytes(buffers)) throw past;
      return new Type(count * size);
    }
    var bv = (doc.bufferViews || [])[acc.bufferView];
    var buf = bv ? buffers[bv.buffer] : null;
    if (!buf) throw past;
    var viewStart = whole(bv.byteOffset, 0);
    var viewLength = whole(bv.byteLength, buf.byteLength - viewStart);
    var stride = whole(bv.byteStride, 0) || packed;
    var offset = whole(acc.byteOffset, 0);
    // Anything but whole numbers of bytes inside the buffer is past the data.
    if (!(viewStart >= 0 && viewLength >= 0 && stride > 0 && offset >= 0) || viewStart + viewLength > buf.byteLength) throw past;
    if (count > 0 && offset + (count - 1) * stride + packed > viewLength) throw past;
    var out = new Type(count * size);
    var bytes = new Uint8Array(out.buffer);
    var start = viewStart + offset;
    if (stride === packed) {
      bytes.set(buf.subarray(start, start + count * packed));
      return out;
    }
    for (var i = 0; i < count; i++) {
      var at = start + i * stride;
      bytes.set(buf.subarray(at, at + packed), i * packed);
    }
    return out;
  }

  // ---- matrices, column-major ------------------------------------------

  function identity() { return [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]; }

  function multiply(a, b) {
    var o = new Array(16);
    for (var c = 0; c < 4; c++) {
      for (var r = 0; r < 4; r++) {
        var s = 0;
        for (var k = 0; k < 4; k++) s += a[k * 4 + r] * b[c * 4 + k];
        o[c * 4 + r] = s;
      }
    }
    return o;
  }

  function compose(t, q, s) {
    var x = q[0], y = q[1], z = q[2], w = q[3];
    return [
      (1 - 2 * (y * y + z * z)) * s[0], 2 * (x * y + z * w) * s[0], 2 * (x * z - y * w) * s[0], 0,
      2 * (x * y - z * w) * s[1], (1 - 2 * (x * x + z * z)) * s[1], 2 * (y * z + x * w) * s[1], 0,
      2 * (x * z + y * w) * s[2], 2 * (y * z - x * w) * s[2], (1 - 2 * (x * x + y * y)) * s[2], 0,
      t[0], t[1], t[2], 1,
    ];
  }

  function localMatrix(node) {
    if (Array.isArray(node.matrix) && node.matrix.length === 16) return node.matrix.slice();
    return compose(node.translation || [0, 0, 0], node.rotation || [0, 0, 0, 1], node.scale || [1, 1, 1]);
  }

  // The inverse transpose of the upper 3x3, row by row; identity when singular.
  function normalMatrix(m) {
    var a = m[0], b = m[4], c = m[8], d = m[1], e = m[5], f = m[9], g = m[2], h = m[6], i = m[10];
    var A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    var det = a * A + b * B + c * C;
    if (!det) return [1, 0, 0, 0, 1, 0, 0, 0, 1];
    var inv = 1 / det;
    return [A * inv, B * inv, C * inv,
      -(b * i - c * h) * inv, (a * i - c * g) * inv, -(a * h - b * g) * inv,
      (b * f - c * e) * inv, -(a * f - c * d) * inv, (a * e - b * d) * inv];
  }

  // Drawn node instances and walk steps are capped: a chain of diamonds (two
  // parents sharing one child, again and again) doubles the instances at
  // every link, and would freeze the page long before it ran out of nodes.
  var INSTANCE_LIMIT = 100000;

  function flattenNodes(doc) {
    var nodes = Array.isArray(doc.nodes) ? doc.nodes : [];
    var scene = (doc.scenes || [])[doc.scene || 0];
    var roots = scene && Array.isArray(scene.nodes) && scene.nodes.length ? scene.nodes : nodes.map(function (_, i) { return i; });
    var limit = Math.max(INSTANCE_LIMIT, nodes.length);
    var out = [];
    var onPath = new Uint8Array(nodes.length);
    var stack = [];
    var visits = 0;
    // A node already on the current path is its own ancestor: skipped, so a
    // cycle ends the walk instead of hanging it.
    function enter(index, parent) {
      if (!Number.isInteger(index) || index < 0 || index >= nodes.length || !nodes[index] || onPath[index]) return;
      if (++visits > limit) throw new Error('the model repeats its nodes too often');
      var node = nodes[index];
      var world = multiply(parent, localMatrix(node));
      if (node.mesh !== undefined) out.push({ node: node, matrix: world });
      onPath[index] = 1;
      stack.push({ index: index, world: world, children: Array.isArray(node.children) ? node.children : [], next: 0 });
    }
    roots.forEach(function (root) {
      enter(root, identity());
      while (stack.length) {
        var top = stack[stack.length - 1];
        if (top.next < top.children.length) {
          enter(top.children[top.next++], top.world);
        } else {
          onPath[top.index] = 0;
          stack.pop();
        }
      }
    });
    return out;
  }

  function computeNormals(positions, indices) {
    var n = new Float32Array(positions.length);
    var count = indices ? indices.length : positions.length / 3;
    for (var t = 0; t + 2 < count; t += 3) {
      var ia = indices ? indices[t] : t, ib = indices ? indices[t + 1] : t + 1, ic = indices ? indices[t + 2] : t + 2;
      var ax = positions[ia * 3], ay = positions[ia * 3 + 1], az = positions[ia * 3 + 2];
      var ux = positions[ib * 3] - ax, uy = positions[ib * 3 + 1] - ay, uz = positions[ib * 3 + 2] - az;
      var vx = positions[ic * 3] - ax, vy = positions[ic * 3 + 1] - ay, vz = positions[ic * 3 + 2] - az;
      var cx = uy * vz - uz * vy, cy = uz * vx - ux * vz, cz = ux * vy - uy * vx;
      [ia, ib, ic].forEach(function (v) { n[v * 3] += cx; n[v * 3 + 1] += cy; n[v * 3 + 2] += cz; });
    }
    for (var i = 0; i < n.length; i += 3) {
      var len = Math.hypot(n[i], n[i + 1], n[i + 2]);
      if (len > 0) { n[i] /= len; n[i + 1] /= len; n[i + 2] /= len; }
    }
    return n;
  }

  function buildPrimitives(doc, buffers) {
    var prims = [];
    var min = [Infinity, Infinity, Infinity];
    var max = [-Infinity, -Infinity, -Infinity];
    flattenNodes(doc).forEach(function (entry) {
      var m = entry.matrix;
      var nm = normalMatrix(m);
      var mesh = (doc.meshes || [])[entry.node.mesh];
      if (!mesh) return;
      (mesh.primitives || []).forEach(function (p) {
        var attrs = p.attributes || {};
        if ((p.mode !== undefined && p.mode !== 4) || attrs.POSITION === undefined) return;
        var local = readAccessor(doc, buffers, attrs.POSITION);
        var count = local.length / 3;
        var pos = new Float32Array(local.length);
        for (var v = 0; v < count; v++) {
          var x = local[v * 3], y = local[v * 3 + 1], z = local[v * 3 + 2];
          for (var k = 0; k < 3; k++) {
            var w = m[k] * x + m[4 + k] * y + m[8 + k] * z + m[12 + k];
            pos[v * 3 + k] = w;
            if (w < min[k]) min[k] = w;
            if (w > max[k]) max[k] = w;
          }
        }
        var indices = p.indices !== undefined ? Uint32Array.from(readAccessor(doc, buffers, p.indices)) : null;
        var normals;
        if (attrs.NORMAL !== undefined) {
          var src = readAccessor(doc, buffers, attrs.NORMAL);
          normals = new Float32Array(src.length);
          for (var j = 0; j + 2 < src.length; j += 3) {
            var a = src[j], b = src[j + 1], c = src[j + 2];
            var nx = nm[0] * a + nm[1] * b + nm[2] * c;
            var ny = nm[3] * a + nm[4] * b + nm[5] * c;
            var nz = nm[6] * a + nm[7] * b + nm[8] * c;
            var l = Math.hypot(nx, ny, nz) || 1;
            normals[j] = nx / l; normals[j + 1] = ny / l; normals[j + 2] = nz / l;
          }
        } else {
          normals = computeNormals(pos, indices);
        }
        var colors = null;
        if (attrs.COLOR_0 !== undefined) {
          var acc = doc.accessors[attrs.COLOR_0];
          var raw = readAccessor(doc, buffers, attrs.COLOR_0);
          var per = SIZE[acc.type];
          var scale = acc.componentType === 5121 ? 1 / 255 : acc.componentType === 5123 ? 1 / 65535 : 1;
          colors = new Float32Array(count * 3);
          for (var q = 0; q < count; q++) {
            for (var r = 0; r < 3; r++) colors[q * 3 + r] = raw[q * per + r] * scale;
          }
        }
        var material = (doc.materials || [])[p.material] || {};
        var pbr = material.pbrMetallicRoughness || {};
        prims.push({
          positions: pos, normals: normals, colors: colors, indices: indices, count: count,
          color: pbr.baseColorFactor || [0.82, 0.84, 0.88, 1], doubleSided: !!material.doubleSided,
        });
      });
    });
    if (!prims.length) throw new Error('the model has no drawable geometry');
    return { primitives: prims, min: min, max: max };
  }

  async function resolveBuffers(doc, bin, base) {
    var out = [];
    var list = doc.buffers || [];
    for (var i = 0; i < list.length; i++) {
      var uri = list[i].uri;
      if (uri === undefined) {
        if (!bin) throw new Error('buffer ' + i + ' has no data');
        out.push(bin);
      } else if (/^data:/i.test(uri)) {
        out.push(decodeDataUri(uri));
      } else {
        if (!base) throw new Error('external buffer ' + uri + ' cannot be resolved here');
        var res = await fetch(new URL(uri, base).href);
        if (!res.ok) throw new Error('could not read ' + uri);
        out.push(new Uint8Array(await res.arrayBuffer()));
      }
    }
    return out;
  }

  // ---- drawing ------------------------------------------------------------

  var VERTEX = 'attribute vec3 aPos;attribute vec3 aNormal;attribute vec3 aColor;uniform mat4 uView;uniform mat4 uProj;' +
    'varying vec3 vNormal;varying vec3 vColor;void main(){vNormal=mat3(uView)*aNormal;vColor=aColor;' +
    'gl_Position=uProj*uView*vec4(aPos,1.0);}';
  var FRAGMENT = 'precision mediump float;varying vec3 vNormal;varying vec3 vColor;uniform vec4 uBase;void main(){' +
    'vec3 n=normalize(vNormal);if(!gl_FrontFacing)n=-n;' +
    'float lit=0.32+0.62*max(dot(n,normalize(vec3(0.4,0.7,0.8))),0.0)+0.18*max(dot(n,normalize(vec3(-0.6,0.2,0.5))),0.0);' +
    'float rim=pow(1.0-max(dot(n,vec3(0.0,0.0,1.0)),0.0),3.0)*0.18;' +
    'gl_FragColor=vec4(uBase.rgb*vColor*lit+rim,uBase.a);}';

  function compile(gl, type, source) {
    var s = gl.createShader(type);
    gl.shaderSource(s, source);
    gl.compileShader(s);
    if (!gl.getShaderParameter(s, gl.COMPILE_STATUS)) throw new Error(gl.getShaderInfoLog(s) || 'shader failed to compile');
    return s;
  }

  function prepare(canvas, model) {
    var opts = { antialias: true, alpha: true, preserveDrawingBuffer: true };
    var gl = canvas.getContext('webgl', opts) || canvas.getContext('experimental-webgl', { preserveDrawingBuffer: true });
    if (!gl) throw new Error('WebGL is unavailable');
    var wide = !!gl.getExtension('OES_element_index_uint');
    var program = gl.createProgram();
    gl.attachShader(program, compile(gl, gl.VERTEX_SHADER, VERTEX));
    gl.attachShader(program, compile(gl, gl.FRAGMENT_SHADER, FRAGMENT));
    gl.linkProgram(program);
    if (!gl.getProgramParameter(program, gl.LINK_STATUS)) throw new Error(gl.getProgramInfoLog(program) || 'program failed to link');
    var loc = {
      pos: gl.getAttribLocation(program, 'aPos'), normal: gl.getAttribLocation(program, 'aNormal'),
      color: gl.getAttribLocation(program, 'aColor'), view: gl.getUniformLocation(program, 'uView'),
      proj: gl.getUniformLocation(program, 'uProj'), base: gl.getUniformLocation(program, 'uBase'),
    };
    function buffer(target, data) {
      var b = gl.createBuffer();
      gl.bindBuffer(target, b);
      gl.bufferData(target, data, gl.STATIC_DRAW);
      return b;
    }
    var parts = model.primitives.map(function (p) {
      var part = { p: p, pos: buffer(gl.ARRAY_BUFFER, p.positions), normal: buffer(gl.ARRAY_BUFFER, p.normals) };
      if (p.colors) part.color = buffer(gl.ARRAY_BUFFER, p.colors);
      if (p.indices && (wide || p.count <= 65535)) {
        part.index = buffer(gl.ELEMENT_ARRAY_BUFFER, wide ? p.indices : Uint16Array.from(p.indices));
        part.indexType = wide ? gl.UNSIGNED_INT : gl.UNSIGNED_SHORT;
      }
      return part;
    });
    gl.enable(gl.DEPTH_TEST);
    return { gl: gl, program: program, loc: loc, parts: parts };
  }

  function lookAt(eye, c) {
    var fx = c[0] - eye[0], fy = c[1] - eye[1], fz = c[2] - eye[2];
    var fl = Math.hypot(fx, fy, fz) || 1; fx /= fl; fy /= fl; fz /= fl;
    var sx = -fz, sy = 0, sz = fx;
    var sl = Math.hypot(sx, sy, sz) || 1; sx /= sl; sz /= sl;
    var ux = sy * fz - sz * fy, uy = sz * fx - sx * fz, uz = sx * fy - sy * fx;
    return [sx, ux, -fx, 0, sy, uy, -fy, 0, sz, uz, -fz, 0,
      -(sx * eye[0] + sy * eye[1] + sz * eye[2]), -(ux * eye[0] + uy * eye[1] + uz * eye[2]),
      fx * eye[0] + fy * eye[1] + fz * eye[2], 1];
  }

  function perspective(fovy, aspect, near, far) {
    var f = 1 / Math.tan(fovy / 2);
    return [f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, (far + near) / (near - far), -1, 0, 0, (2 * far * near) / (near - far), 0];
  }

  function draw(ctx, model, cam, canvas) {
    var gl = ctx.gl;
    var centre = [0, 1, 2].map(function (k) { return (model.min[k] + model.max[k]) / 2; });
    var radius = Math.max(Math.hypot(model.max[0] - model.min[0], model.max[1] - model.min[1], model.max[2] - model.min[2]) / 2, 0.0001);
    var distance = radius * cam.zoom * 3.0;
    var eye = [centre[0] + distance * Math.cos(cam.pitch) * Math.sin(cam.yaw), centre[1] + distance * Math.sin(cam.pitch),
      centre[2] + distance * Math.cos(cam.pitch) * Math.cos(cam.yaw)];
    gl.viewport(0, 0, canvas.width, canvas.height);
    gl.clearColor(0, 0, 0, 0);
    gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);
    gl.useProgram(ctx.program);
    gl.uniformMatrix4fv(ctx.loc.view, false, new Float32Array(lookAt(eye, centre)));
    gl.uniformMatrix4fv(ctx.loc.proj, false, new Float32Array(perspective(35 * Math.PI / 180,
      canvas.width / Math.max(canvas.height, 1), Math.max(distance - 4 * radius, 0.01 * radius), distance + 6 * radius)));
    ctx.parts.forEach(function (part) {
      var p = part.p;
      if (p.doubleSided) gl.disable(gl.CULL_FACE); else gl.enable(gl.CULL_FACE);
      gl.uniform4fv(ctx.loc.base, p.color);
      gl.bindBuffer(gl.ARRAY_BUFFER, part.pos);
      gl.enableVertexAttribArray(ctx.loc.pos);
      gl.vertexAttribPointer(ctx.loc.pos, 3, gl.FLOAT, false, 0, 0);
      gl.bindBuffer(gl.ARRAY_BUFFER, part.normal);
      gl.enableVertexAttribArray(ctx.loc.normal);
      gl.vertexAttribPointer(ctx.loc.normal, 3, gl.FLOAT, false, 0, 0);
      if (part.color) {
        gl.bindBuffer(gl.ARRAY_BUFFER, part.color);
        gl.enableVertexAttribArray(ctx.loc.color);
        gl.vertexAttribPointer(ctx.loc.color, 3, gl.FLOAT, false, 0, 0);
      } else {
        gl.disableVertexAttribArray(ctx.loc.color);
        gl.vertexAttrib3f(ctx.loc.color, 1, 1, 1);
      }
      if (part.index) {
        gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, part.index);
        gl.drawElements(gl.TRIANGLES, p.indices.length, part.indexType, 0);
      } else {
        gl.drawArrays(gl.TRIANGLES, 0, p.count);
      }
    });
  }

  // ---- hosts --------------------------------------------------------------

  function note(host, kind, text) {
    var el = host.querySelector('[data-od-model-note]');
    if (!kind) { if (el) el.remove(); return; }
    if (!el) {
      el = document.createElement('div');
      el.setAttribute('style', NOTE_STYLE);
      host.appendChild(el);
    }
    el.setAttribute('data-od-model-note', kind);
    el.textContent = text;
  }

  function number(host, name, fallback) {
    var v = parseFloat(host.getAttribute(name));
    return isFinite(v) ? v : fallback;
  }

  async function load(path) {
    var registry = window.__odModels || {};
    var bytes;
    var base = null;
    if (Object.prototype.hasOwnProperty.call(registry, path)) {
      bytes = decodeDataUri(registry[path]);
    } else if (/^data:/i.test(path)) {
      bytes = decodeDataUri(path);
    } else {
      var res;
      try {
        res = await fetch(path);
      } catch (err) {
        if (location.protocol === 'file:') {
          throw new Error('a browser will not read a local file from a page opened off disk. Serve the folder over http, or open the deck in OvraDeck');
        }
        throw err;
      }
      if (!res.ok) throw new Error('could not read the model file');
      bytes = new Uint8Array(await res.arrayBuffer());
      base = new URL(path, location.href).href;
    }
    var doc;
    var bin = null;
    if (bytes.length >= 4 && String.fromCharCode(bytes[0], bytes[1], bytes[2], bytes[3]) === 'glTF') {
      var glb = parseGLB(bytes);
      doc = glb.json;
      bin = glb.bin;
    } else {
      doc = JSON.parse(new TextDecoder('utf-8').decode(bytes));
    }
    return buildPrimitives(doc, await resolveBuffers(doc, bin, base));
  }

  function mount(host) {
    if (host.getAttribute('data-od-model-mounted') === '1') return;
    host.setAttribute('data-od-model-mounted', '1');
    if (getComputedStyle(host).position === 'static') host.style.position = 'relative';
    if (host.hasAttribute('data-od-model-error')) { note(host, 'error', host.getAttribute('data-od-model-error')); return; }
    var path = host.getAttribute('data-od-model');
    if (!path) return;
    var canvas = host.querySelector('canvas');
    if (!canvas) { note(host, 'error', 'This model has no canvas to draw into'); return; }
    note(host, 'info', 'Loading model...');
    load(path).then(function (model) {
      var ctx;
      try {
        ctx = prepare(canvas, model);
      } catch (err) {
        note(host, 'error', '3D is unavailable here: ' + err.message);
        return;
      }
      note(host, null);
      show(host, canvas, ctx, model);
    }, function (err) {
      note(host, 'error', 'Model could not be shown: ' + (err && err.message ? err.message : err));
    });
  }

  function show(host, canvas, ctx, model) {
    var cam = { yaw: number(host, 'data-od-model-yaw', 0.6), pitch: number(host, 'data-od-model-pitch', 0.35),
      zoom: number(host, 'data-od-model-zoom', 1) };
    var spin = host.getAttribute('data-od-model-autorotate') === '1';
    var dragging = null;
    var pending = false;
    function frame() {
      pending = false;
      var ratio = Math.min(window.devicePixelRatio || 1, 2);
      canvas.width = Math.max(1, Math.round(host.clientWidth * ratio));
      canvas.height = Math.max(1, Math.round(host.clientHeight * ratio));
      if (spin && !dragging) cam.yaw += 0.005;
      draw(ctx, model, cam, canvas);
      if (spin) request();
    }
    function request() {
      if (pending) return;
      pending = true;
      requestAnimationFrame(frame);
    }
    canvas.style.touchAction = 'none';
    canvas.style.cursor = 'grab';
    canvas.addEventListener('pointerdown', function (e) {
      dragging = { x: e.clientX, y: e.clientY };
      // A pointer the browser does not know as active cannot be captured;
      // the drag still turns the model while the pointer stays on it.
      try { canvas.setPointerCapture(e.pointerId); } catch (err) { /* not capturable */ }
      canvas.style.cursor = 'grabbing';
    });
    canvas.addEventListener('pointermove', function (e) {
      if (!dragging) return;
      cam.yaw -= (e.clientX - dragging.x) * 0.01;
      cam.pitch = Math.max(-1.5, Math.min(1.5, cam.pitch + (e.clientY - dragging.y) * 0.01));
      dragging = { x: e.clientX, y: e.clientY };
      request();
    });
    function release() { dragging = null; canvas.style.cursor = 'grab'; request(); }
    canvas.addEventListener('pointerup', release);
    canvas.addEventListener('pointercancel', release);
    canvas.addEventListener('wheel', function (e) {
      e.preventDefault();
      cam.zoom = Math.max(0.3, Math.min(4, cam.zoom * (e.deltaY > 0 ? 1.1 : 0.9)));
      request();
    }, { passive: false });
    if (window.ResizeObserver) new ResizeObserver(request).observe(host);
    else window.addEventListener('resize', request);
    request();
  }

  function mountAll() {
    document.querySelectorAll('[data-od-model],[data-od-model-error]').forEach(mount);
  }

  window.OdModel = { parseGLB: parseGLB, readAccessor: readAccessor, buildPrimitives: buildPrimitives,
    flattenNodes: flattenNodes, computeNormals: computeNormals, mount: mount };

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', mountAll);
  else mountAll();
  if (window.MutationObserver) {
    new MutationObserver(function (records) {
      if (records.some(function (r) { return r.addedNodes.length; })) mountAll();
    }).observe(document.documentElement, { childList: true, subtree: true });
  }
})();
