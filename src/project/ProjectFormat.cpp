/*
 * Encodes and decodes the project bytes by running one field order, TransferShow and
 * TransferSlide, through three passes: a counter that measures the smallest stored slide, a writer
 * that appends little-endian words and length-prefixed text, and a reader that checks each read
 * against the bytes left. The reader and writer report a failure by throwing EProjectFormat, which
 * WriteProjectData and ReadRecords turn into a failed result, so the exception stays inside this
 * file. ReadRecords drives every read through four callbacks. With them, ReadProjectData fills the
 * show state in place, and VisitProjectData hands each record to a visitor while reusing one slide
 * record.
 */
#include "project/ProjectFormat.h"

#include "project/ProjectLayout.h"

#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

namespace project {

using model::TFontValue;
using model::TSlideImage;
using model::TSlideShow;

namespace {

// Every int32, colour, enum and string length takes four bytes, least significant byte first.
constexpr size_t Int32Size = 4;
constexpr unsigned ByteBits = 8;
constexpr uint32_t ByteMask = 0xFF;

// A failure inside the reader or writer; turned into a result at the edge.
class EProjectFormat : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Counts the bytes of a record with every string taken as empty.
class TMinSize {
public:
    // Grows by each field's fixed part only; values are never looked at, so the total is the same
    // for every slide.
    size_t Size = 0;

    void Header(const char*) { Size += Int32Size; }
    void Int32(const int32_t&, const char*) { Size += Int32Size; }
    void Color(const uint32_t&, const char*) { Size += Int32Size; }
    void Bool(const bool&, const char*) { Size += 1; }
    void Byte(const uint8_t&, const char*) { Size += 1; }
    void String(const std::string&, const char*) { Size += Int32Size; }
    // Name length, colour and size, then the style byte.
    void Font(const TFontValue&, const char*) { Size += Int32Size * 3 + 1; }
    template <class E> void Enum(const E&, const char*) { Size += Int32Size; }
};

// Appends each field to Out in its stored form; Header writes a zero word, which the reader skips
// without checking.
class TWriter {
public:
    explicit TWriter(std::vector<uint8_t>& out) : Out(out) {}

    void Header(const char*) { PutUInt32(0); }
    // A negative value keeps its two's-complement bits, so -1 is stored as FF FF FF FF and read
    // back as -1 by GetInt32.
    void Int32(const int32_t& value, const char*) { PutUInt32(static_cast<uint32_t>(value)); }
    void Color(const uint32_t& value, const char*) { PutUInt32(value); }
    void Bool(const bool& value, const char*) { Out.push_back(value ? 1 : 0); }
    void Byte(const uint8_t& value, const char*) { Out.push_back(value); }
    void String(const std::string& value, const char* name) {
        // The length must fit the int32 the reader takes it back as; a longer text throws, and
        // WriteProjectData then empties the output.
        if (value.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
            throw EProjectFormat(std::string("text of ") + name + " is too long to store");
        PutUInt32(static_cast<uint32_t>(value.size()));
        Out.insert(Out.end(), value.begin(), value.end());
    }
    void Font(const TFontValue& font, const char* name) {
        String(font.Name, name);
        Color(font.Color, name);
        Int32(font.Size, name);
        Byte(font.Style, name);
    }
    template <class E> void Enum(const E& value, const char* name) {
        Int32(static_cast<int32_t>(value), name);
    }
    // 0x01020304 goes out as the bytes 04 03 02 01.
    void PutUInt32(uint32_t value) {
        for (size_t i = 0; i < Int32Size; ++i)
            Out.push_back(static_cast<uint8_t>(value >> (ByteBits * i) & ByteMask));
    }

private:
    std::vector<uint8_t>& Out;
};

// Reads fields straight into the record; every read is checked against what
// remains, and a failure names the field, its slide and its offset.
class TReader {
public:
    explicit TReader(std::span<const uint8_t> data) : Data(data) {}

    // Appended to field names in messages, e.g. " of slide 3".
    void SetContext(std::string context) { Context = std::move(context); }
    size_t Position() const { return Pos; }
    size_t Remaining() const { return Data.size() - Pos; }

    void Header(const char* name) { GetUInt32(name); }
    void Int32(int32_t& value, const char* name) { value = GetInt32(name); }
    void Color(uint32_t& value, const char* name) { value = GetUInt32(name); }
    void Bool(bool& value, const char* name) { value = GetByte(name) != 0; }
    void Byte(uint8_t& value, const char* name) { value = GetByte(name); }
    void String(std::string& value, const char* name) {
        // Messages give the offset where the length word starts, taken before GetInt32 moves Pos
        // past it.
        size_t start = Pos;
        int32_t length = GetInt32(name);
        if (length < 0)
            Fail("string length " + std::to_string(length) + " of " + Field(name) + " at offset " +
                 std::to_string(start) + " is invalid");
        // Compared with what is left after the length word, so a length of 10 with 6 bytes left
        // fails before any text is copied.
        if (static_cast<size_t>(length) > Remaining())
            Fail("string length " + std::to_string(length) + " of " + Field(name) + " at offset " +
                 std::to_string(start) + " exceeds the " + std::to_string(Remaining()) +
                 " bytes that remain");
        auto bytes = Data.subspan(Pos, static_cast<size_t>(length));
        value.assign(bytes.begin(), bytes.end());
        Pos += bytes.size();
    }
    // The character set is not stored and stays as it was.
    void Font(TFontValue& font, const char* name) {
        // Each part gets its own name in messages, such as "TitleFont size of slide 2"; each
        // temporary name lives until its call returns.
        std::string prefix = std::string(name) + " ";
        String(font.Name, (prefix + "name").c_str());
        Color(font.Color, (prefix + "colour").c_str());
        Int32(font.Size, (prefix + "size").c_str());
        Byte(font.Style, (prefix + "style").c_str());
    }
    template <class E> void Enum(E& value, const char* name) { value = E(GetInt32(name)); }

