/*
 * Checks that TJsonWriter's chained calls nest objects and arrays and escape quotes and newlines.
 * Numbers are written without a needless fraction (20.0 as 20), text as UTF-8, a matrix as scale
 * values over 65536 with no skew fields when HasRotate is false, and a colour with alpha as
 * #RRGGBBAA.
 */
#include "swf/JsonWriter.h"

#include <gtest/gtest.h>

namespace swf {
namespace {

TEST(JsonWriter, NestsAndEscapes) {
    TJsonWriter out;
    out.BeginObject()
        .Field("code", 26)
        .Field("name", "Place\"Object\"2\n")
        .Key("list")
        .BeginArray()
        .Value(1)
        .Value(true)
        .Value(0.5)
        .Value(20.0)
        .Value(-1e300)
        .EndArray()
        .Key("text")
        .Value("caf\xE9")
        .Key("m")
        .Matrix(TMatrixRec{true, false, 65536, 32768, 0, 0, -20, 0})
        .Key("c")
        .Color(MakeSWFRGBA(0xA6, 0xCA, 0xF0, 0x80), true)
        .EndObject();
    EXPECT_EQ(out.Text(),
              R"({"code":26,"name":"Place\"Object\"2\n","list":[1,true,0.5,20,-1e+300],)"
              R"("text":"café","m":{"HasScale":true,"ScaleX":1,"ScaleY":0.5,)"
              R"("HasRotate":false,"TranslateX":-20,"TranslateY":0},"c":"#A6CAF080"})");
}

} // namespace
} // namespace swf
