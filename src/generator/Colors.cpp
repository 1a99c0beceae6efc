/*
 * Converts a stored colour to a QColor through the SWF RGB split, and packs a QColor's red, green
 * and blue back as 0x00BBGGRR.
 */
#include "generator/Colors.h"

#include "swf/SWFTools.h"

namespace generator {

QColor ToQColor(model::TColor color) {
    const swf::TSWFRGBRec rgb = swf::ColorToSWFRGB(color);
    return QColor(rgb.R, rgb.G, rgb.B);
}

model::TColor FromQColor(QColor color) {
    return model::TColor(color.red()) | model::TColor(color.green()) << 8 |
           model::TColor(color.blue()) << 16;
}

} // namespace generator
