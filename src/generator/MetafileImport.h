#pragma once

#include <QImage>
#include <cstdint>
#include <string>

namespace generator {

enum class TMetafileKind : uint8_t { EMF, WMF };

// The converter's bounds. The converting libraries crash or run away on
// damaged files; whatever the helper does within these bounds, our process
// only sees an error.
struct TMetafileLimits {
    uint64_t AddressSpaceBytes = uint64_t(1) << 30;
    uint32_t CpuSeconds = 20;
    int TimeoutMs = 30000;
    // The SVG the helper may write.
    uint64_t MaxSvgBytes = uint64_t(64) << 20;
};

inline constexpr const char* MetafileHelperName = "parvane-metafile";

// The converter, in the program's helper folder (model::LibexecFolder).
std::string MetafileHelperPath();

// Metafiles drawn larger than this on either side are scaled down to fit.
inline constexpr int MaxMetafileSide = 4096;

// Converts the metafile to SVG in the helper and draws it on a transparent
// picture of its own size (ARGB32, straight alpha). Throws swf::ESWFError
// naming the file when the helper fails, crashes, overruns a limit or writes
// no drawable SVG.
QImage RenderMetafile(const std::string& fileName, TMetafileKind kind,
                      const TMetafileLimits& limits = {});

} // namespace generator
