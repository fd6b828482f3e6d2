// Runs a scenario in the page as a user would, through the page's own handlers: each text typed
// into its field, each button clicked, each box closed with OK once it shows. Hands back the
// events and the fields' texts at the end. Called by WebDriver's asynchronous script.
const [actions, done] = [arguments[0], arguments[arguments.length - 1]];
const events = [];
const dialog = document.getElementById('message');
const text = document.getElementById('message-text');
const pause = () => new Promise((resolve) => setTimeout(resolve, 0));
(async () => {
  for (const action of actions) {
    if (action.set) {
      for (const [field, value] of Object.entries(action.set)) {
        const input = document.getElementById(field);
        input.focus();
        input.value = value;
        input.dispatchEvent(new Event('input', {bubbles: true}));
      }
      continue;
    }
    events.push({press: action.press});
    document.getElementById(action.press).click();
    while (document.body.dataset.busy === 'true') {
      if (dialog.open) {
        const kind = dialog.classList.contains('failure') ? 'failure' : 'message';
        events.push({[kind]: text.textContent});
        document.getElementById('message-ok').click();
      }
      await pause();
    }
  }
  const fields = {};
  for (const input of document.querySelectorAll('#Form1 input[data-field]')) {
    fields[input.dataset.field] = input.value;
  }
  done({events, fields});
})();
