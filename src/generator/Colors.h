#pragma once

// A stored colour (0x00BBGGRR, system colours resolved) as Qt draws it, and back.

#include "model/SlideShow.h"

#include <QColor>

namespace generator {

QColor ToQColor(model::TColor color);
model::TColor FromQColor(QColor color);

} // namespace generator
