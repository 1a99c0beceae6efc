#pragma once

#include "swf/Streams.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace flash {

// Random access to the bytes of a sound file, from memory or from disk. The
// readers only ever ask for bounded windows, so a large file is never read
// whole during analysis.
class TAudioInput {
public:
    explicit TAudioInput(std::string name) : FName(std::move(name)) {}
    virtual ~TAudioInput() = default;
    TAudioInput(const TAudioInput&) = delete;
    TAudioInput& operator=(const TAudioInput&) = delete;

    // The file name that error messages carry.
    const std::string& Name() const { return FName; }
    virtual uint64_t Size() const = 0;
    // Copies up to out.size() bytes from offset; fewer at the end of the
    // input, none past it. Never throws, so C callbacks may call it.
    virtual size_t ReadAt(uint64_t offset, std::span<uint8_t> out) noexcept = 0;

    // Up to count bytes from offset (fewer at the end).
    std::vector<uint8_t> Read(uint64_t offset, size_t count);
    // Throws ESWFError "<name>: <what>".
    [[noreturn]] void Fail(const std::string& what) const;

private:
    std::string FName;
};

class TMemoryAudioInput : public TAudioInput {
public:
    TMemoryAudioInput(std::span<const uint8_t> data, std::string name)
        : TAudioInput(std::move(name)), FData(data) {}
    uint64_t Size() const override { return FData.size(); }
    size_t ReadAt(uint64_t offset, std::span<uint8_t> out) noexcept override;

private:
    std::span<const uint8_t> FData;
};

// Opens the file for reading; throws ESWFError naming it when it cannot or
// when it is not a regular file.
class TFileAudioInput : public TAudioInput {
public:
    explicit TFileAudioInput(const std::string& fileName);
    uint64_t Size() const override { return FFile->Size(); }
    size_t ReadAt(uint64_t offset, std::span<uint8_t> out) noexcept override;

private:
    std::unique_ptr<swf::TInputFile> FFile;
};

// A window [offset, offset + size) of another input, seen from 0; used to
// analyse or decode the data chunk of a WAV file on its own.
class TAudioInputRange : public TAudioInput {
public:
    TAudioInputRange(TAudioInput& base, uint64_t offset, uint64_t size);
    uint64_t Size() const override { return FSize; }
    size_t ReadAt(uint64_t offset, std::span<uint8_t> out) noexcept override;

private:
    TAudioInput& FBase;
    uint64_t FOffset;
    uint64_t FSize;
};

} // namespace flash
