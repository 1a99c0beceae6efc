/*
 * Checks the model's enumeration name tables. EnumName turns a value into its spelling and gives
 * an empty string for any value outside the table. EnumValue turns a name back into a value only
 * on an exact, case-sensitive match, and otherwise falls back to the enumeration's zero value.
 * BoolName and BoolValue do the same for booleans, with "True" and "False" as the only spellings.
 */
#include "model/Enumerations.h"

#include <gtest/gtest.h>

namespace {

using namespace model;

TEST(Enumerations, NamesOfValues) {
    EXPECT_EQ(EnumName(TImageStyle::Stretch), "Stretch");
    EXPECT_EQ(EnumName(TTextLayout::Bottom), "Bottom");
    EXPECT_EQ(EnumName(TBackStyle::ImageTiled), "ImageTiled");
    EXPECT_EQ(EnumName(TNavigatorStyle::ThumbnailsAndNumbers), "ThumbnailsAndNumbers");
    EXPECT_EQ(EnumName(TNavigatorButtons::RewindFastforwardPlayPause),
              "RewindFastforwardPlayPause");
    EXPECT_EQ(EnumName(TNavigatorAlign::BottomRight), "BottomRight");
    // Values read from a file outside the enumeration have no name.
    EXPECT_EQ(EnumName(TNavigatorAlign(12)), "");
    EXPECT_EQ(EnumName(TImageStyle(-1)), "");
    EXPECT_EQ(EnumName(TBorderStyle(INT32_MIN)), "");
}

TEST(Enumerations, ValuesOfNamesAreExactAndDefaultToZero) {
    EXPECT_EQ(EnumValue<TImageStyle>("Stretch"), TImageStyle::Stretch);
    // "stretch" differs from "Stretch" only in case, yet it gets the fallback FitSize, which this
    // test takes as the zero value.
    EXPECT_EQ(EnumValue<TImageStyle>("stretch"), TImageStyle::FitSize);
    EXPECT_EQ(EnumValue<TImageStyle>("Stretch "), TImageStyle::FitSize);
    EXPECT_EQ(EnumValue<TImageStyle>(""), TImageStyle::FitSize);
    // "Center" is spelled the same in two enumerations, and each type's own table resolves it.
    EXPECT_EQ(EnumValue<TTextAlign>("Center"), TTextAlign::Center);
    EXPECT_EQ(EnumValue<TTextLayout>("Center"), TTextLayout::Center);
    EXPECT_EQ(EnumValue<TNavigatorAlign>("BottomCenter"), TNavigatorAlign::BottomCenter);
    EXPECT_EQ(EnumValue<TBorderStyle>("Line"), TBorderStyle::Line);
}

// Relies on the values being 0 to size minus 1 in table order. For a table of three names, it
// round-trips 0, 1 and 2 and expects an empty name for 3.
template <class E> void ExpectRoundTrip() {
    const auto& names = TEnumNames<E>::Names;
    for (size_t i = 0; i < names.size(); ++i) {
        auto value = static_cast<E>(i);
        EXPECT_EQ(EnumValue<E>(EnumName(value)), value) << names[i];
    }
    EXPECT_EQ(EnumName(static_cast<E>(names.size())), "");
}

TEST(Enumerations, EveryNameGivesBackItsValue) {
    ExpectRoundTrip<TImageStyle>();
    ExpectRoundTrip<TTextAlign>();
    ExpectRoundTrip<TTextLayout>();
    ExpectRoundTrip<TBorderStyle>();
    ExpectRoundTrip<TBackStyle>();
    ExpectRoundTrip<TNavigatorStyle>();
    ExpectRoundTrip<TNavigatorButtons>();
    ExpectRoundTrip<TNavigatorAlign>();
}

TEST(Enumerations, Booleans) {
    EXPECT_EQ(BoolName(true), "True");
    EXPECT_EQ(BoolName(false), "False");
    EXPECT_TRUE(BoolValue("True"));
    // Only the exact spelling "True" reads as true, so other cases and an empty string give false.
    EXPECT_FALSE(BoolValue("true"));
    EXPECT_FALSE(BoolValue("TRUE"));
    EXPECT_FALSE(BoolValue("False"));
    EXPECT_FALSE(BoolValue(""));
}

} // namespace
