#pragma once

// Builders for shape records and the glyph outline that the shape and font
// tests share.

#include "swf/SWFShapeRecords.h"

#include <memory>
#include <utility>

namespace swf::testdata {

inline std::unique_ptr<TSWFShapeRecord> Edge(int32_t dx, int32_t dy) {
    return std::make_unique<TSWFStraightEdgeRecord>(dx, dy);
}

inline std::unique_ptr<TSWFShapeRecord> Curve(int32_t cx, int32_t cy, int32_t ax, int32_t ay) {
    return std::make_unique<TSWFCurvedEdgeRecord>(cx, cy, ax, ay);
}

inline std::unique_ptr<TSWFShapeRecord> End() {
    return std::make_unique<TSWFEndShapeRecord>();
}

template <typename F> std::unique_ptr<TSWFShapeRecord> Change(F&& set) {
    auto rec = std::make_unique<TSWFStyleChangeRecord>();
    set(*rec);
    return rec;
}

template <typename... R> TSWFShapeRecordList Records(R&&... records) {
    TSWFShapeRecordList list;
    (list.push_back(std::forward<R>(records)), ...);
    return list;
}

// A glyph as the font writer leaves its first record: LineStyle selected with
// index 0, FillStyle1 = 1, a move to (5, -3); then a vertical edge of -20.
//   style change 0 0 1 1 0 1, move nbits 4 (00100), 0101, 1101, FillStyle1 1
//   edge 1 1, nbits - 2 = 4 (0100), 0, vertical 1, -20 as 101100
//   end 000000 -> 40 bits: 34 8B BD 1B 00
inline TSWFShapeRecordList GlyphOutline() {
    return Records(Change([](TSWFStyleChangeRecord& r) {
                       r.SetLineStyle(0);
                       r.SetFillStyle1(1);
                       r.SetMoveTo(5, -3);
                   }),
                   Edge(0, -20), End());
}
inline const std::vector<uint8_t> GlyphOutlineBits = {0x34, 0x8B, 0xBD, 0x1B, 0x00};

} // namespace swf::testdata
