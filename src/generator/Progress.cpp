#include "Progress.h"

// The interface is header-only; this unit anchors the library target until
// the first generator sources join it.
