/*
 * Reads, writes, copies, compares and describes the sound tags of an SWF movie, each through its
 * own bit-level body layout. Every tag class pairs WriteTagBody with a ReadFromStream that
 * consumes the same fields in the same order, so any change to one side must be mirrored in the
 * other. For MP3 formats an extra seek or latency word follows the format byte, so the format must
 * be written or read before that word is decided on. StartSound's sound-info record is shared:
 * DefineButtonSound writes one such record, without the StartSound tag header, for each of its
 * four slots. The free SoundStreamBlock writers emit whole tags straight into the output without
 * building an object.
 */
#include "SWFSounds.h"

#include <algorithm>
#include <cassert>
#include <string>

namespace swf {

namespace {

constexpr int SoundFormatBits = 4;
constexpr int SoundRateBits = 2;
constexpr int ReservedHeadBits = 4;
constexpr int ReservedSoundInfoBits = 2;
// 4 bytes of Pos44 plus two 2-byte levels; ReadSoundInfo uses it to check the body holds count
// points before reading them.
constexpr size_t EnvelopePointSize = 8; // Pos44, LeftLevel, RightLevel
// The envelope count is written as a single byte, so this is the most the format can carry; it is
// only used in an assert, which disappears under NDEBUG, hence the attribute.
[[maybe_unused]] constexpr size_t MaxEnvelopePoints = 255;

bool IsMP3(uint8_t format) {
    return format == uint8_t(TSoundFormat::MP3);
}

// Format, rate, size and type: the byte shared by DefineSound and the stream head.
void WriteSoundFormatByte(TBitsEngine& be, uint8_t format, uint8_t rate, bool size, bool type) {
    // 4 + 2 + 1 + 1 bits fill exactly one byte, so the fields that follow start byte-aligned.
    be.WriteBits(format, SoundFormatBits);
    be.WriteBits(rate, SoundRateBits);
    be.WriteBit(size);
    be.WriteBit(type);
}

// Mirrors WriteSoundFormatByte bit for bit; reordering either one desynchronises every later
// field.
void ReadSoundFormatByte(TBitsReader& reader, uint8_t& format, uint8_t& rate, bool& size,
                         bool& type) {
    format = uint8_t(reader.ReadUBits(SoundFormatBits));
    rate = uint8_t(reader.ReadUBits(SoundRateBits));
    size = reader.ReadBit();
    type = reader.ReadBit();
}

} // namespace

// --- DefineSound ----------------------------------------------------------------------

int TSWFDefineSound::MinVersion() const {
    // Format codes not listed, including unknown ones, fall back to version 1; for example, format
    // 2 (MP3) gives 4 and format 6 gives 6.
    switch (TSoundFormat(SoundFormat)) {
    case TSoundFormat::MP3:
    case TSoundFormat::UncompressedLE:
        return 4;
    case TSoundFormat::Nellymoser:
        return 6;
    default:
        return 1;
    }
}

void TSWFDefineSound::Assign(const TBasedSWFObject& source) {
    TSWFDataObject::Assign(source);
    // Precondition: source is really a TSWFDefineSound; the static_cast does not check this.
    const auto& s = static_cast<const TSWFDefineSound&>(source);
    SeekSamples = s.SeekSamples;
    SoundFormat = s.SoundFormat;
    SoundId = s.SoundId;
    SoundRate = s.SoundRate;
    SoundSampleCount = s.SoundSampleCount;
    SoundSize = s.SoundSize;
    SoundType = s.SoundType;
}

void TSWFDefineSound::WriteTagBody(TBitsEngine& be) {
    be.WriteWord(SoundId);
    WriteSoundFormatByte(be, SoundFormat, SoundRate, SoundSize, SoundType);
    be.WriteDWord(SoundSampleCount);
    // The seek word exists on the wire only for MP3, and ReadFromStream makes the same test, so
    // both sides stay aligned.
    if (IsMP3(SoundFormat))
        be.WriteWord(uint16_t(SeekSamples));
    WriteData(be);
}

void TSWFDefineSound::ReadFromStream(TBitsReader& reader) {
    SoundId = reader.ReadWord();
    ReadSoundFormatByte(reader, SoundFormat, SoundRate, SoundSize, SoundType);
    SoundSampleCount = reader.ReadDWord();
    // Non-MP3 sounds reset SeekSamples to 0, so a read object compares equal to one that never set
    // it.
    SeekSamples = IsMP3(SoundFormat) ? int16_t(reader.ReadWord()) : 0;
    // Everything left in the tag body is the sample payload; this relies on the reader ending at
    // the tag body's end.
    auto data = reader.ReadBytes(reader.Remaining());
    Data.assign(data.begin(), data.end());
}

void TSWFDefineSound::Describe(TJsonWriter& out) const {
    out.Field("SoundId", SoundId)
        .Field("SoundFormat", unsigned(SoundFormat))
        .Field("SoundRate", unsigned(SoundRate))
        .Field("SoundSize", unsigned(SoundSize))
        .Field("SoundType", unsigned(SoundType))
        .Field("SoundSampleCount", SoundSampleCount);
    // Shown only for MP3, matching what the body actually carries.
    if (IsMP3(SoundFormat))
        out.Field("SeekSamples", int(SeekSamples));
    DescribeDataLength(out, "SoundDataLength");
}

bool TSWFDefineSound::operator==(const TSWFDefineSound& other) const {
    return SameData(other) && SeekSamples == other.SeekSamples &&
           SoundFormat == other.SoundFormat && SoundId == other.SoundId &&
           SoundRate == other.SoundRate && SoundSampleCount == other.SoundSampleCount &&
           SoundSize == other.SoundSize && SoundType == other.SoundType;
}

// --- StartSound -----------------------------------------------------------------------

void TSWFStartSound::SetInPoint(uint32_t v) {
    // Zero clears the flag, so these setters cannot flag an explicit zero; ReadSoundInfo sets
    // flags from the bits directly, so a read record may have a flag on with value 0.
    FInPoint = v;
    FHasInPoint = v != 0;
}

void TSWFStartSound::SetLoopCount(uint16_t v) {
    FLoopCount = v;
    FHasLoops = v != 0;
}

void TSWFStartSound::SetOutPoint(uint32_t v) {
    FOutPoint = v;
    FHasOutPoint = v != 0;
}

TSWFSoundEnvelope& TSWFStartSound::AddEnvelope(uint32_t pos44, uint16_t leftLevel,
                                               uint16_t rightLevel) {
    // Points are held through unique_ptr, so the returned reference stays valid when later pushes
    // grow the vector.
    Envelope.push_back(std::make_unique<TSWFSoundEnvelope>(
        TSWFSoundEnvelope{.LeftLevel = leftLevel, .Pos44 = pos44, .RightLevel = rightLevel}));
    return *Envelope.back();
}

void TSWFStartSound::Assign(const TBasedSWFObject& source) {
    TSWFObject::Assign(source);
    const auto& s = static_cast<const TSWFStartSound&>(source);
    FHasInPoint = s.FHasInPoint;
    FHasLoops = s.FHasLoops;
    FHasOutPoint = s.FHasOutPoint;
    FInPoint = s.FInPoint;
    FLoopCount = s.FLoopCount;
    FOutPoint = s.FOutPoint;
    // Points are copied by value, so the two objects never share envelope points.
    Envelope.clear();
    for (const auto& point : s.Envelope)
        Envelope.push_back(std::make_unique<TSWFSoundEnvelope>(*point));
    SoundId = s.SoundId;
    SyncNoMultiple = s.SyncNoMultiple;
    SyncStop = s.SyncStop;
}

void TSWFStartSound::WriteSoundInfo(TBitsEngine& be) const {
    // The count goes out as one byte at the envelope step below, so this keeps the envelope within
    // what that byte can hold.
    assert(Envelope.size() <= MaxEnvelopePoints && "an envelope has at most 255 points");
    // The flag byte is 2 reserved bits, then SyncStop, SyncNoMultiple, envelope, loops, out-point,
    // in-point. The optional fields then follow as in-point, out-point, loops, envelope.
    be.WriteBits(0, ReservedSoundInfoBits);
    be.WriteBit(SyncStop);
    be.WriteBit(SyncNoMultiple);
    be.WriteBit(HasEnvelope());
    be.WriteBit(FHasLoops);
    be.WriteBit(FHasOutPoint);
    be.WriteBit(FHasInPoint);
    if (FHasInPoint)
        be.WriteDWord(FInPoint);
    if (FHasOutPoint)
        be.WriteDWord(FOutPoint);
    if (FHasLoops)
        be.WriteWord(FLoopCount);
    if (!HasEnvelope())
        return;
    be.WriteByte(uint8_t(Envelope.size()));
    for (const auto& point : Envelope) {
        be.WriteDWord(point->Pos44);
        be.WriteWord(point->LeftLevel);
        be.WriteWord(point->RightLevel);
    }
}

void TSWFStartSound::ReadSoundInfo(TBitsReader& reader) {
    reader.ReadUBits(ReservedSoundInfoBits);
    SyncStop = reader.ReadBit();
    SyncNoMultiple = reader.ReadBit();
    // Kept local because envelope presence is not stored; it is derived from Envelope being
    // non-empty.
    bool hasEnvelope = reader.ReadBit();
    FHasLoops = reader.ReadBit();
    FHasOutPoint = reader.ReadBit();
    FHasInPoint = reader.ReadBit();
    // Absent fields are reset to 0, so values from an earlier read do not survive.
    FInPoint = FHasInPoint ? reader.ReadDWord() : 0;
    FOutPoint = FHasOutPoint ? reader.ReadDWord() : 0;
    FLoopCount = FHasLoops ? reader.ReadWord() : 0;
    // Cleared first so reading into a reused object replaces its points instead of appending to
    // them.
    Envelope.clear();
    if (!hasEnvelope)
        return;
    uint8_t count = reader.ReadByte();
    // For example, a count of 3 asks for 24 bytes before any point is read. A flagged count of 0
    // reads nothing and leaves Envelope empty, so writing the record again clears the envelope
    // flag.
    reader.RequireItems(count, EnvelopePointSize, "SoundEnvelope points");
    for (int i = 0; i < count; ++i) {
        uint32_t pos44 = reader.ReadDWord();
        // The left level is read into a variable first because the order in which function
        // arguments are evaluated is unspecified; reading both levels inline could swap them.
        uint16_t left = reader.ReadWord();
        AddEnvelope(pos44, left, reader.ReadWord());
    }
}

void TSWFStartSound::DescribeSoundInfo(TJsonWriter& out) const {
    out.Field("SyncStop", SyncStop).Field("SyncNoMultiple", SyncNoMultiple);
    if (FHasInPoint)
        out.Field("InPoint", FInPoint);
    if (FHasOutPoint)
        out.Field("OutPoint", FOutPoint);
    if (FHasLoops)
        out.Field("LoopCount", FLoopCount);
    if (!HasEnvelope())
        return;
    out.Key("EnvelopeRecords").BeginArray();
    for (const auto& point : Envelope) {
        out.BeginObject()
            .Field("Pos44", point->Pos44)
            .Field("LeftLevel", point->LeftLevel)
            .Field("RightLevel", point->RightLevel)
            .EndObject();
    }
    out.EndArray();
}

void TSWFStartSound::WriteTagBody(TBitsEngine& be) {
    be.WriteWord(SoundId);
    WriteSoundInfo(be);
}

void TSWFStartSound::ReadFromStream(TBitsReader& reader) {
    SoundId = reader.ReadWord();
    ReadSoundInfo(reader);
}

void TSWFStartSound::Describe(TJsonWriter& out) const {
    out.Field("SoundId", SoundId);
    DescribeSoundInfo(out);
}

bool TSWFStartSound::operator==(const TSWFStartSound& other) const {
    // Flags are compared as well as values, so an in-point flagged with value 0 differs from no
    // in-point. Envelope points are compared by value, not by pointer.
    return SoundId == other.SoundId && SyncNoMultiple == other.SyncNoMultiple &&
           SyncStop == other.SyncStop && FHasInPoint == other.FHasInPoint &&
           FHasLoops == other.FHasLoops && FHasOutPoint == other.FHasOutPoint &&
           FInPoint == other.FInPoint && FLoopCount == other.FLoopCount &&
           FOutPoint == other.FOutPoint &&
           std::ranges::equal(Envelope, other.Envelope,
                              [](const auto& a, const auto& b) { return *a == *b; });
}

// --- SoundStreamHead ------------------------------------------------------------------

int TSWFSoundStreamHead::MinVersion() const {
    // Only MP3 raises the requirement above version 1 for the first stream head.
    return IsMP3(StreamSoundCompression) ? 4 : 1;
}

// SoundStreamHead2 starts at version 3 rather than 1; Nellymoser needs 6.
int TSWFSoundStreamHead2::MinVersion() const {
    switch (TSoundFormat(StreamSoundCompression)) {
    case TSoundFormat::MP3:
        return 4;
    case TSoundFormat::Nellymoser:
        return 6;
    default:
        return 3;
    }
}

void TSWFSoundStreamHead::Assign(const TBasedSWFObject& source) {
    TSWFObject::Assign(source);
    const auto& s = static_cast<const TSWFSoundStreamHead&>(source);
    LatencySeek = s.LatencySeek;
    PlaybackSoundRate = s.PlaybackSoundRate;
    PlaybackSoundSize = s.PlaybackSoundSize;
    PlaybackSoundType = s.PlaybackSoundType;
    StreamSoundCompression = s.StreamSoundCompression;
    StreamSoundRate = s.StreamSoundRate;
    StreamSoundSampleCount = s.StreamSoundSampleCount;
    StreamSoundSize = s.StreamSoundSize;
    StreamSoundType = s.StreamSoundType;
}

void TSWFSoundStreamHead::WriteTagBody(TBitsEngine& be) {
    // The first byte is 4 reserved bits, the playback rate, size and type; the second byte is the
    // shared format byte.
    be.WriteBits(0, ReservedHeadBits);
    be.WriteBits(PlaybackSoundRate, SoundRateBits);
    be.WriteBit(PlaybackSoundSize);
    be.WriteBit(PlaybackSoundType);
    WriteSoundFormatByte(be, StreamSoundCompression, StreamSoundRate, StreamSoundSize,
                         StreamSoundType);
    // Unlike DefineSound's 32-bit total, this is a 16-bit count.
    be.WriteWord(StreamSoundSampleCount);
    if (IsMP3(StreamSoundCompression))
        be.WriteWord(uint16_t(LatencySeek));
}

void TSWFSoundStreamHead::ReadFromStream(TBitsReader& reader) {
    reader.ReadUBits(ReservedHeadBits);
    PlaybackSoundRate = uint8_t(reader.ReadUBits(SoundRateBits));
    PlaybackSoundSize = reader.ReadBit();
    PlaybackSoundType = reader.ReadBit();
    ReadSoundFormatByte(reader, StreamSoundCompression, StreamSoundRate, StreamSoundSize,
                        StreamSoundType);
    StreamSoundSampleCount = reader.ReadWord();
    LatencySeek = IsMP3(StreamSoundCompression) ? int16_t(reader.ReadWord()) : 0;
}

void TSWFSoundStreamHead::Describe(TJsonWriter& out) const {
    out.Field("PlaybackSoundRate", unsigned(PlaybackSoundRate))
        .Field("PlaybackSoundSize", unsigned(PlaybackSoundSize))
        .Field("PlaybackSoundType", unsigned(PlaybackSoundType))
        .Field("StreamSoundCompression", unsigned(StreamSoundCompression))
        .Field("StreamSoundRate", unsigned(StreamSoundRate))
        .Field("StreamSoundSize", unsigned(StreamSoundSize))
        .Field("StreamSoundType", unsigned(StreamSoundType))
        .Field("StreamSoundSampleCount", StreamSoundSampleCount);
    if (IsMP3(StreamSoundCompression))
        out.Field("LatencySeek", int(LatencySeek));
}

bool TSWFSoundStreamHead::operator==(const TSWFSoundStreamHead& other) const {
    // The tag code is included so that a SoundStreamHead and a SoundStreamHead2 with equal fields
    // do not compare equal.
    return TagCode() == other.TagCode() && LatencySeek == other.LatencySeek &&
           PlaybackSoundRate == other.PlaybackSoundRate &&
           PlaybackSoundSize == other.PlaybackSoundSize &&
           PlaybackSoundType == other.PlaybackSoundType &&
           StreamSoundCompression == other.StreamSoundCompression &&
           StreamSoundRate == other.StreamSoundRate &&
           StreamSoundSampleCount == other.StreamSoundSampleCount &&
           StreamSoundSize == other.StreamSoundSize && StreamSoundType == other.StreamSoundType;
}

// --- SoundStreamBlock -------------------------------------------------------------------

void WriteSoundStreamBlockHeader(TBitsEngine& be, uint32_t bodySize) {
    WriteTagHeader(be, uint16_t(TTagCode::SoundStreamBlock), bodySize);
}

void WriteSoundStreamBlock(TBitsEngine& be, std::span<const uint8_t> body) {
    assert(body.size() <= UINT32_MAX && "a tag body fits a 32-bit length");
    WriteSoundStreamBlockHeader(be, uint32_t(body.size()));
    be.WriteBytes(body);
}

void WriteMP3StreamBlockHeader(TBitsEngine& be, uint16_t sampleCount, int16_t seekSamples,
                               uint32_t mpegDataSize) {
    // Guards the addition below; for example, an mpegDataSize of 1000 gives a body length of 1004.
    assert(mpegDataSize <= UINT32_MAX - MP3StreamBlockPrefixSize && "a tag body fits 32 bits");
    // The long form is forced here, whatever the size, unlike WriteSoundStreamBlockHeader.
    WriteTagHeader(be, uint16_t(TTagCode::SoundStreamBlock),
                   mpegDataSize + MP3StreamBlockPrefixSize, THeaderForm::Long);
    be.WriteWord(sampleCount);
    be.WriteWord(uint16_t(seekSamples));
}

void WriteEmptyMP3StreamBlock(TBitsEngine& be) {
    // Four zero bytes encode a sample count of 0 and a seek of 0. Going through
    // WriteSoundStreamBlock, they take the header form chosen for a 4-byte body.
    constexpr uint8_t NoSamplesNoSeek[MP3StreamBlockPrefixSize] = {};
    WriteSoundStreamBlock(be, NoSamplesNoSeek);
}

void TSWFSoundStreamBlock::ReadFromStream(TBitsReader& reader) {
    auto body = reader.ReadBytes(reader.Remaining());
    Data.assign(body.begin(), body.end());
}

void TSWFSoundStreamBlock::Describe(TJsonWriter& out) const {
    out.Field("StreamSoundDataLength", uint64_t(Data.size()));
    // Bodies too short for the prefix report only their length.
    if (Data.size() < MP3StreamBlockPrefixSize)
        return;
    // Both words are little-endian; bytes 0x40 0x02 give 576, and the int16_t cast turns 0xFF 0xFF
    // into a seek of -1.
    out.Field("MP3SampleCount", unsigned(Data[0] | Data[1] << 8))
        .Field("MP3SeekSamples", int(int16_t(Data[2] | Data[3] << 8)));
}

// --- DefineButtonSound ------------------------------------------------------------------

TSWFStartSound& TSWFDefineButtonSound::Sound(TButtonSoundSlot slot) {
    // The enum's values 0 to 3 index Slots directly, in body order.
    auto& sound = Slots[size_t(slot)];
    if (!sound)
        sound = std::make_unique<TSWFStartSound>();
    return *sound;
}

const TSWFStartSound* TSWFDefineButtonSound::FindSound(TButtonSoundSlot slot) const {
    const auto& sound = Slots[size_t(slot)];
    // A created slot whose SoundId is still 0 counts as absent everywhere FindSound is used.
    return sound && sound->SoundId != 0 ? sound.get() : nullptr;
}

void TSWFDefineButtonSound::Assign(const TBasedSWFObject& source) {
    TSWFObject::Assign(source);
    const auto& s = static_cast<const TSWFDefineButtonSound&>(source);
    ButtonId = s.ButtonId;
    for (size_t i = 0; i < ButtonSoundSlotCount; ++i) {
        // Reset first so that a slot empty in the source ends up empty here; Sound() then
        // recreates only the used slots before copying into them.
        Slots[i].reset();
        if (const TSWFStartSound* sound = s.FindSound(TButtonSoundSlot(i)))
            Sound(TButtonSoundSlot(i)).Assign(*sound);
    }
}

void TSWFDefineButtonSound::WriteTagBody(TBitsEngine& be) {
    be.WriteWord(ButtonId);
    for (size_t i = 0; i < ButtonSoundSlotCount; ++i) {
        const TSWFStartSound* sound = FindSound(TButtonSoundSlot(i));
        if (!sound) {
            // An absent slot is a lone zero word with no sound-info record; ReadFromStream skips
            // the record on the same test.
            be.WriteWord(0);
            continue;
        }
        be.WriteWord(sound->SoundId);
        sound->WriteSoundInfo(be);
    }
}

void TSWFDefineButtonSound::ReadFromStream(TBitsReader& reader) {
    ButtonId = reader.ReadWord();
    for (size_t i = 0; i < ButtonSoundSlotCount; ++i) {
        // Reset first so that slots from a previous read do not survive a zero id.
        Slots[i].reset();
        uint16_t soundId = reader.ReadWord();
        if (soundId == 0)
            continue;
        TSWFStartSound& sound = Sound(TButtonSoundSlot(i));
        sound.SoundId = soundId;
        sound.ReadSoundInfo(reader);
    }
}

void TSWFDefineButtonSound::Describe(TJsonWriter& out) const {
    out.Field("ButtonId", ButtonId);
    for (size_t i = 0; i < ButtonSoundSlotCount; ++i) {
        const TSWFStartSound* sound = FindSound(TButtonSoundSlot(i));
        std::string index = std::to_string(i);
        // All four slots are listed, with 0 for an absent slot, so the field names
        // ButtonSoundChar0 to 3 are always present.
        out.Field("ButtonSoundChar" + index, sound ? sound->SoundId : 0);
        if (!sound)
            continue;
        out.Key("ButtonSoundInfo" + index).BeginObject();
        sound->DescribeSoundInfo(out);
        out.EndObject();
    }
}

bool TSWFDefineButtonSound::operator==(const TSWFDefineButtonSound& other) const {
    if (ButtonId != other.ButtonId)
        return false;
    for (size_t i = 0; i < ButtonSoundSlotCount; ++i) {
        const TSWFStartSound* a = FindSound(TButtonSoundSlot(i));
        const TSWFStartSound* b = other.FindSound(TButtonSoundSlot(i));
        // When either side is null, the slots match only if both are null. For example, a slot
        // created by Sound() but left with id 0 equals one never created.
        if (!a || !b ? a != b : !(*a == *b))
            return false;
    }
    return true;
}

// --- factory ------------------------------------------------------------------------------

} // namespace swf
