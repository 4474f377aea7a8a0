// web/inflate.js under node:test against node's own zlib: every kind of deflate block (stored,
// fixed, dynamic; Huffman codes alone and run-length matches), empty and long inputs,
// matches that overlap their own output, and the page's program as the build compresses it.
//
// Environment: QMK_WEB_WASM (build/web/program.wasm) and QMK_WEB_WASM_SCRIPT
// (build/web/wasm.js), where the page is built.
"use strict";

const assert = require("node:assert/strict");
const crypto = require("node:crypto");
const fs = require("node:fs");
const { test } = require("node:test");
const zlib = require("node:zlib");
const { inflate } = require("../../web/inflate.js");

const text = Buffer.from("Old Hot Key: (Alt) Q  New Hot Key:  Background Text: 1  ".repeat(400));
// [what, bytes]
const Inputs = [
  ["nothing", Buffer.alloc(0)],
  ["one byte", Buffer.from([0x2A])],
  ["text that repeats", text],
  ["a run of one byte (matches overlapping their output)", Buffer.alloc(70000, 0xB3)],
  ["random bytes over several stored blocks", crypto.randomBytes(150000)],
  ["every byte value", Buffer.from(Array.from({ length: 256 }, (_, i) => i))],
];
// [what, zlib options]
const Ways = [
  ["stored", { level: 0 }],
  ["fixed codes", { strategy: zlib.constants.Z_FIXED }],
  ["dynamic codes", { level: 9 }],
  ["Huffman codes alone", { strategy: zlib.constants.Z_HUFFMAN_ONLY }],
  ["run lengths", { strategy: zlib.constants.Z_RLE }],
];

test("inflate gives back what zlib deflated, every kind of block", () => {
  for (const [input, bytes] of Inputs) {
    for (const [way, options] of Ways) {
      const packed = new Uint8Array(zlib.deflateSync(bytes, options));
      assert.deepEqual(Buffer.from(inflate(packed, bytes.length)), bytes, `${input}, ${way}`);
    }
  }
});

test("the page's program, as the build compresses it, inflates to the WebAssembly em++ made",
     { skip: !process.env.QMK_WEB_WASM_SCRIPT }, () => {
  const wasm = fs.readFileSync(process.env.QMK_WEB_WASM);
  const script = fs.readFileSync(process.env.QMK_WEB_WASM_SCRIPT, "utf8");
  const { QmkWasm, QmkWasmSize } = new Function(`${script}; return { QmkWasm, QmkWasmSize };`)();
  assert.equal(QmkWasmSize, wasm.length);
  assert.ok(QmkWasm.length < wasm.length * 4 / 3 * 0.7, "compressed");
  assert.deepEqual(Buffer.from(inflate(new Uint8Array(Buffer.from(QmkWasm, "base64")), QmkWasmSize)), wasm);
});
