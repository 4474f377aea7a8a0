// web/unpack.js under node:test: hand-packed streams for each case of the format (literals
// alone, a match far back, a match overlapping its own output, numbers of several bytes,
// nothing at all), and the page's program as the build packed it.
//
// Environment: QMK_WEB_WASM (build/web/program.wasm) and QMK_WEB_WASM_SCRIPT
// (build/web/wasm.js), where the page is built.
"use strict";

const assert = require("node:assert/strict");
const fs = require("node:fs");
const { test } = require("node:test");
const { unpack } = require("../../web/unpack.js");

const ascii = (text) => [...Buffer.from(text)];
const run = (byte, count) => Array(count).fill(byte);
// [what, packed bytes, the bytes they hold]
const Cases = [
  ["nothing", [0], []],
  ["literals alone", [3, ...ascii("QMK")], ascii("QMK")],
  ["a match of the shortest length, then literals",
   [5, ...ascii("Text "), 0, 4, 1, ...ascii("!")], ascii("Text Text!")],
  ["a match overlapping its own output (a run)", [1, 0xB3, 96, 0, 0], run(0xB3, 101)],
  ["numbers of two bytes (200 literals, a match 150 back)",
   [0xC8, 0x01, ...run(7, 100), ...run(9, 100), 0, 0x95, 0x01, 0],
   [...run(7, 100), ...run(9, 100), ...run(7, 4)]],
];

test("unpack: each case of the format", () => {
  for (const [what, packed, bytes] of Cases) {
    assert.deepEqual([...unpack(new Uint8Array(packed), bytes.length)], bytes, what);
  }
});

test("the page's program, as the build packed it, unpacks to the WebAssembly em++ made",
     { skip: !process.env.QMK_WEB_WASM_SCRIPT }, () => {
  const wasm = fs.readFileSync(process.env.QMK_WEB_WASM);
  const script = fs.readFileSync(process.env.QMK_WEB_WASM_SCRIPT, "utf8");
  const { QmkWasm, QmkWasmSize } = new Function(`${script}; return { QmkWasm, QmkWasmSize };`)();
  assert.equal(QmkWasmSize, wasm.length);
  assert.ok(QmkWasm.length < wasm.length * 4 / 3 * 0.85, "packed");
  assert.deepEqual(Buffer.from(unpack(new Uint8Array(Buffer.from(QmkWasm, "base64")), QmkWasmSize)), wasm);
});
