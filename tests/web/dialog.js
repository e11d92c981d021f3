// The dialog as a student meets it in the page's terminal: the prompts, the
// terminal's text for a golden session (each answer echoed after the prompt
// that asked for it), and answers typed once their prompts are there.
'use strict';
const { waitForText } = require('./browser');

const prompts = [' Input real kind (4;8;16): ', 'Input file name (NO extension): ',
                 ' Input xStart, xEnd (0=stop), xStep: ', ' Another Range? (Y,y / char):'];

function screenText(stream) {
  const lines = stream.split('\r\n').map((line) => line.replace(/ +$/, ''));
  while (lines.length > 0 && lines[lines.length - 1] === '') lines.pop();
  return lines.join('\n');
}

// The terminal's text for console output `out` with each answer echoed
// after the prompt that asked for it, and the texts at each read.
function withEchoes(out, answers) {
  let text = '';
  let at = 0;
  const readsAt = [];
  for (const answer of answers) {
    let next = -1, length = 0;
    for (const prompt of prompts) {
      const found = out.indexOf(prompt, at);
      if (found >= 0 && (next < 0 || found < next)) [next, length] = [found, prompt.length];
    }
    if (next < 0) break;
    text += out.substring(at, next + length);
    readsAt.push(screenText(text));
    text += answer + '\r\n';
    at = next + length;
  }
  return { screen: screenText(text + out.substring(at)), readsAt };
}

// The console output up to and including the nth prompt (from 0) of `out`.
function upToPrompt(out, prompt) { return out.substring(0, out.indexOf(prompt) + prompt.length); }

async function typeLine(page, line) {
  if (line.length > 0) await page.keyboard.type(line);
  await page.keyboard.press('Enter');
}

// Types each answer once its prompt is on the screen; returns the screen the
// whole dialog gives.
async function answer(page, out, answers) {
  const expected = withEchoes(out, answers);
  for (let i = 0; i < expected.readsAt.length; ++i) {
    await waitForText(page, (text) => text === expected.readsAt[i], 'prompt ' + (i + 1));
    await typeLine(page, answers[i]);
  }
  return expected.screen;
}

module.exports = { prompts, screenText, withEchoes, upToPrompt, typeLine, answer };
