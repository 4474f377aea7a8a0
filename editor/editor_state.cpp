// The one EditorState of the run, owned here; its way in from and out to the settings block
// is inline in the header.
#include "editor/editor_state.h"

EditorState editor_state;
