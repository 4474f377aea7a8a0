// The console session around the editor, as the program flow sees it. "Console" here is
// this layer of PC services (console/); on Linux it is a terminal or a virtual console
// underneath. The flow reaches the PC seam only through these calls, so that everything it
// may ask of the platform before and after the editor is in one short list.
#pragma once

// Takes over the console for the editor. Returns 0 when ready, or a one-line reason
// (no line end) why the console cannot be used; then nothing was changed.
const char* open_console();
// Puts the console back as it was found. Safe to call more than once.
void close_console();
// One line, without a line end, naming the keyboard layout keys will be read with and where
// that came from; 0 where the keys' places are read directly. Needs no open console.
const char* keyboard_layout_note();
