// Sends a message to the native handler and shows its reply (or why there is none).
const hostName = 'com.brolt.nesk.safari';

const replyView = document.getElementById('reply');
const messageField = document.getElementById('message');

// Resolves to the reply as JSON text; the reply is also shown on the page.
async function sendToHost(message) {
  replyView.classList.remove('failed');
  replyView.textContent = '…';
  try {
    const reply = JSON.stringify(await chrome.runtime.sendNativeMessage(hostName, message));
    replyView.textContent = reply;
    return reply;
  } catch (error) {
    replyView.classList.add('failed');
    replyView.textContent = String(error && error.message ? error.message : error);
    throw error;
  }
}

document.getElementById('send').addEventListener('click', () => {
  let message;
  try {
    message = JSON.parse(messageField.value);
  } catch (error) {
    replyView.classList.add('failed');
    replyView.textContent = `Not JSON: ${error.message}`;
    return;
  }
  if (message === null || typeof message !== 'object' || Array.isArray(message)) {
    replyView.classList.add('failed');
    replyView.textContent = 'A message is a JSON object, such as {}';
    return;
  }
  sendToHost(message).catch(() => {});
});

window.sendToHost = sendToHost;
