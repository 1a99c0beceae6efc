/*
 * Appends a show to a player stub to make a self-running executable, and reads such a file back.
 * The layout is the stub bytes, six little-endian 32-bit values (back colour, style, exit key,
 * width, height, title length), the title bytes, the movie, then a tail holding a signature and
 * the stub's size. WriteExecutable writes it in that order; Parse reads it starting from the tail
 * through a read callback, which ParseExecutable serves from bytes in memory and
 * ReadExecutableHeader from the file without loading the movie.
 */
#include "publish/ExeOutput.h"

#include "swf/Streams.h"

#include <array>
#include <cassert>
#include <fstream>
#include <functional>
#include <limits>

namespace publish {

namespace {

// A player stub is a small program; anything larger is not one.
constexpr size_t MaxStubSize = size_t(64) << 20;
constexpr unsigned ExecutableMode = 0777;
constexpr unsigned BitsPerByte = 8;
constexpr uint32_t LowByte = 0xFF;
constexpr size_t Int32Size = 4;

void WriteUInt32(swf::TStream& stream, uint32_t value) {
    std::array<uint8_t, Int32Size> bytes{};
    for (size_t i = 0; i < Int32Size; ++i)
        bytes[i] = uint8_t((value >> (i * BitsPerByte)) & LowByte);
    stream.Write(bytes);
}

void WriteInt32(swf::TStream& stream, int32_t value) {
    WriteUInt32(stream, uint32_t(value));
}

uint32_t ReadUInt32(std::span<const uint8_t> bytes, size_t offset) {
    assert(offset + Int32Size <= bytes.size() && "caller checks the room");
    uint32_t value = 0;
    for (size_t i = 0; i < Int32Size; ++i)
        value |= uint32_t(bytes[offset + i]) << (i * BitsPerByte);
    return value;
}

int32_t ReadInt32(std::span<const uint8_t> bytes, size_t offset) {
    return int32_t(ReadUInt32(bytes, offset));
}

} // namespace

TPublishFiles ExecutableFiles(const std::string& targetFileName, const std::string& stubFileName) {
    return {{{targetFileName, "the executable"}}, {{stubFileName, "the player stub"}}};
}

void WriteExecutable(const std::string& targetFileName, const std::string& stubFileName,
                     const TExeSettings& settings, const model::TSlideShow& show,
                     const TMovieWriter& movie) {
    // The movie's own failures (a cancel, a show that cannot be built) are
    // not the executable's I/O errors; its writes into the target are.
    bool inMovie = false;
    try {
        // Read the stub before the target is created, so a missing stub leaves no file.
        std::vector<uint8_t> stub = swf::ReadWholeFile(stubFileName, MaxStubSize);
        // The title length is stored as a signed 32-bit value, so a longer title could not be
        // recorded.
        if (settings.Title.size() > size_t(std::numeric_limits<int32_t>::max()))
            throw swf::ESWFError("The title for \"" + targetFileName + "\" is too long",
                                 swf::TErrorKind::Limit);

        swf::TSafeFileStream target(targetFileName, ExecutableMode);
        target.Write(stub);
        // The low 32 bits of the stub's length, as the layout stores it.
        const auto stubSize = uint32_t(stub.size());
        std::vector<uint8_t>().swap(stub); // not held while the movie is built
        WriteUInt32(target, show.BackColor);
        WriteInt32(target, int32_t(settings.Style));
        WriteInt32(target, int32_t(settings.KeyForExit));
        WriteInt32(target, show.MovieWidth);
        WriteInt32(target, show.MovieHeight);
        WriteInt32(target, int32_t(settings.Title.size()));
        target.Write(settings.Title.data(), settings.Title.size());
        // While inMovie is set, failures of the movie writer other than output-file errors pass
        // through as they are.
        inMovie = true;
        movie(target);
        inMovie = false;
        WriteUInt32(target, ExeSignature);
        WriteUInt32(target, stubSize);
        target.Commit();
    } catch (const EExecutableError&) {
        throw;
    } catch (const swf::ESWFError& error) {
        if (inMovie && error.Kind() != swf::TErrorKind::OutputFile)
            throw;
        // Stub reads, the limit check and writes into the target all surface as EExecutableError.
        throw EExecutableError(error.what());
    }
}

namespace {

// Hands out length bytes at offset of the file being parsed; the parser has
// checked that they lie inside it.
using TReadAt = std::function<std::vector<uint8_t>(uint64_t offset, size_t length)>;

enum class TWithMovie { No, Yes };

std::optional<TExePayload> Parse(uint64_t fileSize, const TReadAt& readAt,
                                 const std::string& fileName, TWithMovie withMovie) {
    // A file too short for the tail, or one without the signature below, is not a show executable:
    // the result is empty, not an error.
    if (fileSize < ExeTailSize)
        return std::nullopt;
    const uint64_t tail = fileSize - ExeTailSize;
    const std::vector<uint8_t> tailBytes = readAt(tail, ExeTailSize);
    if (ReadUInt32(tailBytes, 0) != ExeSignature)
        return std::nullopt;

    const uint32_t stubSize = ReadUInt32(tailBytes, Int32Size);
    // stubSize is compared with tail before subtracting, so a corrupt size cannot underflow; the
    // header must also fit between stub and tail.
    if (stubSize > tail || tail - stubSize < ExeHeaderSize)
        throw swf::ESWFError("\"" + fileName + "\": the show block at offset " +
                             std::to_string(stubSize) + " does not fit the file");

    TExePayload payload;
    payload.StubSize = stubSize;
    const std::vector<uint8_t> header = readAt(stubSize, ExeHeaderSize);
    payload.BackColor = ReadUInt32(header, 0);
    payload.Style = ReadInt32(header, Int32Size);
    payload.KeyForExit = ReadInt32(header, 2 * Int32Size);
    payload.MovieWidth = ReadInt32(header, 3 * Int32Size);
    payload.MovieHeight = ReadInt32(header, 4 * Int32Size);
    const int32_t titleLength = ReadInt32(header, 5 * Int32Size);
    uint64_t at = uint64_t(stubSize) + ExeHeaderSize;
    // at is at most tail by the check above, so tail - at cannot underflow; a negative length is
    // rejected.
    if (titleLength < 0 || uint64_t(titleLength) > tail - at)
        throw swf::ESWFError("\"" + fileName + "\": the title length " +
                             std::to_string(titleLength) + " does not fit the file");
    const std::vector<uint8_t> title = readAt(at, size_t(titleLength));
    payload.Title.assign(title.begin(), title.end());
    at += uint64_t(titleLength);
    payload.MovieOffset = at;
    // The movie is whatever lies between the title and the tail.
    payload.MovieLength = tail - at;
    if (withMovie == TWithMovie::Yes)
        payload.Movie = readAt(at, size_t(tail - at));
    return payload;
}

} // namespace

std::optional<TExePayload> ParseExecutable(std::span<const uint8_t> file,
                                           const std::string& fileName) {
    const auto readAt = [file](uint64_t offset, size_t length) {
        // Parse has checked the range, so the conversion and subspan stay inside the file.
        const auto part = file.subspan(size_t(offset), length);
        return std::vector<uint8_t>(part.begin(), part.end());
    };
    return Parse(file.size(), readAt, fileName, TWithMovie::Yes);
}

std::optional<TExePayload> ReadExecutable(const std::string& fileName, size_t maxSize) {
    // The whole file is read, bounded by maxSize, and parsed with its movie.
    return ParseExecutable(swf::ReadWholeFile(fileName, maxSize), fileName);
}

std::optional<TExePayload> ReadExecutableHeader(const std::string& fileName,
                                                const std::string& shownName) {
    // Messages use shownName when given, so the user sees that name instead of the real one.
    const std::string& name = shownName.empty() ? fileName : shownName;
    const swf::TInputFile file(fileName);
    const auto readAt = [&](uint64_t offset, size_t length) {
        std::vector<uint8_t> bytes(length);
        // A short read throws an input-file error instead of parsing zeros.
        if (file.ReadAt(offset, bytes) != length)
            throw swf::ESWFError("\"" + name + "\": cannot be read", swf::TErrorKind::InputFile);
        return bytes;
    };
    // Without the movie, Movie stays empty while MovieOffset and MovieLength still locate it.
    return Parse(file.Size(), readAt, name, TWithMovie::No);
}

} // namespace publish
