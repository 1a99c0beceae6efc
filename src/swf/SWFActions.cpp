#include "SWFActions.h"

namespace swf {} // namespace swf
