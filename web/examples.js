// Examples to click, and links that carry a session's answers. Both type
// their answers into the terminal as a person would: each one once its
// prompt is there, a character at a time. A link's answers sit in its
// fragment (#answers=...), which never reaches a server; opening such a link
// shows them, and they are typed only when the student presses the button.
// (Uses the globals of page.js: run, startRun, pageEvents.)
'use strict';

const examples = [
  { title: 'Worked example: 1 to 2 by 0.5, binary32', answers: ['4', 't', '1 2 0.5', 'n'] },
  { title: 'Around 1, binary32: the ULP doubles at 1',
    answers: ['4', 'one', '0.99999988 1 5.9604645e-8', 'y', '1 1.0000005 1.1920929e-7', 'n'] },
  { title: 'Around 1, binary64',
    answers: ['8', 'one', '0.99999999999999978 1 1.1102230246251565e-16', 'y',
              '1 1.000000000000001 2.220446049250313e-16', 'n'] },
  { title: 'Around 1, binary128',
    answers: ['16', 'one', '0.99999999999999999999999999999999981 1 9.629649721936179265279889712924637e-35', 'y',
              '1 1.0000000000000000000000000000000008 1.925929944387235853055977942584927e-34', 'n'] },
  { title: 'The smallest subnormals, binary32', answers: ['4', 'tiny', '1.4e-45 7e-45 1.4e-45', 'n'] },
  { title: 'The smallest subnormals, binary64',
    answers: ['8', 'tiny', '4.9406564584124654e-324 2.4703282292062327e-323 4.9406564584124654e-324', 'n'] },
  { title: 'The largest finite values, binary32', answers: ['4', 'huge', '3.4028233e38 3.4028235e38 2.0282409e31', 'n'] },
  { title: 'The largest finite values, binary64',
    answers: ['8', 'huge', '1.7976931348623155e308 1.7976931348623157e308 1.99584030953472e292', 'n'] },
];

// A link stays short enough for any browser, mail program or course page.
const longestLink = 2000;
const typingDelayMs = 25;

let typing = 0;  // the typing under way: a newer one stops it

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A fresh run, then each answer typed once the program asks for it.
async function typeAnswers(answers) {
  const mine = ++typing;
  startRun();
  const lineConsole = run.console;
  for (const answer of answers) {
    await lineConsole.nextRead();
    for (const character of answer) {
      if (typing !== mine || lineConsole.closed) return;
      lineConsole.take(character);
      await pause(typingDelayMs);
    }
    if (typing !== mine || lineConsole.closed) return;
    lineConsole.take('\r');
  }
}

function showExamples() {
  const list = document.getElementById('examples');
  for (const example of examples) {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = example.title;
    button.addEventListener('click', () => {
      if (run.tabulating && !confirm('A table is being written. Stop it and run this example?')) return;
      typeAnswers(example.answers);
    });
    const item = document.createElement('li');
    item.append(button);
    list.append(item);
  }
}

// ---- Links -----------------------------------------------------------------

function linkTo(answers) {
  return location.href.replace(/#.*$/, '') + '#answers=' + encodeURIComponent(answers.join('\n'));
}

// The answers a fragment carries: {answers} or {problem}.
function answersOf(fragment) {
  const found = /^#answers=(.*)$/s.exec(fragment);
  if (!found) return null;
  if (fragment.length > longestLink) return { problem: 'This link is longer than a link of this page may be.' };
  try {
    return { answers: decodeURIComponent(found[1]).split('\n') };
  } catch (error) {
    return { problem: 'This link is damaged: its answers cannot be read.' };
  }
}

function showLinkAnswers() {
  const carried = answersOf(location.hash);
  const section = document.getElementById('from-link');
  section.hidden = carried === null;
  if (carried === null) return;
  const list = document.getElementById('link-answers');
  const button = document.getElementById('run-link');
  list.replaceChildren(...(carried.answers || []).map((answer) => {
    const item = document.createElement('li');
    const code = document.createElement('code');
    code.textContent = answer === '' ? '(an empty line)' : answer;
    item.append(code);
    return item;
  }));
  const problem = document.getElementById('link-problem');
  problem.hidden = !carried.problem;
  problem.textContent = carried.problem || '';
  button.hidden = !carried.answers;
  button.onclick = () => {
    if (run.tabulating && !confirm('A table is being written. Stop it and type these answers?')) return;
    typeAnswers(carried.answers);
  };
}

// "Copy a link": the answers the program has read in this run.
function offerLink() {
  const button = document.getElementById('copy-link');
  const note = document.getElementById('link-note');
  const update = () => {
    const answers = run.console.answers;
    // (A link is never shorter than its answers: those too long are not encoded.)
    const tooLong = answers.reduce((length, answer) => length + answer.length + 1, 0) > longestLink ||
                    (answers.length > 0 && linkTo(answers).length > longestLink);
    button.disabled = answers.length === 0 || tooLong;
    button.title = tooLong ? 'These answers are too long for a link.' : '';
  };
  pageEvents.addEventListener('answer', update);
  pageEvents.addEventListener('ended', update);
  pageEvents.addEventListener('started', () => {
    update();
    note.textContent = '';
  });
  button.addEventListener('click', async () => {
    const link = linkTo(run.console.answers);
    try {
      await navigator.clipboard.writeText(link);
      note.textContent = 'Link copied: it types these ' + run.console.answers.length + ' answers when opened.';
    } catch (error) {
      note.textContent = 'Copy this link: ' + link;
    }
  });
  update();
}

showExamples();
showLinkAnswers();
window.addEventListener('hashchange', showLinkAnswers);
offerLink();
