// The page's program unpacked: the byte-aligned LZ77 format of tools/make_web_wasm (literal
// runs and matches, numbers 7 bits a byte, lowest first), at once on the page's thread:
// native copies for the runs and for matches that do not overlap their own output.

// The `size` bytes that the packed bytes `data` hold.
function unpack(data, size) {
  const out = new Uint8Array(size);
  let at = 0;
  let position = 0;
  const number = () => {
    let value = 0;
    for (let shift = 0; ; shift += 7) {
      const byte = data[position++];
      value += (byte & 0x7F) * 2 ** shift;
      if (byte < 0x80) return value;
    }
  };
  while (at < size) {
    const literals = number();
    out.set(data.subarray(position, position + literals), at);
    position += literals;
    at += literals;
    if (at >= size) break;
    // The shortest match is 4 bytes; its distance back is at least 1.
    const length = number() + 4;
    const from = at - number() - 1;
    if (from + length <= at) {
      out.copyWithin(at, from, from + length);
    } else {
      for (let i = 0; i < length; ++i) out[at + i] = out[from + i];
    }
    at += length;
  }
  return out;
}

if (typeof module === "object") {
  module.exports = { unpack };
}
