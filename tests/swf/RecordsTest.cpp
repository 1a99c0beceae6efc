/*
 * Unit checks of the shared record helpers: field bit counts, fixed-point conversion, colour
 * packing and system colours, rectangle normalisation, alpha flag rules, matrix rotation, colour
 * transform clamping and ANSI to UTF-8 text.
 */
#include "swf/SWFTools.h"

#include <gtest/gtest.h>

namespace swf {
namespace {

TEST(BitCounts, SignedNeedsOneMoreBitThanTheMagnitude) {
    struct Case {
        int32_t Value;
        int Signed;
    };
    for (auto [value, expected] : std::initializer_list<Case>{
             {0, 0}, {1, 2}, {-1, 2}, {255, 9}, {-256, 10}, {11000, 15}, {-20, 6}, {65536, 18}}) {
        EXPECT_EQ(SignedBitsCount(value), expected) << value;
    }
    EXPECT_EQ(UnsignedBitsCount(0), 0);
    EXPECT_EQ(UnsignedBitsCount(1), 1);
    EXPECT_EQ(UnsignedBitsCount(255), 8);
    EXPECT_EQ(UnsignedBitsCount(256), 9);
    EXPECT_EQ(UnsignedBitsCount(0x7FFFFFFF), 31);
    // The widest listed value decides the count: -256 needs 10 bits.
    EXPECT_EQ(SignedBitsCountOf(3, -256, 0), 10);
}

TEST(FixedPoint, ConversionsRoundAsTheFormatNeeds) {
    // In 8.8 fixed point, 12.5 * 256 = 3200 = 0x0C80.
    EXPECT_EQ(FloatToFixed8(12.5), 0x0C80);
    EXPECT_EQ(FloatToFixed8(24), 0x1800);
    // Ties go to even; a fraction that rounds to 256 carries.
    EXPECT_EQ(FloatToFixed8(1 + 0.5 / 256), 0x0100);
    EXPECT_EQ(FloatToFixed8(1 + 1.5 / 256), 0x0102);
    EXPECT_EQ(FloatToFixed8(1.999), 0x0200);
    EXPECT_DOUBLE_EQ(Fixed8ToFloat(0x0C80), 12.5);
    // In 16.16 fixed point, 1.5 * 65536 = 98304 = 0x18000, and -1.00001 gives -65536, not the
    // nearest -65537.
    EXPECT_EQ(FloatToFixed(1.5), 0x18000);
    EXPECT_EQ(FloatToFixed(-1.00001), -65536);
    EXPECT_DOUBLE_EQ(FixedToFloat(-32768), -0.5);
}

TEST(Colours, PackingAndSystemColours) {
    // Red is the low byte and alpha the high byte.
    EXPECT_EQ(MakeSWFRGBA(0x11, 0x22, 0x33, 0x44), 0x44332211u);
    EXPECT_EQ(ReplaceAlpha(0x80, 0xFF332211), 0x80332211u);
    EXPECT_EQ(ColorToSWFRGBA(0x00A6CAF0, 0xFF), 0xFFA6CAF0u);
    EXPECT_EQ(PackedToSWFRGB(0x00332211), (TSWFRGBRec{0x11, 0x22, 0x33}));
    // clWindow (system colour 5) is white; clWindowText (8) black.
    EXPECT_EQ(ResolveSystemColor(0x80000005), 0xFFFFFFu);
    EXPECT_EQ(ColorToSWFRGB(0x80000008), (TSWFRGBRec{0, 0, 0}));
}

TEST(Rect, PairsStayNormalised) {
    TSWFRect r;
    // Setting one end reorders the pair so the minimum never exceeds the maximum: 100 becomes Xmax
    // and Xmin keeps 0.
    r.SetXmin(100);
    EXPECT_EQ(r.Xmin(), 0);
    EXPECT_EQ(r.Xmax(), 100);
    r.SetRec({1, 2, 3, 4});
    EXPECT_EQ(r.Rec(), (TRectRec{1, 2, 3, 4})) << "a positive minimum survives";
    r.SetWinRect({30, 40, 10, 20});
    // The win rectangle's x values 30 and 10 and its y values 40 and 20 are sorted into pairs.
    EXPECT_EQ(r.Rec(), (TRectRec{10, 30, 20, 40}));
    // With true, the sorted values are multiplied by 20: x 1 and 5 become 20 and 100, and y 2 and
    // 6 become 40 and 120.
    EXPECT_EQ(NormalizeRect({5, 6, 1, 2}, true), (TRectRec{20, 100, 40, 120}));
}

TEST(RGBA, AlphaRules) {
    // With the flag the colour starts fully transparent; without it, alpha starts at 255.
    TSWFRGBA fresh(true);
    EXPECT_EQ(fresh.A(), 0);
    EXPECT_TRUE(fresh.HasAlpha());

    TSWFRGBA c(false);
    EXPECT_EQ(c.A(), 255);
    // Alpha 255 clears the flag and any other value sets it, while SetRGB keeps the flag as it
    // was.
    c.SetA(255);
    EXPECT_FALSE(c.HasAlpha());
    c.SetA(10);
    EXPECT_TRUE(c.HasAlpha());
    c.SetRGB(0x00030201);
    EXPECT_EQ(c.RGBA(), 0xFF030201u);
    EXPECT_TRUE(c.HasAlpha()) << "255 leaves the flag as it is";
    c.SetHasAlpha(false);
    // SetRGBA with alpha 0x80 sets the flag again.
    c.SetRGBA(0x80030201);
    EXPECT_TRUE(c.HasAlpha());

    TSWFRGB plain;
    plain.SetRGB(0x00112233);
    TSWFRGBA target(true);
    target.SetA(7);
    // Assigning a plain RGB replaces alpha 7 with 255.
    target.Assign(plain);
    EXPECT_EQ(target.RGBA(), 0xFF112233u);
    TSWFRGBA other(true);
    other.Assign(c);
    EXPECT_EQ(other.RGBA(), c.RGBA());
}

TEST(Matrix, RotateBuildsOnScaleAndSkew) {
    TSWFMatrix m;
    // 90 degrees gives cosine 0 for both scales and skew values of -1 and 1 in 16.16.
    m.SetRotate(90);
    EXPECT_TRUE(m.HasScale());
    EXPECT_TRUE(m.HasRotate());
    EXPECT_EQ(m.Rec.ScaleX, 0);
    EXPECT_EQ(m.Rec.ScaleY, 0);
    EXPECT_EQ(m.Rec.RotateSkew0, -65536);
    EXPECT_EQ(m.Rec.RotateSkew1, 65536);

    TSWFMatrix scaled;
    scaled.SetScale(2, 0.5);
    scaled.SetTranslate(40, 60);
    // 180 degrees negates the scales: 2 and 0.5 become -131072 and -32768 in 16.16.
    scaled.SetRotate(180);
    EXPECT_EQ(scaled.Rec.ScaleX, -131072);
    EXPECT_EQ(scaled.Rec.ScaleY, -32768);
    EXPECT_EQ(scaled.Rec.TranslateX, 40) << "translation is not touched";
}

TEST(ColorTransform, ClampsAndFlattensEnabledGroups) {
    TSWFColorTransform t;
    // Add terms clamp to 255 and multipliers to the range 0 to 256.
    t.SetAddR(300);
    t.SetMultG(-5);
    t.SetMultB(1000);
    EXPECT_EQ(t.AddR, 255);
    EXPECT_EQ(t.MultG, 0);
    EXPECT_EQ(t.MultB, 256);
    EXPECT_FALSE(t.HasAlpha);
    t.AddA = 99; // without HasAlpha the alpha term is not part of the record
    TColorTransformRec rec = t.Rec();
    EXPECT_EQ(rec.AddA, 0);
    EXPECT_EQ(rec.AddR, 255);
    // Setting an alpha term turns HasAlpha on.
    t.SetMultA(128);
    EXPECT_TRUE(t.HasAlpha);
    EXPECT_EQ(t.Rec().MultA, 128);
}

TEST(Text, AnsiBecomesUtf8) {
    EXPECT_EQ(AnsiToUtf8("plain"), "plain");
    // One high byte becomes two UTF-8 bytes and 0x80 becomes three, while input that is already
    // valid UTF-8 is left as it is.
    EXPECT_EQ(AnsiToUtf8("caf\xE9"), "caf\xC3\xA9");
    EXPECT_EQ(AnsiToUtf8("\x80"), "\xE2\x82\xAC");
    EXPECT_EQ(AnsiToUtf8("\xD0\x9F\xD1\x80"), "\xD0\x9F\xD1\x80");
    EXPECT_FALSE(IsValidUtf8("\xC3"));
    EXPECT_FALSE(IsValidUtf8("\xC0\x80")) << "overlong";
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80")) << "surrogate";
}

} // namespace
} // namespace swf
