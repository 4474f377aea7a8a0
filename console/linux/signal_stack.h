// A stack of its own for the signal handlers: after a stack overflow the stack that
// overflowed has no room left for the handler that puts the terminal back.
#pragma once

// Gives the calling thread an alternate signal stack, once; handlers installed with
// SA_ONSTACK then run on it. Returns false when the system refuses it (the handlers then
// run on the ordinary stack, and a stack overflow ends the process without them).
bool use_alternate_signal_stack();
