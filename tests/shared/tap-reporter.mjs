// node's TAP, followed by one line per skipped test with its file, its
// place among the suites and its reason:
//
//   # skipped: tests/e2e/window-ops.test.js › minimises: no window manager is installed
//
// The summary's "# skipped N" says how many; these lines say which and why,
// so a skip is read as what it is rather than counted as a pass.
import path from 'node:path';
import { tap } from 'node:test/reporters';

export default async function* tapWithSkips(source) {
  const skipped = [];
  // Per file, the names of the tests now running, by depth.
  const running = new Map();
  const where = (data) => {
    const file = data.file ? path.relative(process.cwd(), data.file) : '';
    const names = (running.get(data.file) || []).slice(0, data.nesting);
    return [file, ...names, data.name].filter(Boolean).join(' › ');
  };
  async function* watched() {
    for await (const event of source) {
      const { type, data } = event;
      if (type === 'test:start') {
        const names = running.get(data.file) || [];
        names.length = data.nesting;
        names.push(data.name);
        running.set(data.file, names);
      } else if ((type === 'test:pass' || type === 'test:fail') && (data.skip !== undefined || data.todo !== undefined)) {
        const reason = data.skip !== undefined ? data.skip : 'todo' + (typeof data.todo === 'string' ? ': ' + data.todo : '');
        skipped.push(where(data) + ': ' + (typeof reason === 'string' && reason ? reason : 'no reason given'));
      }
      yield event;
    }
  }
  yield* tap(watched());
  for (const line of skipped) yield '# skipped: ' + line.replace(/\n/g, ' ') + '\n';
}
