/* The File page's Account pane: who is signed in on this computer, its
 * Sign in and Sign out buttons, and the step a sign-in is at, with Cancel. The sign-in itself, its steps and the
 * account's calls are the account module (`Account`); this file says what
 * they did. Without the account module the pane is left as it is. */
Editor.controller('accountPane', function (ctx) {
  'use strict';

  const { el, log, messageOf, toast } = ctx.common;

  // Pages beside the pane that speak of the account (the name saved
  // documents record) listen for this and ask again.
  const CHANGED = 'ovraoffice-account-changed';

  async function refreshAccountUI() {
    const account = window.Account;
    if (!account) return;
    const name = await account.whoAmI();
    const signIn = el('account-signin');
    if (signIn) signIn.hidden = !!name;
    const signOut = el('account-signout');
    if (signOut) signOut.hidden = !name;
    const who = el('account-who');
    if (who) {
      const reason = name ? null : account.signOutReason();
      who.textContent = name
        ? 'Signed in as ' + name + ' on this computer.'
        : reason ? 'Not signed in on this computer. ' + reason : 'Not signed in on this computer.';
    }
    const rail = el('bs-account-who');
    if (rail) rail.textContent = name || 'Sign In';
    window.dispatchEvent(new Event(CHANGED));
  }

  // For the callers that only start a redraw: a failure is logged.
  function redraw() {
    return refreshAccountUI().catch((err) => log('refreshAccountUI failed:', err));
  }

  // The sign-in's step, shown under the buttons the person pressed for as
  // long as it lasts, with Cancel while it waits on the browser; its end,
  // when that is a failure, stays there too.
  function showStep(text, { cancel = false, failed = false } = {}) {
    const box = el('account-step');
    if (!box) return;
    el('account-step-text').textContent = text;
    el('account-step-cancel').hidden = !cancel;
    box.classList.toggle('failed', failed);
    box.hidden = false;
  }

  function hideStep() {
    const box = el('account-step');
    if (box) box.hidden = true;
  }

  // Each press is an attempt; only the latest one speaks. One ended by
  // Cancel or replaced by another press ends without a word.
  let attempt = 0;

  async function signInToAccount() {
    const account = window.Account;
    if (!account) return;
    const mine = ++attempt;
    const current = () => mine === attempt;
    toast('Opening your browser to sign in...', 'info');
    showStep('Opening your browser to sign in...', { cancel: true });
    try {
      const name = await account.signIn((step) => {
        if (!current()) return;
        toast(step, 'info');
        // The exchange that follows the browser cannot be called back.
        showStep(step, { cancel: step !== 'Finishing...' });
      });
      if (!current()) return;
      hideStep();
      toast('Signed in as ' + name, 'success');
      await redraw();
    } catch (err) {
      if (!current()) return;
      log('signIn error:', err);
      showStep(messageOf(err), { failed: true });
      toast(messageOf(err), 'error');
    }
  }

  function cancelSignIn() {
    const account = window.Account;
    attempt += 1;
    hideStep();
    if (account && typeof account.cancelSignIn === 'function') {
      account.cancelSignIn().catch((err) => log('cancelSignIn failed:', err));
    }
  }

  async function signOutOfAccount() {
    const account = window.Account;
    if (!account) return;
    await account.signOut();
    await redraw();
    toast('Signed out on this computer', 'success');
  }

  return { refreshAccountUI, redraw, signInToAccount, cancelSignIn, signOutOfAccount };
});
