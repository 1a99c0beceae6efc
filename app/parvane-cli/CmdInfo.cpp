// parvane-cli info FILE.pvs: the show and its slides as one JSON object, the
// keys being the field names in record order.
#include "Cli.h"
#include "Json.h"
#include "model/ShowState.h"
#include "project/ProjectFile.h"
#include "project/ProjectLayout.h"

#include <cstdio>
#include <utility>

namespace cli {

namespace {

// Lists the fields through the project layout, so the keys follow the
// record's order and names.
class TJsonFields {
public:
    explicit TJsonFields(TJsonWriter& json) : Json(json) {}

    void Header(const char*) {}
    void Int32(int32_t value, const char* name) {
        Json.Key(name);
        Json.Int(value);
    }
    void Color(model::TColor value, const char* name) {
        Json.Key(name);
        Json.Int(value);
    }
    void Bool(bool value, const char* name) {
        Json.Key(name);
        Json.Bool(value);
    }
    void Byte(uint8_t value, const char* name) {
        Json.Key(name);
        Json.Int(value);
    }
    void String(const std::string& value, const char* name) {
        Json.Key(name);
        Json.String(value);
    }
    void Font(const model::TFontValue& font, const char* name) {
        Json.Key(name);
        Json.BeginObject(true);
        Json.Key("name");
        Json.String(font.Name);
        Json.Key("color");
        Json.Int(font.Color);
        Json.Key("size");
        Json.Int(font.Size);
        Json.Key("style");
        Json.Int(font.Style);
        Json.EndObject();
    }
    template <class E> void Enum(E value, const char* name) {
        Int32(static_cast<int32_t>(value), name);
    }

private:
    TJsonWriter& Json;
};

} // namespace

int RunInfo(const TArguments& args) {
    args.ExpectPositionals(1, 1, "FILE.pvs");
    model::TShowState state;
    if (auto read = project::ReadProject(state, args.Positionals.front()); !read)
        throw ECommandError(read.Message);

    std::string out;
    TJsonWriter json(out);
    TJsonFields fields(json);
    json.BeginObject();
    json.Key("show");
    json.BeginObject();
    project::TransferShow(fields, std::as_const(state.SlideShow));
    json.EndObject();
    json.Key("slides");
    json.BeginArray();
    for (const auto& slide : state.Slides) {
        json.BeginObject();
        project::TransferSlide(fields, std::as_const(*slide));
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    std::fwrite(out.data(), 1, out.size(), stdout);
    return ExitSuccess;
}

} // namespace cli
