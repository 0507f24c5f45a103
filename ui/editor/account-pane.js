/* The File page's Account pane: who is signed in on this computer, and its
 * Sign in and Sign out buttons. The sign-in itself, its steps and the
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

  async function signInToAccount() {
    const account = window.Account;
    if (!account) return;
    toast('Opening your browser to sign in...', 'info');
    try {
      const name = await account.signIn((step) => toast(step, 'info'));
      toast('Signed in as ' + name, 'success');
      await redraw();
    } catch (err) {
      log('signIn error:', err);
      toast(messageOf(err), 'error');
    }
  }

  async function signOutOfAccount() {
    const account = window.Account;
    if (!account) return;
    await account.signOut();
    await redraw();
    toast('Signed out on this computer', 'success');
  }

  return { refreshAccountUI, redraw, signInToAccount, signOutOfAccount };
});
