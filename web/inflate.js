// Inflating the zlib format (RFC 1950 around RFC 1951's deflate), at once and on the page's
// thread: the page carries its program compressed, and the browser's DecompressionStream
// took about 45 ms to hand the bytes back (its stream's tasks wait behind the page's start),
// where this takes a few. Stored, fixed and dynamic blocks; the checksum is not checked (the
// bytes are the page's own, and WebAssembly.compile refuses a damaged module).

// The lengths (codes 257-285) and the distances (codes 0-29) of deflate: base and extra bits.
const InflateLengthBase = [];
const InflateLengthExtra = [];
const InflateDistanceBase = [];
const InflateDistanceExtra = [];
for (let code = 0, base = 3; code < 28; ++code) {
  const extra = code < 8 ? 0 : (code >> 2) - 1;
  InflateLengthBase.push(base);
  InflateLengthExtra.push(extra);
  base += 1 << extra;
}
InflateLengthBase.push(258);
InflateLengthExtra.push(0);
for (let code = 0, base = 1; code < 30; ++code) {
  const extra = code < 4 ? 0 : (code >> 1) - 1;
  InflateDistanceBase.push(base);
  InflateDistanceExtra.push(extra);
  base += 1 << extra;
}
// The longest codes looked up at once; longer ones are read bit by bit.
const InflateQuickBits = 10;
// The order in which a dynamic block gives the code lengths of its code length code.
const InflateCodeLengthOrder = [16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15];

// The `size` bytes that the zlib-format bytes `data` hold.
function inflate(data, size) {
  const out = new Uint8Array(size);
  let at = 0;
  let position = 2;  // past the zlib header
  let buffer = 0;  // bits read from `data` and not yet used, the first in bit 0
  let count = 0;  // how many
  const bits = (wanted) => {
    while (count < wanted) {
      buffer |= data[position++] << count;
      count += 8;
    }
    const value = buffer & ((1 << wanted) - 1);
    buffer >>>= wanted;
    count -= wanted;
    return value;
  };
  // A canonical Huffman code from the code length of each symbol (0: none): how many codes
  // of each length, the symbols in code order, and for the codes of up to InflateQuickBits
  // bits a table of every value the next InflateQuickBits bits can hold (the first bit in
  // bit 0): the symbol whose code those bits begin with, times 16, plus the code's length, or
  // 0 where the code is longer. Small tables: making a table of every code's full length
  // (up to 15 bits) took longer than inflating.
  const huffman = (lengths) => {
    const counts = new Uint16Array(16);
    const offsets = new Uint16Array(16);
    const symbols = new Uint16Array(lengths.length);
    const quick = new Uint16Array(1 << InflateQuickBits);
    for (const length of lengths) ++counts[length];
    counts[0] = 0;
    for (let length = 1; length < 16; ++length) {
      offsets[length] = offsets[length - 1] + counts[length - 1];
    }
    lengths.forEach((length, symbol) => {
      if (length) symbols[offsets[length]++] = symbol;
    });
    for (let length = 1, code = 0, index = 0; length <= InflateQuickBits; ++length) {
      for (let n = 0; n < counts[length]; ++n, ++code, ++index) {
        let reversed = 0;
        for (let i = 0; i < length; ++i) reversed |= ((code >> i) & 1) << (length - 1 - i);
        for (let value = reversed; value < quick.length; value += 1 << length) {
          quick[value] = (symbols[index] << 4) | length;
        }
      }
      code <<= 1;
    }
    return { counts, symbols, quick };
  };
  const decode = ({ counts, symbols, quick }) => {
    while (count < InflateQuickBits) {
      buffer |= (data[position++] | 0) << count;
      count += 8;
    }
    const entry = quick[buffer & ((1 << InflateQuickBits) - 1)];
    if (entry) {
      buffer >>>= entry & 15;
      count -= entry & 15;
      return entry >> 4;
    }
    // A longer code, bit by bit.
    let code = 0;
    let first = 0;
    let index = 0;
    for (let length = 1; length < 16; ++length) {
      if (!count) {
        buffer = data[position++] | 0;
        count = 8;
      }
      code |= buffer & 1;
      buffer >>>= 1;
      --count;
      if (code - first < counts[length]) return symbols[index + code - first];
      index += counts[length];
      first = (first + counts[length]) << 1;
      code <<= 1;
    }
    throw new Error("inflate: a code that no table has");
  };
  let last = 0;
  while (!last) {
    last = bits(1);
    const type = bits(2);
    if (type === 0) {
      // The rest of the byte is padding: a stored block starts on a byte.
      buffer = 0;
      count = 0;
      const length = data[position] | (data[position + 1] << 8);
      position += 4;
      out.set(data.subarray(position, position + length), at);
      position += length;
      at += length;
      continue;
    }
    let literals;
    let distances;
    if (type === 1) {
      literals = huffman(new Array(288).fill(8, 0, 144).fill(9, 144, 256).fill(7, 256, 280)
          .fill(8, 280, 288));
      distances = huffman(new Array(30).fill(5));
    } else {
      const literalCount = bits(5) + 257;
      const distanceCount = bits(5) + 1;
      const codeLengthCount = bits(4) + 4;
      const codeLengths = new Array(19).fill(0);
      for (let i = 0; i < codeLengthCount; ++i) codeLengths[InflateCodeLengthOrder[i]] = bits(3);
      const lengthCode = huffman(codeLengths);
      const lengths = [];
      while (lengths.length < literalCount + distanceCount) {
        const symbol = decode(lengthCode);
        if (symbol < 16) {
          lengths.push(symbol);
          continue;
        }
        const repeated = symbol === 16 ? lengths[lengths.length - 1] : 0;
        const times = symbol === 16 ? 3 + bits(2) : symbol === 17 ? 3 + bits(3) : 11 + bits(7);
        for (let i = 0; i < times; ++i) lengths.push(repeated);
      }
      literals = huffman(lengths.slice(0, literalCount));
      distances = huffman(lengths.slice(literalCount));
    }
    for (let symbol = decode(literals); symbol !== 256; symbol = decode(literals)) {
      if (symbol < 256) {
        out[at++] = symbol;
        continue;
      }
      const code = symbol - 257;
      const length = InflateLengthBase[code] + bits(InflateLengthExtra[code]);
      const distance = decode(distances);
      const from = at - InflateDistanceBase[distance] - bits(InflateDistanceExtra[distance]);
      for (let i = 0; i < length; ++i) out[at++] = out[from + i];
    }
  }
  return out;
}

if (typeof module === "object") {
  module.exports = { inflate };
}
