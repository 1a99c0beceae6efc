#include "SWFDump.h"

#include "JsonWriter.h"
#include "SWFTagFactory.h"

namespace swf {

std::string DescribeHeader(const TSWFFile& file) {
    TJsonWriter out;
    out.BeginObject()
        .Field("signature", file.Signature)
        .Field("version", unsigned(file.Version))
        .Field("file_length", file.FileLength)
        .Key("frame_size")
        .BeginObject()
        .Field("xmin", file.FrameSize.Xmin)
        .Field("xmax", file.FrameSize.Xmax)
        .Field("ymin", file.FrameSize.Ymin)
        .Field("ymax", file.FrameSize.Ymax)
        .EndObject()
        .Field("frame_rate", Fixed8ToFloat(file.FrameRate))
        .Field("frame_count", unsigned(file.FrameCount))
        .EndObject();
    return out.Take();
}

void DumpMovie(const TSWFFile& file, const std::function<void(const std::string&)>& line) {
    line(DescribeHeader(file));
    for (const TRawTag& tag : file.Tags) {
        auto object = ReadTagObject(file, tag);
        TJsonWriter out;
        out.BeginObject().Field("code", unsigned(tag.Code));
        std::string_view name = TagName(tag.Code);
        if (name.empty())
            out.Key("name").Null();
        else
            out.Field("name", name);
        out.Field("length", tag.Length);
        if (object)
            object->Describe(out);
        out.EndObject();
        line(out.Take());
    }
}

} // namespace swf
