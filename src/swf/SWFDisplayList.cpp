/*
 * Reads, writes, copies, describes and compares the tags that place characters on the display list
 * and remove them, along with the simpler control tags of a movie. PlaceObject2 and PlaceObject3
 * share one body writer, reader and describer. PlaceObject3 passes itself as the extension that
 * adds a second flag byte, filters, a blend mode and cache-as-bitmap; in PlaceObject2 mode it
 * passes null and is coded as a plain PlaceObject2. Optional parts sit behind a presence flag and
 * an object created on demand, and the accessors that create them set the flag. Clip actions take
 * their event-flag width from the version handed down by the placement.
 */
#include "SWFDisplayList.h"

#include "SWFError.h"

#include <algorithm>
#include <cassert>
#include <crypt.h>

namespace swf {

namespace {

// Byte sizes of the filters after their id; the gradient filters add five
// bytes per colour, the convolution filter four per matrix cell.
constexpr size_t DropShadowFilterSize = 23;
// Blur is the smallest filter, so 1 + BlurFilterSize is the fewest bytes one filter can take; Read
// uses this to check the filter count against the data left.
constexpr size_t BlurFilterSize = 9;
constexpr size_t GlowFilterSize = 15;
constexpr size_t BevelFilterSize = 27;
// Read takes the colour-count byte, then 19 + 5 × count more bytes, so 3 colours give 34.
constexpr size_t GradientFilterFixedSize = 19;
constexpr size_t GradientFilterBytesPerColor = 5;
// Read takes the column and row bytes, then 13 + 4 × columns × rows more bytes, so a 3 × 3 matrix
// gives 13 + 36 = 49.
constexpr size_t ConvolutionFilterFixedSize = 13;
constexpr size_t ConvolutionFilterBytesPerCell = 4;
constexpr size_t ColorMatrixFilterSize = 80;

// The filter count is a single byte, so Write refuses lists longer than 255.
constexpr size_t MaxFilters = UINT8_MAX;

// Clip event flags: 16 bits before version 6, then 32 with bits 16 to 18
// after five reserved bits and a reserved byte after them.
constexpr int ClipEventLowBits = 16;
// Example: version 6 and later write 16 + 5 + 3 + 8 = 32 bits of flags. Earlier versions write
// only the 16 low bits, so any flags above bit 15 are dropped.
constexpr int ClipEventHighFirst = 16;
constexpr int ClipEventHighLast = 18;
constexpr int ClipEventReservedBefore = 5;
constexpr int ClipEventReservedAfter = 8;
constexpr uint8_t ClipEvents32BitVersion = 6;

// PlaceObject3's second flag byte keeps bits 7 to 3 zero.
constexpr int PlaceObject3ReservedBits = 5;

// The optional byte after a FrameLabel's name, which must be 1 when present.
constexpr uint8_t NamedAnchorFlag = 1;
// A FileAttributes body is four bytes: the flag byte, then three reserved bytes.
constexpr int FileAttributesReservedBytes = 3;

void ExpectEnd(TBitsReader& reader, const char* record) {
    if (!reader.AtEnd())
        reader.Fail(std::string("trailing bytes after the ") + record);
}

// Bit 0 of flags is written first, then bit 1 and so on; ReadClipEventFlags rebuilds them in the
// same order.
void WriteClipEventFlags(TBitsEngine& be, uint32_t flags, uint8_t version) {
    for (int bit = 0; bit < ClipEventLowBits; ++bit)
        be.WriteBit(flags >> bit & 1);
    if (version < ClipEvents32BitVersion)
        return;
    be.WriteBits(0, ClipEventReservedBefore);
    for (int bit = ClipEventHighFirst; bit <= ClipEventHighLast; ++bit)
        be.WriteBit(flags >> bit & 1);
    be.WriteBits(0, ClipEventReservedAfter);
}

uint32_t ReadClipEventFlags(TBitsReader& reader, uint8_t version) {
    // Clip event flags begin on a byte boundary.
    reader.AlignBits();
    uint32_t flags = 0;
    for (int bit = 0; bit < ClipEventLowBits; ++bit)
        flags |= uint32_t(reader.ReadBit()) << bit;
    if (version < ClipEvents32BitVersion)
        return flags;
    // The reserved bits are read and dropped, so nonzero reserved bits are not refused, and a
    // rewrite puts zeros in their place.
    reader.ReadUBits(ClipEventReservedBefore);
    for (int bit = ClipEventHighFirst; bit <= ClipEventHighLast; ++bit)
        flags |= uint32_t(reader.ReadBit()) << bit;
    reader.ReadUBits(ClipEventReservedAfter);
    return flags;
}

// A part is copied only when it is both flagged and present; the caller copies the flag
// separately.
template <typename T> std::unique_ptr<T> CopyPart(bool has, const std::unique_ptr<T>& part) {
    return has && part ? std::make_unique<T>(*part) : nullptr;
}

template <typename T>
bool SamePart(bool hasA, const std::unique_ptr<T>& a, bool hasB, const std::unique_ptr<T>& b) {
    return hasA == hasB && (!hasA || *a == *b);
}

} // namespace

// --- filters --------------------------------------------------------------------------------

void TSWFFilterList::Read(TBitsReader& reader) {
    // The count is checked against the remaining data at the smallest filter size before any
    // filter is read, so a large count on a short body fails at once.
    uint8_t count = reader.ReadByte();
    reader.RequireItems(count, 1 + BlurFilterSize, "filters");
    Filters.clear();
    for (uint8_t i = 0; i < count; ++i) {
        TSWFFilter filter;
        filter.FilterID = reader.ReadByte();
        size_t size = 0;
        // Each filter's size is chosen from its id. The variable filters read their count bytes
        // first and keep them at the front of Data, so Write can emit Data unchanged after the id.
        switch (TFilterId(filter.FilterID)) {
        case TFilterId::DropShadow:
            size = DropShadowFilterSize;
            break;
        case TFilterId::Blur:
            size = BlurFilterSize;
            break;
        case TFilterId::Glow:
            size = GlowFilterSize;
            break;
        case TFilterId::Bevel:
            size = BevelFilterSize;
            break;
        case TFilterId::GradientGlow:
        case TFilterId::GradientBevel: {
            uint8_t colors = reader.ReadByte();
            filter.Data.push_back(colors);
            size = GradientFilterFixedSize + GradientFilterBytesPerColor * colors;
            break;
        }
        case TFilterId::Convolution: {
            uint8_t columns = reader.ReadByte();
            uint8_t rows = reader.ReadByte();
            filter.Data = {columns, rows};
            size = ConvolutionFilterFixedSize + ConvolutionFilterBytesPerCell * columns * rows;
            break;
        }
        case TFilterId::ColorMatrix:
            size = ColorMatrixFilterSize;
            break;
        // An unknown id cannot be sized, so the read fails rather than guess where the next filter
        // starts.
        default:
            reader.Fail("unknown filter " + std::to_string(filter.FilterID));
        }
        auto bytes = reader.ReadBytes(size);
        filter.Data.insert(filter.Data.end(), bytes.begin(), bytes.end());
        Filters.push_back(std::move(filter));
    }
}

void TSWFFilterList::Write(TBitsEngine& be) const {
    if (Filters.size() > MaxFilters)
        throw ESWFError("A filter list holds more than 255 filters");
    be.WriteByte(uint8_t(Filters.size()));
    for (const TSWFFilter& filter : Filters) {
        be.WriteByte(filter.FilterID);
        be.WriteBytes(filter.Data);
    }
}

void TSWFFilterList::Describe(TJsonWriter& out) const {
    out.Key("Filters").BeginArray();
    // Only each filter's id and data length are described, not its parameters.
    for (const TSWFFilter& filter : Filters)
        out.BeginObject()
            .Field("FilterID", unsigned(filter.FilterID))
            .Field("DataLength", uint64_t(filter.Data.size()))
            .EndObject();
    out.EndArray();
}

// --- clip actions --------------------------------------------------------------------------

TSWFClipActionRecord& TSWFClipActions::AddRecord(uint32_t eventFlags, uint8_t keyCode) {
    // AllEventFlags collects the union of the flags of every record added.
    AllEventFlags |= eventFlags;
    Records.push_back(std::make_unique<TSWFClipActionRecord>(eventFlags, keyCode));
    return *Records.back();
}

// Records are rebuilt from their flags and key code, and then their actions are copied, because
// they are held through unique_ptr.
void TSWFClipActions::Assign(const TSWFClipActions& source) {
    AllEventFlags = source.AllEventFlags;
    Records.clear();
    for (const auto& record : source.Records) {
        auto copy = std::make_unique<TSWFClipActionRecord>(record->EventFlags, record->KeyCode);
        copy->AssignActions(*record);
        Records.push_back(std::move(copy));
    }
}

void TSWFClipActions::Write(TBitsEngine& be, uint8_t version) {
    // A reserved word, then the union of event flags, then each record, then an all-zero flags
    // field as the end mark.
    be.WriteWord(0);
    WriteClipEventFlags(be, AllEventFlags, version);
    for (const auto& record : Records) {
        WriteClipEventFlags(be, record->EventFlags, version);
        // The record size counts the bytes after it.
        TMemoryStream body;
        {
            TBitsEngine bodyEngine(body);
            if (record->EventFlags & ClipEvent::KeyPress)
                bodyEngine.WriteByte(record->KeyCode);
            record->WriteActions(bodyEngine);
        }
        // The size counts the bytes after it: a key-press record with 5 bytes of actions has size
        // 6, the key code byte included.
        be.WriteDWord(uint32_t(body.Size()));
        be.Target().Write(body.Data);
    }
    // The end mark has the width of the event flags, 2 bytes before version 6 and 4 from then on.
    if (version < ClipEvents32BitVersion)
        be.WriteWord(0);
    else
        be.WriteDWord(0);
}

void TSWFClipActions::Read(TBitsReader& reader, uint8_t version) {
    // The reserved word is read and not checked.
    reader.ReadWord();
    AllEventFlags = ReadClipEventFlags(reader, version);
    Records.clear();
    for (;;) {
        uint32_t flags = ReadClipEventFlags(reader, version);
        // Flags of 0 form the end mark.
        if (flags == 0)
            return;
        uint32_t size = reader.ReadDWord();
        // The size is checked against the bytes left before slicing. Each record body then gets
        // its own reader, so its actions cannot run past it and leftover bytes are refused.
        if (size > reader.Remaining())
            reader.Fail("clip action record of " + std::to_string(size) +
                        " bytes exceeds the data");
        size_t offset = reader.FileOffset();
        TBitsReader body(reader.ReadBytes(size), offset);
        auto record = std::make_unique<TSWFClipActionRecord>(flags);
        // A key code byte precedes the actions only in records with the KeyPress event.
        if (flags & ClipEvent::KeyPress)
            record->KeyCode = body.ReadByte();
        record->ReadActions(body);
        ExpectEnd(body, "actions of a clip action record");
        Records.push_back(std::move(record));
    }
}

void TSWFClipActions::Describe(TJsonWriter& out) const {
    out.Key("ClipActions").BeginObject().Field("AllEventFlags", AllEventFlags);
    out.Key("ClipActionRecords").BeginArray();
    for (const auto& record : Records) {
        out.BeginObject().Field("EventFlags", record->EventFlags);
        if (record->EventFlags & ClipEvent::KeyPress)
            out.Field("KeyCode", unsigned(record->KeyCode));
        record->DescribeActions(out);
        out.EndObject();
    }
    out.EndArray().EndObject();
}

bool operator==(const TSWFClipActions& a, const TSWFClipActions& b) {
    return a.AllEventFlags == b.AllEventFlags &&
           std::equal(a.Records.begin(), a.Records.end(), b.Records.begin(), b.Records.end(),
                      [](const auto& x, const auto& y) { return *x == *y; });
}

// --- placements ----------------------------------------------------------------------------

void TSWFBasedPlaceObject::Assign(const TBasedSWFObject& source) {
    TSWFObject::Assign(source);
    const auto& s = static_cast<const TSWFBasedPlaceObject&>(source);
    FCharacterId = s.FCharacterId;
    FDepth = s.FDepth;
}

// Setting an id here turns FHasCharacter on, and the id is written only while that flag is set;
// ReadBody uses the base setter so that the flag it read is kept.
void TSWFPlaceObject2::SetCharacterId(uint16_t id) {
    TSWFBasedPlaceObject::SetCharacterId(id);
    FHasCharacter = true;
}

TSWFMatrix& TSWFPlaceObject2::Matrix() {
    if (!FMatrix)
        FMatrix = std::make_unique<TSWFMatrix>();
    FHasMatrix = true;
    return *FMatrix;
}

TSWFColorTransform& TSWFPlaceObject2::ColorTransform() {
    if (!FColorTransform) {
        FColorTransform = std::make_unique<TSWFColorTransform>();
        FColorTransform->HasAlpha = true;
    }
    FHasColorTransform = true;
    return *FColorTransform;
}

TSWFClipActions& TSWFPlaceObject2::ClipActions() {
    if (!FClipActions)
        FClipActions = std::make_unique<TSWFClipActions>();
    FHasClipActions = true;
    return *FClipActions;
}

void TSWFPlaceObject2::SetClipDepth(uint16_t depth) {
    FClipDepth = depth;
    FHasClipDepth = true;
}

// An empty name clears FHasName, so an empty string is never written.
void TSWFPlaceObject2::SetName(std::string name) {
    FName = std::move(name);
    FHasName = !FName.empty();
}

void TSWFPlaceObject2::SetRatio(uint16_t ratio) {
    FRatio = ratio;
    FHasRatio = true;
}

void TSWFPlaceObject2::Assign(const TBasedSWFObject& source) {
    TSWFBasedPlaceObject::Assign(source);
    const auto& s = static_cast<const TSWFPlaceObject2&>(source);
    FHasCharacter = s.FHasCharacter;
    FMove = s.FMove;
    SwfVersion = s.SwfVersion;
    FHasMatrix = s.FHasMatrix;
    FMatrix = CopyPart(s.FHasMatrix, s.FMatrix);
    FHasColorTransform = s.FHasColorTransform;
    FColorTransform = CopyPart(s.FHasColorTransform, s.FColorTransform);
    FHasClipActions = s.FHasClipActions;
    FClipActions.reset();
    if (s.FHasClipActions)
        ClipActions().Assign(*s.FClipActions);
    FHasClipDepth = s.FHasClipDepth;
    // Values of absent parts are zeroed, because operator== compares them without checking the
    // flags; copies then match objects that were read.
    FClipDepth = s.FHasClipDepth ? s.FClipDepth : 0;
    FHasName = s.FHasName;
    FName = s.FHasName ? s.FName : std::string();
    FHasRatio = s.FHasRatio;
    FRatio = s.FHasRatio ? s.FRatio : 0;
}

// Example: with clip actions and SwfVersion 4 the minimum is 5, with SwfVersion 7 it is 7, and
// without clip actions it is 3.
int TSWFPlaceObject2::MinVersion() const {
    if (!FHasClipActions)
        return 3;
    return SwfVersion >= ClipEvents32BitVersion ? SwfVersion : 5;
}

// Clip actions are written only if they hold at least one record; an empty list leaves the flag
// bit off.
bool TSWFPlaceObject2::WritesClipActions() const {
    return FHasClipActions && FClipActions && !FClipActions->Records.empty();
}

// The larger of SwfVersion and MinVersion, so SwfVersion 4 with clip actions codes them as version
// 5 with 16-bit flags. MinVersion is virtual, so for a PlaceObject3 its own minimum applies.
uint8_t TSWFPlaceObject2::ClipEventVersion() const {
    return uint8_t(std::max(int(SwfVersion), MinVersion()));
}

// The first flag byte from the top holds clip actions, clip depth, name, ratio, colour transform,
// matrix, character and move. PlaceObject3 adds a byte of five zero bits, then cache-as-bitmap,
// blend mode and filter list.
void TSWFPlaceObject2::WriteBody(TBitsEngine& be, const TSWFPlaceObject3* extended) {
    bool clipActions = WritesClipActions();
    be.WriteBit(clipActions);
    be.WriteBit(FHasClipDepth);
    be.WriteBit(FHasName);
    be.WriteBit(FHasRatio);
    be.WriteBit(FHasColorTransform);
    be.WriteBit(FHasMatrix);
    be.WriteBit(FHasCharacter);
    be.WriteBit(FMove);
    // The filter bit is set only for a non-empty list, so a flagged but empty list is left out
    // rather than written with a zero count.
    bool filters = extended && extended->FHasFilterList && extended->FFilters &&
                   !extended->FFilters->Filters.empty();
    if (extended) {
        be.WriteBits(0, PlaceObject3ReservedBits);
        be.WriteBit(extended->FHasCacheAsBitmap);
        be.WriteBit(extended->FHasBlendMode);
        be.WriteBit(filters);
    }
    // The depth is always written; every other field is written only when its bit was set above,
    // so the bits and the fields stay in step.
    be.WriteWord(Depth());
    if (FHasCharacter)
        be.WriteWord(CharacterId());
    if (FHasMatrix)
        be.WriteMatrix(FMatrix->GetRec());
    if (FHasColorTransform)
        be.WriteColorTransform(FColorTransform->Rec());
    if (FHasRatio)
        be.WriteWord(FRatio);
    if (FHasName)
        be.WriteString(FName);
    if (FHasClipDepth)
        be.WriteWord(FClipDepth);
    if (filters)
        extended->FFilters->Write(be);
    if (extended && extended->FHasBlendMode)
        be.WriteByte(extended->FBlendMode);
    // Clip actions come last and use the version from ClipEventVersion, as ReadBody does, so both
    // agree on 16- or 32-bit flags.
    if (clipActions)
        FClipActions->Write(be, ClipEventVersion());
}

void TSWFPlaceObject2::ReadBody(TBitsReader& reader, TSWFPlaceObject3* extended) {
    bool clipActions = reader.ReadBit();
    FHasClipDepth = reader.ReadBit();
    FHasName = reader.ReadBit();
    FHasRatio = reader.ReadBit();
    FHasColorTransform = reader.ReadBit();
    FHasMatrix = reader.ReadBit();
    FHasCharacter = reader.ReadBit();
    FMove = reader.ReadBit();
    if (extended) {
        // Nonzero reserved bits here fail the read, unlike the clip event reserved bits, which are
        // skipped.
        if (reader.ReadUBits(PlaceObject3ReservedBits) != 0)
            reader.Fail("PlaceObject3 flags this reader does not know");
        extended->FHasCacheAsBitmap = reader.ReadBit();
        extended->FHasBlendMode = reader.ReadBit();
        extended->FHasFilterList = reader.ReadBit();
    }
    SetDepth(reader.ReadWord());
    // The base setter leaves FHasCharacter as it was read from the flags; a placement without a
    // character gets id 0.
    TSWFBasedPlaceObject::SetCharacterId(FHasCharacter ? reader.ReadWord() : 0);
    // Parts are reset and rebuilt through their accessors, which set their flags again; absent
    // values are zeroed so that operator== can compare them directly.
    FMatrix.reset();
    if (FHasMatrix)
        Matrix().SetRec(reader.ReadMatrix());
    FColorTransform.reset();
    if (FHasColorTransform)
        ColorTransform().SetRec(reader.ReadColorTransform(true));
    FRatio = FHasRatio ? reader.ReadWord() : 0;
    FName = FHasName ? reader.ReadString() : std::string();
    FClipDepth = FHasClipDepth ? reader.ReadWord() : 0;
    // PlaceObject3 reads filters and blend mode after the clip depth and before the clip actions,
    // in the order WriteBody writes them.
    if (extended) {
        extended->FFilters.reset();
        if (extended->FHasFilterList)
            extended->Filters().Read(reader);
        extended->FBlendMode = extended->FHasBlendMode ? reader.ReadByte() : 0;
    }
    FHasClipActions = clipActions;
    FClipActions.reset();
    if (clipActions)
        ClipActions().Read(reader, ClipEventVersion());
    // A placement body must be consumed exactly.
    ExpectEnd(reader, extended ? "PlaceObject3 body" : "PlaceObject2 body");
}

void TSWFPlaceObject2::DescribeBody(TJsonWriter& out, const TSWFPlaceObject3* extended) const {
    out.Field("Depth", unsigned(Depth())).Field("Move", FMove);
    if (FHasCharacter)
        out.Field("CharacterId", unsigned(CharacterId()));
    if (FHasMatrix)
        out.Key("Matrix").Matrix(FMatrix->GetRec());
    if (FHasColorTransform)
        out.Key("ColorTransform").ColorTransform(FColorTransform->Rec());
    if (FHasRatio)
        out.Field("Ratio", unsigned(FRatio));
    if (FHasName)
        out.Field("Name", FName);
    if (FHasClipDepth)
        out.Field("ClipDepth", unsigned(FClipDepth));
    if (extended) {
        if (extended->FHasCacheAsBitmap)
            out.Field("HasCacheAsBitmap", true);
        if (extended->FHasBlendMode)
            out.Field("BlendMode", unsigned(extended->FBlendMode));
        if (extended->FHasFilterList && extended->FFilters)
            extended->FFilters->Describe(out);
    }
    if (FHasClipActions && FClipActions)
        FClipActions->Describe(out);
}

// Only the PlaceObject2 fields are compared here, with the character id compared only when
// present; PlaceObject3's own operator== adds the rest.
bool operator==(const TSWFPlaceObject2& a, const TSWFPlaceObject2& b) {
    return a.Depth() == b.Depth() && a.FHasCharacter == b.FHasCharacter &&
           (!a.FHasCharacter || a.CharacterId() == b.CharacterId()) && a.FMove == b.FMove &&
           SamePart(a.FHasMatrix, a.FMatrix, b.FHasMatrix, b.FMatrix) &&
           SamePart(a.FHasColorTransform, a.FColorTransform, b.FHasColorTransform,
                    b.FColorTransform) &&
           SamePart(a.FHasClipActions, a.FClipActions, b.FHasClipActions, b.FClipActions) &&
           a.FHasClipDepth == b.FHasClipDepth && a.FClipDepth == b.FClipDepth &&
           a.FHasName == b.FHasName && a.FName == b.FName && a.FHasRatio == b.FHasRatio &&
           a.FRatio == b.FRatio;
}

// The tag is built as a PlaceObject2 with the given version, then given the PlaceObject3 code.
TSWFPlaceObject3::TSWFPlaceObject3(uint8_t swfVersion) : TSWFPlaceObject2(swfVersion) {
    SetTagCode(uint16_t(TTagCode::PlaceObject3));
}

void TSWFPlaceObject3::SetBlendMode(uint8_t mode) {
    FBlendMode = mode;
    FHasBlendMode = true;
}

TSWFFilterList& TSWFPlaceObject3::Filters() {
    if (!FFilters)
        FFilters = std::make_unique<TSWFFilterList>();
    FHasFilterList = true;
    return *FFilters;
}

// In PlaceObject2 mode the tag is coded, written and read as PlaceObject2, and blend mode, filters
// and cache-as-bitmap are left out of the body, though their fields keep their values.
void TSWFPlaceObject3::SetPlaceObject2Mode(bool on) {
    FPlaceObject2Mode = on;
    SetTagCode(uint16_t(on ? TTagCode::PlaceObject2 : TTagCode::PlaceObject3));
}

void TSWFPlaceObject3::Assign(const TBasedSWFObject& source) {
    TSWFPlaceObject2::Assign(source);
    const auto& s = static_cast<const TSWFPlaceObject3&>(source);
    FBlendMode = s.FBlendMode;
    FHasBlendMode = s.FHasBlendMode;
    FHasCacheAsBitmap = s.FHasCacheAsBitmap;
    FHasFilterList = s.FHasFilterList;
    FFilters = CopyPart(s.FHasFilterList, s.FFilters);
    // Going through the setter makes the copy's tag code match its mode as well as its flag.
    SetPlaceObject2Mode(s.FPlaceObject2Mode);
}

int TSWFPlaceObject3::MinVersion() const {
    // FirstVersion applies only while the tag is coded as PlaceObject3.
    return FPlaceObject2Mode ? TSWFPlaceObject2::MinVersion() : FirstVersion;
}

void TSWFPlaceObject3::WriteTagBody(TBitsEngine& be) {
    WriteBody(be, FPlaceObject2Mode ? nullptr : this);
}

void TSWFPlaceObject3::ReadFromStream(TBitsReader& reader) {
    ReadBody(reader, FPlaceObject2Mode ? nullptr : this);
}

void TSWFPlaceObject3::Describe(TJsonWriter& out) const {
    DescribeBody(out, FPlaceObject2Mode ? nullptr : this);
}

bool operator==(const TSWFPlaceObject3& a, const TSWFPlaceObject3& b) {
    return static_cast<const TSWFPlaceObject2&>(a) == static_cast<const TSWFPlaceObject2&>(b) &&
           a.FHasBlendMode == b.FHasBlendMode && a.FBlendMode == b.FBlendMode &&
           a.FHasCacheAsBitmap == b.FHasCacheAsBitmap &&
           SamePart(a.FHasFilterList, a.FFilters, b.FHasFilterList, b.FFilters) &&
           a.FPlaceObject2Mode == b.FPlaceObject2Mode;
}

// --- removal, colour and actions -------------------------------------------------------------

void TSWFRemoveObject::Assign(const TBasedSWFObject& source) {
    TSWFObject::Assign(source);
    const auto& s = static_cast<const TSWFRemoveObject&>(source);
    CharacterId = s.CharacterId;
    Depth = s.Depth;
}

void TSWFRemoveObject::WriteTagBody(TBitsEngine& be) {
    be.WriteWord(CharacterId);
    be.WriteWord(Depth);
}

void TSWFRemoveObject::ReadFromStream(TBitsReader& reader) {
    CharacterId = reader.ReadWord();
    Depth = reader.ReadWord();
    ExpectEnd(reader, "RemoveObject body");
}

void TSWFRemoveObject::Describe(TJsonWriter& out) const {
    out.Field("CharacterId", unsigned(CharacterId)).Field("Depth", unsigned(Depth));
}

void TSWFRemoveObject2::Assign(const TBasedSWFObject& source) {
    TSWFObject::Assign(source);
    Depth = static_cast<const TSWFRemoveObject2&>(source).Depth;
}

void TSWFRemoveObject2::WriteTagBody(TBitsEngine& be) {
    be.WriteWord(Depth);
}

void TSWFRemoveObject2::ReadFromStream(TBitsReader& reader) {
    Depth = reader.ReadWord();
    ExpectEnd(reader, "RemoveObject2 body");
}

void TSWFRemoveObject2::Describe(TJsonWriter& out) const {
    out.Field("Depth", unsigned(Depth));
}

void TSWFSetBackgroundColor::Assign(const TBasedSWFObject& source) {
    TSWFObject::Assign(source);
    Color.Assign(static_cast<const TSWFSetBackgroundColor&>(source).Color);
}

void TSWFSetBackgroundColor::WriteTagBody(TBitsEngine& be) {
    be.WriteRGB(Color.RGB());
}

void TSWFSetBackgroundColor::ReadFromStream(TBitsReader& reader) {
    Color.SetRGB(reader.ReadRGB());
    ExpectEnd(reader, "SetBackgroundColor body");
}

void TSWFSetBackgroundColor::Describe(TJsonWriter& out) const {
    out.Key("BackgroundColor").Color(Color.RGB(), false);
}

TSWFDoAction::TSWFDoAction()
    : TSWFObject(TTagCode::DoAction), OwnedList(std::make_unique<TSWFActionList>()),
      List(OwnedList.get()) {}

void TSWFDoAction::Assign(const TBasedSWFObject& source) {
    TSWFObject::Assign(source);
    const auto& s = static_cast<const TSWFDoAction&>(source);
    // Copying onto itself returns here. Otherwise the source list is copied into a fresh owned
    // list, and List then points at that copy whatever it pointed at before.
    if (&s == this)
        return;
    auto copy = std::make_unique<TSWFActionList>();
    copy->AssignActions(*s.List);
    OwnedList = std::move(copy);
    List = OwnedList.get();
}

int TSWFDoAction::MinVersion() const {
    return std::max(3, List->ActionsMinVersion());
}

void TSWFDoAction::WriteTagBody(TBitsEngine& be) {
    List->WriteActions(be);
}

void TSWFDoAction::ReadFromStream(TBitsReader& reader) {
    List->ReadActions(reader);
    ExpectEnd(reader, "end of actions");
}

void TSWFDoAction::Describe(TJsonWriter& out) const {
    List->DescribeActions(out);
}

// --- control tags ---------------------------------------------------------------------------

void TSWFFrameLabel::Assign(const TBasedSWFObject& source) {
    TSWFObject::Assign(source);
    const auto& s = static_cast<const TSWFFrameLabel&>(source);
    Name = s.Name;
    NamedAnchor = s.NamedAnchor;
}

void TSWFFrameLabel::WriteTagBody(TBitsEngine& be) {
    be.WriteString(Name);
    if (NamedAnchor)
        be.WriteByte(NamedAnchorFlag);
}

void TSWFFrameLabel::ReadFromStream(TBitsReader& reader) {
    Name = reader.ReadString();
    NamedAnchor = false;
    // The flag byte is optional: a body that ends after the name is a plain label, and a byte that
    // is present must be 1.
    if (!reader.AtEnd()) {
        if (reader.ReadByte() != NamedAnchorFlag)
            reader.Fail("a FrameLabel flag other than the named anchor");
        NamedAnchor = true;
    }
    ExpectEnd(reader, "FrameLabel body");
}

void TSWFFrameLabel::Describe(TJsonWriter& out) const {
    out.Field("Name", Name).Field("NamedAnchor", NamedAnchor);
}

std::string MD5CryptHash(std::string_view password, std::string_view salt) {
    // MD5-crypt salts have up to 8 characters from ./0-9A-Za-z; these checks run only in builds
    // with assertions on.
    assert(salt.size() <= 8 && "an MD5-crypt salt has up to 8 characters");
    assert(std::all_of(salt.begin(), salt.end(),
                       [](char c) {
                           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                  (c >= '0' && c <= '9') || c == '.' || c == '/';
                       }) &&
           "an MD5-crypt salt uses ./0-9A-Za-z");
    // The "$1$" prefix selects MD5-crypt in crypt_r.
    std::string setting = "$1$" + std::string(salt);
    std::string phrase(password);
    // crypt_r keeps its working state and result in data rather than in static storage; the result
    // is copied into a std::string on return, before data is freed.
    auto data = std::make_unique<crypt_data>();
    const char* hash = crypt_r(phrase.c_str(), setting.c_str(), data.get());
    // Failures return null or a string starting with '*'.
    if (!hash || hash[0] == '*')
        throw ESWFError("The password of the Protect tag cannot be hashed");
    return hash;
}

void TSWFProtect::SetPassword(std::string_view password, std::string_view salt) {
    // An empty password clears the hash, so Protect is then written with an empty body.
    PasswordHash = password.empty() ? std::string() : MD5CryptHash(password, salt);
}

void TSWFProtect::Assign(const TBasedSWFObject& source) {
    TSWFObject::Assign(source);
    PasswordHash = static_cast<const TSWFProtect&>(source).PasswordHash;
}

void TSWFProtect::WriteTagBody(TBitsEngine& be) {
    if (PasswordHash.empty())
        return;
    // A reserved word of 0 precedes the hash string.
    be.WriteWord(0);
    be.WriteString(PasswordHash);
}

void TSWFProtect::ReadFromStream(TBitsReader& reader) {
    PasswordHash.clear();
    // An empty body means protection without a password.
    if (reader.AtEnd())
        return;
    // The reserved word is skipped without being checked.
    reader.ReadWord();
    PasswordHash = reader.ReadString();
    ExpectEnd(reader, "Protect body");
}

void TSWFProtect::Describe(TJsonWriter& out) const {
    out.Field("HasPassword", !PasswordHash.empty());
    if (!PasswordHash.empty())
        out.Field("PasswordHash", PasswordHash);
}

void TSWFFileAttributes::Assign(const TBasedSWFObject& source) {
    TSWFObject::Assign(source);
    Flags = static_cast<const TSWFFileAttributes&>(source).Flags;
}

void TSWFFileAttributes::WriteTagBody(TBitsEngine& be) {
    be.WriteByte(Flags);
    for (int i = 0; i < FileAttributesReservedBytes; ++i)
        be.WriteByte(0);
}

void TSWFFileAttributes::ReadFromStream(TBitsReader& reader) {
    Flags = reader.ReadByte();
    // The reserved bytes are read and dropped, so Write puts zeros back in their place.
    reader.ReadBytes(FileAttributesReservedBytes);
    ExpectEnd(reader, "FileAttributes body");
}

void TSWFFileAttributes::Describe(TJsonWriter& out) const {
    out.Field("HasMetadata", HasMetadata())
        .Field("ActionScript3", (Flags & ActionScript3Flag) != 0)
        .Field("UseNetwork", UseNetwork());
}

void TSWFMetadata::Assign(const TBasedSWFObject& source) {
    TSWFObject::Assign(source);
    Metadata = static_cast<const TSWFMetadata&>(source).Metadata;
}

void TSWFMetadata::WriteTagBody(TBitsEngine& be) {
    be.WriteString(Metadata, true, true);
}

void TSWFMetadata::ReadFromStream(TBitsReader& reader) {
    Metadata = reader.ReadString();
    ExpectEnd(reader, "Metadata body");
}

void TSWFMetadata::Describe(TJsonWriter& out) const {
    out.Field("Metadata", Metadata);
}

} // namespace swf
