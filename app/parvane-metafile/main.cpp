// parvane-metafile: turns an enhanced or Windows metafile into SVG on stdout.
//
// Usage: parvane-metafile emf|wmf FILE
//
// The converting libraries are not safe on damaged files, so the program
// that needs the picture runs this helper under memory and time limits and
// treats any failure, crash or overrun as an unreadable picture. Exit code 0
// with the SVG on stdout, 1 with one line on stderr when the file cannot be
// converted, 2 for a usage error.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <emf2svg.h>
#include <fstream>
#include <libwmf/api.h>
#include <libwmf/svg.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int ExitConverted = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

// Larger files are refused before any library sees them.
constexpr size_t MaxMetafileBytes = size_t(64) << 20;

// EMR_HEADER: record type 1, the " EMF" signature at offset 40.
constexpr uint32_t EmrHeader = 1;
constexpr size_t EmfSignatureOffset = 40;
constexpr uint32_t EmfSignature = 0x464D4520;
constexpr size_t EmfMinHeader = 88;

// A WMF starts with the placeable key or with a META_HEADER of 9 words.
constexpr uint32_t WmfPlaceableKey = 0x9AC6CDD7;
constexpr uint16_t WmfHeaderWords = 9;
constexpr size_t WmfMinHeader = 18;
constexpr size_t WmfHeaderSizeOffset = 2;

// libwmf sizes its SVG canvas for this resolution, in dots per inch.
constexpr double ScreenDpi = 96.0;
// libwmf's device coordinates are points.
constexpr int PointsPerInch = 72;

class EConvert : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

uint32_t ReadU32(const std::vector<char>& data, size_t offset) {
    uint32_t value = 0;
    for (size_t i = 0; i < sizeof(value); ++i)
        value |= uint32_t(uint8_t(data[offset + i])) << (8 * i);
    return value;
}

uint16_t ReadU16(const std::vector<char>& data, size_t offset) {
    return uint16_t(uint8_t(data[offset]) | (uint8_t(data[offset + 1]) << 8));
}

std::vector<char> ReadFile(const char* fileName) {
    std::ifstream in(fileName, std::ios::binary | std::ios::ate);
    if (!in)
        throw EConvert("cannot open the file");
    const std::streamoff size = in.tellg();
    if (size < 0)
        throw EConvert("cannot read the file");
    if (uint64_t(size) > MaxMetafileBytes)
        throw EConvert("the file is larger than " + std::to_string(MaxMetafileBytes) + " bytes");
    std::vector<char> data(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(data.data(), size))
        throw EConvert("cannot read the file");
    return data;
}

std::string ConvertEMF(std::vector<char>& data) {
    if (data.size() < EmfMinHeader || ReadU32(data, 0) != EmrHeader ||
        ReadU32(data, EmfSignatureOffset) != EmfSignature)
        throw EConvert("not an enhanced metafile (no EMF header record)");
    generatorOptions options{};
    char noNamespace[] = "";
    options.nameSpace = noNamespace;
    options.emfplus = true;
    options.svgDelimiter = true;
    char* out = nullptr;
    size_t outLength = 0;
    const int ok = emf2svg(data.data(), data.size(), &out, &outLength, &options);
    std::string svg = out ? std::string(out, outLength) : std::string();
    std::free(out);
    if (!ok || svg.empty())
        throw EConvert("the enhanced metafile could not be converted");
    return svg;
}

struct TWmfOutput {
    std::string Svg;
};

int WmfPut(char* text, void* context) {
    static_cast<TWmfOutput*>(context)->Svg += text;
    return 0;
}

int WmfReset(void* context) {
    static_cast<TWmfOutput*>(context)->Svg.clear();
    return 0;
}

const char* WmfErrorText(wmf_error_t err) {
    switch (err) {
    case wmf_E_None:
        return "no picture";
    case wmf_E_InsMem:
        return "out of memory";
    case wmf_E_BadFile:
        return "unreadable";
    case wmf_E_BadFormat:
        return "damaged records";
    case wmf_E_EOF:
        return "the file ends early";
    default:
        return "library error";
    }
}

