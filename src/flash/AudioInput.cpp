/*
 * Implements byte reads for three sound inputs: a span in memory, an open file read with pread,
 * and a window onto another input. Each ReadAt clamps the request to the input's size and returns
 * the count copied instead of throwing. Read builds a vector on whichever ReadAt the object has. A
 * range forwards to its base after shifting the offset, so the base must outlive it.
 */
#include "AudioInput.h"

#include "swf/SWFError.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <unistd.h>

namespace flash {

std::vector<uint8_t> TAudioInput::Read(uint64_t offset, size_t count) {
    const uint64_t size = Size();
    // An offset at or past the end gives 0 available and an empty vector; size 100, offset 90,
    // count 20 allocates 10 bytes.
    const uint64_t available = offset < size ? size - offset : 0;
    std::vector<uint8_t> bytes(size_t(std::min<uint64_t>(count, available)));
    // Shrinks to what ReadAt actually copied, which for a file can be less when pread stops early.
    bytes.resize(ReadAt(offset, bytes));
    return bytes;
}

void TAudioInput::Fail(const std::string& what) const {
    throw swf::ESWFError(FName + ": " + what);
}

size_t TMemoryAudioInput::ReadAt(uint64_t offset, std::span<uint8_t> out) noexcept {
    if (offset >= FData.size())
        return 0;
    const size_t count = std::min<uint64_t>(out.size(), FData.size() - offset);
    std::copy_n(FData.begin() + std::ptrdiff_t(offset), count, out.begin());
    return count;
}

TFileAudioInput::TFileAudioInput(const std::string& fileName) : TAudioInput(fileName) {
    // Its message names the file.
    FFile = std::make_unique<swf::TInputFile>(fileName);
}

size_t TFileAudioInput::ReadAt(uint64_t offset, std::span<uint8_t> out) noexcept {
    const uint64_t size = FFile->Size();
    if (offset >= size || out.empty())
        return 0;
    const size_t count = std::min<uint64_t>(out.size(), size - offset);
    size_t have = 0;
    while (have < count) {
        const ssize_t n =
            ::pread(FFile->Fd(), out.data() + have, count - have, off_t(offset + have));
        // A read interrupted by a signal is retried; any other error or end of file stops with the
        // bytes read so far.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        have += size_t(n);
    }
    return have;
}

TAudioInputRange::TAudioInputRange(TAudioInput& base, uint64_t offset, uint64_t size)
    : TAudioInput(base.Name()), FBase(base), FOffset(offset), FSize(size) {
    assert(offset <= base.Size() && size <= base.Size() - offset && "range lies inside its input");
}

size_t TAudioInputRange::ReadAt(uint64_t offset, std::span<uint8_t> out) noexcept {
    if (offset >= FSize)
        return 0;
    const size_t count = std::min<uint64_t>(out.size(), FSize - offset);
    // out.first(count) keeps the base from reading past the window's end even when the base input
    // is longer.
    return FBase.ReadAt(FOffset + offset, out.first(count));
}

} // namespace flash
