/* SlideFrame: a copy put into a frame replaces the slide there, whatever
 * that slide does.
 *
 * A frame's next document loads only if the one it replaces lets it: the
 * engine drops a frame's pending load as soon as the document still in the
 * frame starts a navigation of its own, even one the frame's policy then
 * refuses. A slide that sends its frame away (on a timer, say) kept the
 * canvas, the side preview or Presenter View's panes on itself while the
 * editor or the show went on to the next slide. The copy goes into a
 * browsing context of its own instead: the frame is taken out of the page,
 * given the copy and put back where it was, so the old slide, its timers
 * and its navigations end before the copy loads. The element itself stays,
 * with its listeners and attributes.
 */
(function (root) {
  'use strict';

  // `keepFocused`: a frame the person types into (the canvas) that holds
  // the focus keeps its browsing context, so the keys pressed in the slide
  // go on to its next copy and what the copy on its way out relays of them
  // is still the person's; taken out of the page, the frame would lose the
  // focus with its old copy.
  function put(frame, html, options) {
    const parent = frame.parentNode;
    const keep = !!(options && options.keepFocused) && frame.ownerDocument.activeElement === frame;
    if (!parent || keep) {
      frame.srcdoc = html;
      return;
    }
    const next = frame.nextSibling;
    parent.removeChild(frame);
    frame.srcdoc = html;
    parent.insertBefore(frame, next);
  }

  root.SlideFrame = Object.freeze({ put });
})(window);
