// parvane-cli info FILE.pvs: the show and its slides as one JSON object, the
// keys being the field names in record order.
#include "Cli.h"
#include "Json.h"
#include "model/SlideShow.h"
#include "project/ProjectFile.h"
#include "project/ProjectLayout.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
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

// Writes the show, then each slide as it is read, so that memory does not
// grow with the slides; the text goes out in pieces of about FlushBytes.
class TJsonProject : public project::IProjectVisitor {
public:
    TJsonProject() : Json(Out), Fields(Json) {}

    void Show(const model::TSlideShow& show, int32_t) override {
        Json.BeginObject();
        Json.Key("show");
        Json.BeginObject();
        project::TransferShow(Fields, show);
        Json.EndObject();
        Json.Key("slides");
        Json.BeginArray();
    }
    void Slide(const model::TSlideImage& slide) override {
        Json.BeginObject();
        project::TransferSlide(Fields, slide);
        Json.EndObject();
        if (Out.size() >= FlushBytes)
            Flush();
    }
    void Finish() {
        Json.EndArray();
        Json.EndObject();
        Flush();
        if (std::fflush(stdout) != 0)
            Failed();
    }

private:
    static constexpr size_t FlushBytes = size_t(64) << 10;

    void Flush() {
        if (std::fwrite(Out.data(), 1, Out.size(), stdout) != Out.size())
            Failed();
        Out.clear();
    }
    [[noreturn]] static void Failed() {
        throw ECommandError(std::string("cannot write the standard output: ") +
                            std::strerror(errno));
    }

    std::string Out;
    TJsonWriter Json;
    TJsonFields Fields;
};

} // namespace

int RunInfo(const TArguments& args) {
    args.ExpectPositionals(1, 1, "FILE.pvs");
    TJsonProject json;
    if (auto read = project::VisitProject(args.Positionals.front(), json); !read)
        throw ECommandError(read.Message);
    json.Finish();
    return ExitSuccess;
}

} // namespace cli
