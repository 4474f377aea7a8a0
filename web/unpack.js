// The page's program unpacked: the byte-aligned LZ77 format of tools/make_web_wasm (literal
// runs and matches, numbers 7 bits a byte, lowest first), at once on the page's thread, in
// native copies: it runs before the engine has compiled it, where a loop over each byte
// would cost milliseconds.

// The `size` bytes that the packed bytes `data` hold.
function unpack(data, size) {
  const out = new Uint8Array(size);
  let at = 0;
  let position = 0;
  const number = () => {
    let value = data[position++];
    if (value < 0x80) return value;
    value &= 0x7F;
    for (let shift = 7; ; shift += 7) {
      const byte = data[position++];
      value |= (byte & 0x7F) << shift;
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
    // A match longer than its distance repeats itself: copied in pieces of the distance,
    // each piece doubling what repeats.
    for (let copied = 0; copied < length;) {
      const piece = Math.min(length - copied, at + copied - from);
      out.copyWithin(at + copied, from, from + piece);
      copied += piece;
    }
    at += length;
  }
  return out;
}

if (typeof module === "object") {
  module.exports = { unpack };
}
