#pragma once

#include "BitsEngine.h"
#include "BitsReader.h"
#include "JsonWriter.h"

namespace swf {} // namespace swf
