#include "AudioInput.h"

#include "swf/SWFError.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace flash {

std::vector<uint8_t> TAudioInput::Read(uint64_t offset, size_t count) {
    const uint64_t size = Size();
    const uint64_t available = offset < size ? size - offset : 0;
    std::vector<uint8_t> bytes(size_t(std::min<uint64_t>(count, available)));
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
    FFile.reset(std::fopen(fileName.c_str(), "rb"));
    if (!FFile)
        Fail(std::string("cannot open the sound file: ") + std::strerror(errno));
    struct stat info {};
    if (fstat(fileno(FFile.get()), &info) != 0 || !S_ISREG(info.st_mode))
        Fail("the sound file is not a regular file");
    if (fseeko(FFile.get(), 0, SEEK_END) != 0)
        Fail("cannot seek in the sound file");
    const off_t end = ftello(FFile.get());
    if (end < 0)
        Fail("cannot tell the size of the sound file");
    FSize = uint64_t(end);
}

size_t TFileAudioInput::ReadAt(uint64_t offset, std::span<uint8_t> out) noexcept {
    if (offset >= FSize || out.empty())
        return 0;
    if (fseeko(FFile.get(), off_t(offset), SEEK_SET) != 0)
        return 0;
    const size_t count = std::min<uint64_t>(out.size(), FSize - offset);
    return std::fread(out.data(), 1, count, FFile.get());
}

TAudioInputRange::TAudioInputRange(TAudioInput& base, uint64_t offset, uint64_t size)
    : TAudioInput(base.Name()), FBase(base), FOffset(offset), FSize(size) {
    assert(offset <= base.Size() && size <= base.Size() - offset && "range lies inside its input");
}

size_t TAudioInputRange::ReadAt(uint64_t offset, std::span<uint8_t> out) noexcept {
    if (offset >= FSize)
        return 0;
    const size_t count = std::min<uint64_t>(out.size(), FSize - offset);
    return FBase.ReadAt(FOffset + offset, out.first(count));
}

} // namespace flash
