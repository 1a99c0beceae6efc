#pragma once

// Display list and control tags: placing, moving and removing characters,
// the stage colour, frame actions, and the small control tags.

#include "SWFActions.h"
#include "SWFObject.h"

#include <memory>
#include <string>
#include <vector>

namespace swf {

// --- filters ------------------------------------------------------------------------

enum class TFilterId : uint8_t {
    DropShadow = 0,
    Blur = 1,
    Glow = 2,
    Bevel = 3,
    GradientGlow = 4,
    Convolution = 5,
    ColorMatrix = 6,
    GradientBevel = 7,
};

// One filter, carried as its bytes after the filter id.
struct TSWFFilter {
    uint8_t FilterID = 0;
    std::vector<uint8_t> Data;
    friend bool operator==(const TSWFFilter&, const TSWFFilter&) = default;
};

// The version-8 filter list of placements and button records: a count byte,
// then each filter.
class TSWFFilterList {
public:
    void Read(TBitsReader& reader);
    void Write(TBitsEngine& be) const;
    // "Filters": an array of {FilterID, DataLength}.
    void Describe(TJsonWriter& out) const;

    std::vector<TSWFFilter> Filters;
    friend bool operator==(const TSWFFilterList&, const TSWFFilterList&) = default;
};

// --- clip actions ---------------------------------------------------------------------

// Clip event flag bits, in the order the format writes them.
namespace ClipEvent {
constexpr uint32_t KeyUp = 1u << 0;
constexpr uint32_t KeyDown = 1u << 1;
constexpr uint32_t MouseUp = 1u << 2;
constexpr uint32_t MouseDown = 1u << 3;
constexpr uint32_t MouseMove = 1u << 4;
constexpr uint32_t Unload = 1u << 5;
constexpr uint32_t EnterFrame = 1u << 6;
constexpr uint32_t Load = 1u << 7;
constexpr uint32_t DragOver = 1u << 8;
constexpr uint32_t RollOut = 1u << 9;
constexpr uint32_t RollOver = 1u << 10;
constexpr uint32_t ReleaseOutside = 1u << 11;
constexpr uint32_t Release = 1u << 12;
constexpr uint32_t Press = 1u << 13;
constexpr uint32_t Initialize = 1u << 14;
constexpr uint32_t Data = 1u << 15;
// From version 6 on.
constexpr uint32_t Construct = 1u << 16;
constexpr uint32_t KeyPress = 1u << 17;
constexpr uint32_t DragOut = 1u << 18;
} // namespace ClipEvent

class TSWFClipActionRecord final : public TSWFActionList {
public:
    TSWFClipActionRecord() = default;
    explicit TSWFClipActionRecord(uint32_t eventFlags, uint8_t keyCode = 0)
        : EventFlags(eventFlags), KeyCode(keyCode) {}

    uint32_t EventFlags = 0;
    // Only written with the KeyPress event.
    uint8_t KeyCode = 0;

    friend bool operator==(const TSWFClipActionRecord& a, const TSWFClipActionRecord& b) {
        return a.EventFlags == b.EventFlags && a.KeyCode == b.KeyCode && a.SameActions(b);
    }
};

class TSWFClipActions {
public:
    // ORs the record's flags into AllEventFlags.
    TSWFClipActionRecord& AddRecord(uint32_t eventFlags, uint8_t keyCode = 0);
    void Assign(const TSWFClipActions& source);
    // version selects the width of the event flags: 16 bits before 6, else 32.
    void Write(TBitsEngine& be, uint8_t version);
    void Read(TBitsReader& reader, uint8_t version);
    void Describe(TJsonWriter& out) const;

    uint32_t AllEventFlags = 0;
    std::vector<std::unique_ptr<TSWFClipActionRecord>> Records;

    friend bool operator==(const TSWFClipActions& a, const TSWFClipActions& b);
};

// --- placements ------------------------------------------------------------------------

class TSWFBasedPlaceObject : public TSWFObject {
public:
    explicit TSWFBasedPlaceObject(TTagCode code) : TSWFObject(code) {}

    uint16_t CharacterId() const { return FCharacterId; }
    virtual void SetCharacterId(uint16_t id) { FCharacterId = id; }
    uint16_t Depth() const { return FDepth; }
    void SetDepth(uint16_t depth) { FDepth = depth; }