    int32_t GetInt32(const char* name) { return static_cast<int32_t>(GetUInt32(name)); }

    [[noreturn]] void Fail(const std::string& message) const { throw EProjectFormat(message); }

private:
    std::string Field(const char* name) const { return name + Context; }

    // Every read passes through here first, so Pos never passes the end of Data and Remaining
    // never wraps.
    void Require(size_t count, const char* name) const {
        if (count > Remaining())
            Fail("project file ends early reading " + Field(name) + " at offset " +
                 std::to_string(Pos));
    }
    uint8_t GetByte(const char* name) {
        Require(1, name);
        return Data[Pos++];
    }
    uint32_t GetUInt32(const char* name) {
        Require(Int32Size, name);
        uint32_t value = 0;
        for (size_t i = 0; i < Int32Size; ++i)
            value |= uint32_t(Data[Pos + i]) << (ByteBits * i);
        Pos += Int32Size;
        return value;
    }

    std::span<const uint8_t> Data;
    size_t Pos = 0;
    std::string Context;
};

} // namespace

// Measured once, on first use, by running the slide layout through TMinSize. The current layout
// gives 80 bytes of four-byte fields, 2 single bytes and 26 bytes for the two fonts, 108 in all.
size_t MinStoredSlideSize() {
    static const size_t size = [] {
        TMinSize counter;
        const TSlideImage slide;
        TransferSlide(counter, slide);
        return counter.Size;
    }();
    return size;
}

TProjectResult WriteProjectData(const model::TShowState& state, std::vector<uint8_t>& out) {
    // Emptied here and again on a throw, so out holds either the whole file or nothing.
    out.clear();
    // The count is stored as an int32 word, so a larger count cannot be written.
    if (state.Slides.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return TProjectResult::Failure("too many slides to store");
    TWriter writer(out);
    try {
        TransferShow(writer, state.SlideShow);
        writer.PutUInt32(static_cast<uint32_t>(state.Slides.size()));
        // Slides holds pointers; as_const gives TransferSlide the const slide that a writing pass
        // only looks at.
        for (const auto& slide : state.Slides)
            TransferSlide(writer, std::as_const(*slide));
    } catch (const EProjectFormat& e) {
        out.clear();
        return TProjectResult::Failure(e.what());
    }
    return TProjectResult::Success();
}

namespace {

// The show, then the slide count, then each slide: countRead(count) is
// called once the count is read, begin(count) once it is checked, slideAt()
// gives the record each slide is read into and slideRead(slide) takes it
// once read.
template <class TCountRead, class TBegin, class TSlideAt, class TSlideRead>
TProjectResult ReadRecords(std::span<const uint8_t> data, TSlideShow& show, TCountRead countRead,
                           TBegin begin, TSlideAt slideAt, TSlideRead slideRead) {
    TReader reader(data);
    try {
        TransferShow(reader, show);
        size_t countOffset = reader.Position();
        int32_t count = reader.GetInt32("slide count");
        // countRead runs before the count is checked, so ReadProjectData drops the old slides even
        // when the count is invalid. A failure in the show fields comes before this and leaves
        // them in place.
        countRead(count);
        if (count < 0)
            reader.Fail("slide count " + std::to_string(count) + " at offset " +
                        std::to_string(countOffset) + " is invalid");
        // At 108 bytes a slide, 1000 bytes left can hold at most 9 slides; a larger count fails
        // before begin runs and before any slide record is made.
        if (static_cast<size_t>(count) > reader.Remaining() / MinStoredSlideSize())
            reader.Fail("slide count " + std::to_string(count) + " at offset " +
                        std::to_string(countOffset) + " exceeds what the remaining " +
                        std::to_string(reader.Remaining()) + " bytes can hold");
        begin(count);
        for (int32_t i = 0; i < count; ++i) {
            // Only slide fields carry a context; the show fields and the count are named without
            // one.
            reader.SetContext(" of slide " + std::to_string(i + 1));
            // Called once per slide, after the previous slide went to slideRead; a failure partway
            // leaves the callbacks already made as they were.
            TSlideImage& slide = slideAt();
            TransferSlide(reader, slide);
            slideRead(std::as_const(slide));
        }
    } catch (const EProjectFormat& e) {
        return TProjectResult::Failure(e.what());
    }
    return TProjectResult::Success();
}

} // namespace

TProjectResult ReadProjectData(model::TShowState& state, std::span<const uint8_t> data) {
    // Each slide is made by NewSlide and filled in place, so a slide that fails halfway stays in
    // the list with the fields it got.
    const TProjectResult read = ReadRecords(
        data, state.SlideShow, [&](int32_t) { state.DisposeAllSlides(); }, [](int32_t) {},
        [&]() -> TSlideImage& { return state.NewSlide(); }, [](const TSlideImage&) {});
    // A failed read leaves Modified as it was.
    if (read)
        state.Modified = false;
    return read;
}

TProjectResult VisitProjectData(std::span<const uint8_t> data, IProjectVisitor& visitor) {
    TSlideShow show;
    // One record serves every slide, so the visitor must copy whatever it keeps.
    TSlideImage slide;
    return ReadRecords(
        data, show, [](int32_t) {},
        [&](int32_t count) { visitor.Show(std::as_const(show), count); },
        [&]() -> TSlideImage& {
            // Reset before each read, so a field that is not stored, such as a font's character
            // set, starts from its default instead of the previous slide's value.
            slide = TSlideImage{};
            return slide;
        },
        [&](const TSlideImage& read) { visitor.Slide(read); });
}

} // namespace project
