// Stand-in for the WhatsApp companion in tests. Speaks the companion's JSON
// lines on stdin/stdout and plays script.json from its working folder:
//
//   {"start": [step, ...],                      played once the process runs
//    "on": {"find_contact": [step, ...], ...},  played for each request of that method
//    "stdinEnd": "exit" | "stay"}               when input closes (default "exit")
//   or {"runs": [plan, plan, ...]}              one plan per start, the last repeats
//
// Steps: {"status": {...}} a status event; {"reply": {...}} a reply to the
// request being handled; {"echo": true} a found contact named after the
// query; {"line": {...}} any object as a line; {"raw": "text"} or
// {"rawHex": "ff0a"} bytes as they are; {"stderr": "text"}; {"wait": ms} or
// {"wait": {"arg": "name"}} (ms taken from the request's argument);
// {"waitFile": "name"} until the test creates that file beside the script;
// {"exit": code}.
//
// It leaves traces beside the script: pid.txt, runs.txt, argv.jsonl,
// requests.jsonl (every line received) and stdin-closed.
'use strict';

const fs = require('fs');
const path = require('path');

const dir = process.cwd();
const trace = (name) => path.join(dir, name);

let script = {};
try {
  script = JSON.parse(fs.readFileSync(trace('script.json'), 'utf8'));
} catch (e) {
  script = {};
}
let run = 0;
try {
  run = parseInt(fs.readFileSync(trace('runs.txt'), 'utf8'), 10) || 0;
} catch (e) {
  run = 0;
}
fs.writeFileSync(trace('runs.txt'), String(run + 1));
fs.writeFileSync(trace('pid.txt'), String(process.pid));
fs.appendFileSync(trace('argv.jsonl'), JSON.stringify({ argv: process.argv.slice(1), cwd: process.cwd() }) + '\n');
const plan = Array.isArray(script.runs) ? script.runs[Math.min(run, script.runs.length - 1)] : script;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const writeLine = (object) => process.stdout.write(JSON.stringify(object) + '\n');

async function play(steps, request) {
  for (const step of steps || []) {
    if ('wait' in step) {
      const ms = typeof step.wait === 'number' ? step.wait : Number((request && request.args || {})[step.wait.arg]) || 0;
      await sleep(ms);
    } else if ('waitFile' in step) {
      while (!fs.existsSync(trace(step.waitFile)))
        await sleep(10);
    } else if ('status' in step) {
      writeLine(Object.assign({ event: 'status' }, step.status));
    } else if ('reply' in step) {
      writeLine(Object.assign({ id: request ? request.id : null }, step.reply));
    } else if ('echo' in step) {
      const query = String((request && request.args || {}).query);
      writeLine({ id: request.id, ok: true, result: { contacts: [{ id: query, name: query }] } });
    } else if ('line' in step) {
      writeLine(step.line);
    } else if ('raw' in step) {
      process.stdout.write(step.raw);
    } else if ('rawHex' in step) {
      process.stdout.write(Buffer.from(step.rawHex, 'hex'));
    } else if ('stderr' in step) {
      process.stderr.write(step.stderr);
    } else if ('exit' in step) {
      // Let pending output reach the pipe first.
      process.stdout.write('', () => process.exit(step.exit));
      await new Promise(() => {});
    }
  }
}

let pending = Buffer.alloc(0);
process.stdin.on('data', (chunk) => {
  pending = Buffer.concat([pending, chunk]);
  let end;
  while ((end = pending.indexOf(10)) >= 0) {
    const line = pending.subarray(0, end).toString('utf8');
    pending = pending.subarray(end + 1);
    fs.appendFileSync(trace('requests.jsonl'), line + '\n');
    let request;
    try {
      request = JSON.parse(line);
    } catch (e) {
      continue;
    }
    play((plan.on || {})[request.method], request);
  }
});
process.stdin.on('end', () => {
  fs.writeFileSync(trace('stdin-closed'), '1');
  if (plan.stdinEnd === 'stay') {
    setInterval(() => {}, 1000); // ignores the closed input, as a stuck companion would
  } else {
    process.exit(0);
  }
});

play(plan.start);