    void Assign(const TBasedSWFObject& source) override;

private:
    uint16_t FCharacterId = 0;
    uint16_t FDepth = 0;
};

class TSWFPlaceObject3;

class TSWFPlaceObject2 : public TSWFBasedPlaceObject {
public:
    explicit TSWFPlaceObject2(uint8_t swfVersion = DefaultSWFVersion)
        : TSWFBasedPlaceObject(TTagCode::PlaceObject2), SwfVersion(swfVersion) {}

    // Also sets HasCharacter.
    void SetCharacterId(uint16_t id) override;
    // Each of these creates its part on first access and switches its flag on:
    // touch them only to have them written.
    TSWFMatrix& Matrix();
    // Created with HasAlpha, so it is written as CXFORMWITHALPHA.
    TSWFColorTransform& ColorTransform();
    TSWFClipActions& ClipActions();
    // The parts as they are, without switching anything on; null when absent.
    const TSWFMatrix* FindMatrix() const { return FHasMatrix ? FMatrix.get() : nullptr; }
    const TSWFColorTransform* FindColorTransform() const {
        return FHasColorTransform ? FColorTransform.get() : nullptr;
    }
    const TSWFClipActions* FindClipActions() const {
        return FHasClipActions ? FClipActions.get() : nullptr;
    }

    uint16_t ClipDepth() const { return FClipDepth; }
    void SetClipDepth(uint16_t depth);
    const std::string& Name() const { return FName; }
    // An empty name switches HasName off.
    void SetName(std::string name);
    uint16_t Ratio() const { return FRatio; }
    void SetRatio(uint16_t ratio);
    bool Move() const { return FMove; }
    void SetMove(bool move) { FMove = move; }
    uint8_t SWFVersion() const { return SwfVersion; }
    void SetSWFVersion(uint8_t version) { SwfVersion = version; }

    bool HasCharacter() const { return FHasCharacter; }
    bool HasClipActions() const { return FHasClipActions; }
    bool HasClipDepth() const { return FHasClipDepth; }
    bool HasColorTransform() const { return FHasColorTransform; }
    bool HasMatrix() const { return FHasMatrix; }
    bool HasName() const { return FHasName; }
    bool HasRatio() const { return FHasRatio; }

    // Copies depth and character, and each optional part only when the
    // source has it.
    void Assign(const TBasedSWFObject& source) override;
    // 3; with clip actions 5, or the movie version from 6 on.
    int MinVersion() const override;
    void WriteTagBody(TBitsEngine& be) override { WriteBody(be, nullptr); }
    void ReadFromStream(TBitsReader& reader) override { ReadBody(reader, nullptr); }
    void Describe(TJsonWriter& out) const override { DescribeBody(out, nullptr); }

    friend bool operator==(const TSWFPlaceObject2& a, const TSWFPlaceObject2& b);

    static constexpr uint8_t DefaultSWFVersion = 5;

protected:
    // One body for both tags: extended is the PlaceObject3 whose version-8
    // fields are written, or null for a PlaceObject2 body.
    void WriteBody(TBitsEngine& be, const TSWFPlaceObject3* extended);
    void ReadBody(TBitsReader& reader, TSWFPlaceObject3* extended);
    void DescribeBody(TJsonWriter& out, const TSWFPlaceObject3* extended) const;

private:
    bool WritesClipActions() const;
    uint8_t ClipEventVersion() const;

    std::unique_ptr<TSWFClipActions> FClipActions;
    uint16_t FClipDepth = 0;
    std::unique_ptr<TSWFColorTransform> FColorTransform;
    std::unique_ptr<TSWFMatrix> FMatrix;
    std::string FName;
    bool FHasCharacter = false, FHasClipActions = false, FHasClipDepth = false;
    bool FHasColorTransform = false, FHasMatrix = false, FHasName = false, FHasRatio = false;
    bool FMove = false;
    uint16_t FRatio = 0;
    uint8_t SwfVersion;
};

class TSWFPlaceObject3 final : public TSWFPlaceObject2 {
public:
    // The movie version the tag came with; 8 is the first that has it.
    explicit TSWFPlaceObject3(uint8_t swfVersion = FirstVersion);