// The scan finds the extent of what is drawn; a placeable file also names
// its picture frame, which keeps the margins around the drawing.
wmfD_Rect WithPlaceableFrame(const wmfAPI* api, wmfD_Rect drawn) {
    const wmfPlaceableMetaHeader& header = api->PlaceableMetaHeader;
    if (header.Key != WmfPlaceableKey || header.Inch == 0 || header.Right <= header.Left ||
        header.Bottom <= header.Top)
        return drawn;
    const float scale = float(PointsPerInch) / float(header.Inch);
    const wmfD_Rect frame{
        {0, 0},
        {float(header.Right - header.Left) * scale, float(header.Bottom - header.Top) * scale}};
    return {{std::min(drawn.TL.x, frame.TL.x), std::min(drawn.TL.y, frame.TL.y)},
            {std::max(drawn.BR.x, frame.BR.x), std::max(drawn.BR.y, frame.BR.y)}};
}

// libwmf maps every font to the URW base 35 Type 1 fonts (fonts-urw-base35);
// without them it converts nothing, text or not.
std::string ConvertWMF(std::vector<char>& data) {
    if (data.size() < WmfMinHeader || (ReadU32(data, 0) != WmfPlaceableKey &&
                                       ReadU16(data, WmfHeaderSizeOffset) != WmfHeaderWords))
        throw EConvert("not a Windows metafile (no metafile header)");
    wmfAPI_Options options{};
    options.function = wmf_svg_function;
    const unsigned long flags =
        WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    wmfAPI* api = nullptr;
    if (wmf_api_create(&api, flags, &options) != wmf_E_None) {
        if (api)
            wmf_api_destroy(api);
        throw EConvert("the metafile library could not start");
    }
    TWmfOutput output;
    wmf_error_t err =
        wmf_mem_open(api, reinterpret_cast<unsigned char*>(data.data()), long(data.size()));
    wmfD_Rect bbox{};
    if (err == wmf_E_None)
        err = wmf_scan(api, 0, &bbox);
    if (err == wmf_E_None)
        bbox = WithPlaceableFrame(api, bbox);
    if (err == wmf_E_None) {
        wmf_svg_t* device = WMF_SVG_GetData(api);
        device->out = static_cast<wmfStream*>(wmf_malloc(api, sizeof(wmfStream)));
        if (!device->out) {
            err = wmf_E_InsMem;
        } else {
            device->out->context = &output;
            device->out->sputs = WmfPut;
            device->out->reset = WmfReset;
            device->bbox = bbox;
            // Bitmaps go into the SVG as data, never into files beside it.
            device->flags |= WMF_SVG_INLINE_IMAGES;
            unsigned int width = 0;
            unsigned int height = 0;
            err = wmf_display_size(api, &width, &height, ScreenDpi, ScreenDpi);
            device->width = width;
            device->height = height;
            if (err == wmf_E_None && (width == 0 || height == 0))
                err = wmf_E_BadFormat;
            if (err == wmf_E_None)
                err = wmf_play(api, 0, &bbox);
        }
    }
    wmf_api_destroy(api);
    if (err != wmf_E_None || output.Svg.empty())
        throw EConvert(std::string("the Windows metafile could not be converted (") +
                       WmfErrorText(err) + ")");
    return output.Svg;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "emf") != 0 && std::strcmp(argv[1], "wmf") != 0)) {
        std::fputs("usage: parvane-metafile emf|wmf FILE\n", stderr);
        return ExitUsage;
    }
    try {
        std::vector<char> data = ReadFile(argv[2]);
        const std::string svg =
            std::strcmp(argv[1], "emf") == 0 ? ConvertEMF(data) : ConvertWMF(data);
        if (std::fwrite(svg.data(), 1, svg.size(), stdout) != svg.size() || std::fflush(stdout))
            throw EConvert("cannot write the SVG");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "parvane-metafile: %s: %s\n", argv[2], e.what());
        return ExitFailed;
    }
    return ExitConverted;
}
