#pragma once

// The placed objects of the stage after some frame: depth -> object.

#include "swf/SWFTools.h"

#include <QColor>
#include <QTransform>
#include <cstdint>
#include <map>
#include <string>

namespace player {

// A colour transform in the form the renderer applies it: each channel
// becomes clamp(channel * Mult + Add), channels and Add in 0..255.
struct TColorTransform {
    double MultR = 1, MultG = 1, MultB = 1, MultA = 1;
    double AddR = 0, AddG = 0, AddB = 0, AddA = 0;

    // From the SWF record: 8.8 multiply terms (absent: 1.0), add terms.
    static TColorTransform FromRec(const swf::TColorTransformRec& rec);

    bool IsIdentity() const;
    // Only the alpha multiplier differs from identity: drawable as opacity.
    bool IsAlphaOnly() const;
    QColor Apply(QColor color) const;
    // inner first, then this.
    TColorTransform After(const TColorTransform& inner) const;

    friend bool operator==(const TColorTransform&, const TColorTransform&) = default;
};

// The SWF matrix as a QTransform, twips to twips.
QTransform ToTransform(const swf::TMatrixRec& rec);

struct TPlacedObject {
    uint16_t CharacterId = 0;
    QTransform Matrix; // character twips to stage twips
    TColorTransform ColorTransform;
    uint16_t Ratio = 0;
    uint16_t ClipDepth = 0; // non-zero: a clip layer for the depths above it up to this one
    std::string Name;

    friend bool operator==(const TPlacedObject&, const TPlacedObject&) = default;
};

class TDisplayList {
public:
    using TObjects = std::map<uint16_t, TPlacedObject>;

    const TObjects& Objects() const { return Items; }
    TObjects& Objects() { return Items; }
    const TPlacedObject* Find(uint16_t depth) const;
    TPlacedObject* Find(uint16_t depth);
    void Remove(uint16_t depth) { Items.erase(depth); }
    void Clear() { Items.clear(); }
    bool Empty() const { return Items.empty(); }
    size_t Size() const { return Items.size(); }

    friend bool operator==(const TDisplayList&, const TDisplayList&) = default;

private:
    TObjects Items;
};

} // namespace player