    uint8_t BlendMode() const { return FBlendMode; }
    // Also sets HasBlendMode.
    void SetBlendMode(uint8_t mode);
    bool HasBlendMode() const { return FHasBlendMode; }
    bool HasCacheAsBitmap() const { return FHasCacheAsBitmap; }
    void SetHasCacheAsBitmap(bool cache) { FHasCacheAsBitmap = cache; }
    // Created on first access, which sets HasFilterList.
    TSWFFilterList& Filters();
    const TSWFFilterList* FindFilters() const { return FHasFilterList ? FFilters.get() : nullptr; }
    bool HasFilterList() const { return FHasFilterList; }
    // Written as a plain PlaceObject2 (code 26, no version-8 fields).
    bool PlaceObject2Mode() const { return FPlaceObject2Mode; }
    void SetPlaceObject2Mode(bool on);

    void Assign(const TBasedSWFObject& source) override;
    // 8; in PlaceObject2 mode what the PlaceObject2 body needs.
    int MinVersion() const override;
    void WriteTagBody(TBitsEngine& be) override;
    void ReadFromStream(TBitsReader& reader) override;
    void Describe(TJsonWriter& out) const override;

    friend bool operator==(const TSWFPlaceObject3& a, const TSWFPlaceObject3& b);

    static constexpr uint8_t FirstVersion = 8;

private:
    friend class TSWFPlaceObject2;

    uint8_t FBlendMode = 0;
    bool FHasCacheAsBitmap = false, FHasBlendMode = false, FHasFilterList = false;
    bool FPlaceObject2Mode = false;
    std::unique_ptr<TSWFFilterList> FFilters;
};

class TSWFRemoveObject final : public TSWFObject {
public:
    TSWFRemoveObject() : TSWFObject(TTagCode::RemoveObject) {}
    TSWFRemoveObject(uint16_t characterId, uint16_t depth)
        : TSWFObject(TTagCode::RemoveObject), CharacterId(characterId), Depth(depth) {}

    void Assign(const TBasedSWFObject& source) override;
    void WriteTagBody(TBitsEngine& be) override;
    void ReadFromStream(TBitsReader& reader) override;
    void Describe(TJsonWriter& out) const override;

    uint16_t CharacterId = 0;
    uint16_t Depth = 0;

    friend bool operator==(const TSWFRemoveObject& a, const TSWFRemoveObject& b) {
        return a.CharacterId == b.CharacterId && a.Depth == b.Depth;
    }
};

class TSWFRemoveObject2 final : public TSWFObject {
public:
    TSWFRemoveObject2() : TSWFObject(TTagCode::RemoveObject2) {}
    explicit TSWFRemoveObject2(uint16_t depth)
        : TSWFObject(TTagCode::RemoveObject2), Depth(depth) {}

    void Assign(const TBasedSWFObject& source) override;
    int MinVersion() const override { return 3; }
    void WriteTagBody(TBitsEngine& be) override;
    void ReadFromStream(TBitsReader& reader) override;
    void Describe(TJsonWriter& out) const override;

    uint16_t Depth = 0;

    friend bool operator==(const TSWFRemoveObject2& a, const TSWFRemoveObject2& b) {
        return a.Depth == b.Depth;
    }
};

class TSWFSetBackgroundColor final : public TSWFObject {
public:
    TSWFSetBackgroundColor() : TSWFObject(TTagCode::SetBackgroundColor) {}

    void Assign(const TBasedSWFObject& source) override;
    void WriteTagBody(TBitsEngine& be) override;
    void ReadFromStream(TBitsReader& reader) override;
    void Describe(TJsonWriter& out) const override;

    // Set from a packed colour with Color.SetRGB.
    TSWFRGB Color;

    friend bool operator==(const TSWFSetBackgroundColor& a, const TSWFSetBackgroundColor& b) {
        return a.Color.RGB() == b.Color.RGB();
    }
};

class TSWFDoAction final : public TSWFObject {
public:
    // Owns an empty list.
    TSWFDoAction();
    // Uses the caller's list, which stays the caller's.
    explicit TSWFDoAction(TSWFActionList& list) : TSWFObject(TTagCode::DoAction), List(&list) {}

    TSWFActionList& Actions() { return *List; }
    const TSWFActionList& Actions() const { return *List; }
    bool OwnsList() const { return OwnedList != nullptr; }

    // Takes a deep copy of the source's actions into a list of its own.
    void Assign(const TBasedSWFObject& source) override;
    // The highest MinVersion of the actions, at least 3.
    int MinVersion() const override;
    void WriteTagBody(TBitsEngine& be) override;
    void ReadFromStream(TBitsReader& reader) override;
    void Describe(TJsonWriter& out) const override;

