/*
 * Turns SWF colour-transform and matrix records into the values the player draws with, and looks
 * up placed objects by depth. A colour transform multiplies each channel, then adds to it, and
 * Apply clamps the result to 0 to 255.
 */
#include "player/DisplayList.h"

#include <algorithm>
#include <cmath>

namespace player {

namespace {

// 8.8 fixed point multiply terms.
constexpr double MultOne = 256.0;
constexpr double ChannelMax = 255.0;

int Channel(double value) {
    return int(std::lround(std::clamp(value, 0.0, ChannelMax)));
}

} // namespace

// Fields the record lacks stay at the identity, 1 and 0; the alpha terms are read only when the
// record has them.
TColorTransform TColorTransform::FromRec(const swf::TColorTransformRec& rec) {
    TColorTransform t;
    if (rec.HasMult) {
        // In 8.8 terms 256 is 1.0, so 128 halves a channel.
        t.MultR = rec.MultR / MultOne;
        t.MultG = rec.MultG / MultOne;
        t.MultB = rec.MultB / MultOne;
        if (rec.HasAlpha)
            t.MultA = rec.MultA / MultOne;
    }
    if (rec.HasAdd) {
        t.AddR = rec.AddR;
        t.AddG = rec.AddG;
        t.AddB = rec.AddB;
        if (rec.HasAlpha)
            t.AddA = rec.AddA;
    }
    return t;
}

bool TColorTransform::IsIdentity() const {
    return *this == TColorTransform{};
}

bool TColorTransform::IsAlphaOnly() const {
    TColorTransform t = *this;
    // Ignores only the alpha multiplier, so an alpha add term still makes the result false.
    t.MultA = 1;
    return t.IsIdentity();
}

QColor TColorTransform::Apply(QColor color) const {
    return QColor(Channel(color.red() * MultR + AddR), Channel(color.green() * MultG + AddG),
                  Channel(color.blue() * MultB + AddB), Channel(color.alpha() * MultA + AddA));
}

// Composes so that inner is applied first: v goes to (v times inner.Mult plus inner.Add) times
// Mult plus Add, with no clamping between the steps. With inner mult 0.5 and add 10, and outer
// mult 2 and add 0, 100 becomes 120.
TColorTransform TColorTransform::After(const TColorTransform& inner) const {
    TColorTransform t;
    t.MultR = inner.MultR * MultR;
    t.MultG = inner.MultG * MultG;
    t.MultB = inner.MultB * MultB;
    t.MultA = inner.MultA * MultA;
    t.AddR = inner.AddR * MultR + AddR;
    t.AddG = inner.AddG * MultG + AddG;
    t.AddB = inner.AddB * MultB + AddB;
    t.AddA = inner.AddA * MultA + AddA;
    return t;
}

QTransform ToTransform(const swf::TMatrixRec& rec) {
    double sx = rec.HasScale ? swf::FixedToFloat(rec.ScaleX) : 1.0;
    double sy = rec.HasScale ? swf::FixedToFloat(rec.ScaleY) : 1.0;
    double r0 = rec.HasRotate ? swf::FixedToFloat(rec.RotateSkew0) : 0.0;
    double r1 = rec.HasRotate ? swf::FixedToFloat(rec.RotateSkew1) : 0.0;
    // x' = sx x + r1 y + tx, y' = r0 x + sy y + ty
    return QTransform(sx, r0, r1, sy, rec.TranslateX, rec.TranslateY);
}

// Null when no object is at that depth.
const TPlacedObject* TDisplayList::Find(uint16_t depth) const {
    auto it = Items.find(depth);
    return it == Items.end() ? nullptr : &it->second;
}

TPlacedObject* TDisplayList::Find(uint16_t depth) {
    auto it = Items.find(depth);
    return it == Items.end() ? nullptr : &it->second;
}

} // namespace player