    friend bool operator==(const TSWFDoAction& a, const TSWFDoAction& b) {
        return a.Actions() == b.Actions();
    }

private:
    std::unique_ptr<TSWFActionList> OwnedList;
    TSWFActionList* List;
};

// --- control tags ----------------------------------------------------------------------

class TSWFFrameLabel final : public TSWFObject {
public:
    TSWFFrameLabel() : TSWFObject(TTagCode::FrameLabel) {}
    explicit TSWFFrameLabel(std::string name, bool namedAnchor = false)
        : TSWFObject(TTagCode::FrameLabel), Name(std::move(name)), NamedAnchor(namedAnchor) {}

    void Assign(const TBasedSWFObject& source) override;
    // 3, or 6 as a named anchor.
    int MinVersion() const override { return NamedAnchor ? 6 : 3; }
    void WriteTagBody(TBitsEngine& be) override;
    void ReadFromStream(TBitsReader& reader) override;
    void Describe(TJsonWriter& out) const override;

    std::string Name; // written as it is, not converted to UTF-8
    bool NamedAnchor = false;

    friend bool operator==(const TSWFFrameLabel& a, const TSWFFrameLabel& b) {
        return a.Name == b.Name && a.NamedAnchor == b.NamedAnchor;
    }
};

// The MD5-crypt hash ("$1$salt$...") of a password. salt: up to 8 characters of
// [./0-9A-Za-z]. Throws ESWFError when the system cannot hash.
std::string MD5CryptHash(std::string_view password, std::string_view salt);

class TSWFProtect final : public TSWFObject {
public:
    TSWFProtect() : TSWFObject(TTagCode::Protect) {}

    // Stores the MD5-crypt hash of password; an empty password clears it.
    void SetPassword(std::string_view password, std::string_view salt);

    void Assign(const TBasedSWFObject& source) override;
    // 2, or 5 with a password.
    int MinVersion() const override { return PasswordHash.empty() ? 2 : 5; }
    void WriteTagBody(TBitsEngine& be) override;
    void ReadFromStream(TBitsReader& reader) override;
    void Describe(TJsonWriter& out) const override;

    std::string PasswordHash; // empty: no password

    friend bool operator==(const TSWFProtect& a, const TSWFProtect& b) {
        return a.PasswordHash == b.PasswordHash;
    }
};

class TSWFFileAttributes final : public TSWFObject {
public:
    static constexpr uint8_t HasMetadataFlag = 0x10;
    static constexpr uint8_t ActionScript3Flag = 0x08;
    static constexpr uint8_t UseNetworkFlag = 0x01;

    TSWFFileAttributes() : TSWFObject(TTagCode::FileAttributes) {}

    bool HasMetadata() const { return Flags & HasMetadataFlag; }
    void SetHasMetadata(bool on) { SetFlag(HasMetadataFlag, on); }
    bool UseNetwork() const { return Flags & UseNetworkFlag; }
    void SetUseNetwork(bool on) { SetFlag(UseNetworkFlag, on); }

    void Assign(const TBasedSWFObject& source) override;
    int MinVersion() const override { return 8; }
    void WriteTagBody(TBitsEngine& be) override;
    void ReadFromStream(TBitsReader& reader) override;
    void Describe(TJsonWriter& out) const override;

    // The flag byte; bits this class does not name are carried as read.
    uint8_t Flags = 0;

    friend bool operator==(const TSWFFileAttributes& a, const TSWFFileAttributes& b) {
        return a.Flags == b.Flags;
    }

private:
    void SetFlag(uint8_t flag, bool on) { Flags = on ? Flags | flag : Flags & ~flag; }
};

class TSWFMetadata final : public TSWFObject {
public:
    TSWFMetadata() : TSWFObject(TTagCode::Metadata) {}
    explicit TSWFMetadata(std::string xml)
        : TSWFObject(TTagCode::Metadata), Metadata(std::move(xml)) {}

    void Assign(const TBasedSWFObject& source) override;
    int MinVersion() const override { return 8; }
    void WriteTagBody(TBitsEngine& be) override;
    void ReadFromStream(TBitsReader& reader) override;
    void Describe(TJsonWriter& out) const override;

    std::string Metadata; // XML, written as UTF-8

    friend bool operator==(const TSWFMetadata& a, const TSWFMetadata& b) {
        return a.Metadata == b.Metadata;
    }
};

} // namespace swf
