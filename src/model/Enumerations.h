#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace model {

// The enumerations of the two records. Each is an int32 whose value is the
// position of its name; a field may hold a value read from a file that has no
// name, which the fixed underlying type allows.
enum class TImageStyle : int32_t { FitSize, EnlargeFit, Stretch };
enum class TTextAlign : int32_t { Left, Center, Right };
enum class TTextLayout : int32_t { Top, Center, Bottom };
enum class TBorderStyle : int32_t { None, Line, FrameImage };
enum class TBackStyle : int32_t { ColorOnly, ImageStretched, ImageTiled };
enum class TNavigatorStyle : int32_t {
    None,
    ButtonsOnly,
    ThumbnailsOnly,
    NumbersOnly,
    ButtonsAndThumbnails,
    ButtonsAndNumbers,
    ThumbnailsAndNumbers,
    All,
};
enum class TNavigatorButtons : int32_t {
    PrevNext,
    FirstLast,
    RewindFastforward,
    PlayPause,
    FirstLastRewindFastforward,
    FirstLastPlayPause,
    RewindFastforwardPlayPause,
    AllButtons,
};
enum class TNavigatorAlign : int32_t {
    LeftTop,
    LeftCenter,
    LeftBottom,
    TopLeft,
    TopCenter,
    TopRight,
    RightTop,
    RightCenter,
    RightBottom,
    BottomLeft,
    BottomCenter,
    BottomRight,
};

// The names of each enumeration, in value order; the property sheets show
// them as drop-down items.
template <class E> struct TEnumNames;

template <> struct TEnumNames<TImageStyle> {
    static constexpr std::array<std::string_view, 3> Names{"FitSize", "EnlargeFit", "Stretch"};
};
template <> struct TEnumNames<TTextAlign> {
    static constexpr std::array<std::string_view, 3> Names{"Left", "Center", "Right"};
};
template <> struct TEnumNames<TTextLayout> {
    static constexpr std::array<std::string_view, 3> Names{"Top", "Center", "Bottom"};
};
template <> struct TEnumNames<TBorderStyle> {
    static constexpr std::array<std::string_view, 3> Names{"None", "Line", "FrameImage"};
};
template <> struct TEnumNames<TBackStyle> {
    static constexpr std::array<std::string_view, 3> Names{"ColorOnly", "ImageStretched",
                                                           "ImageTiled"};
};
template <> struct TEnumNames<TNavigatorStyle> {
    static constexpr std::array<std::string_view, 8> Names{
        "None",
        "ButtonsOnly",
        "ThumbnailsOnly",
        "NumbersOnly",
        "ButtonsAndThumbnails",
        "ButtonsAndNumbers",
        "ThumbnailsAndNumbers",
        "All",
    };
};
template <> struct TEnumNames<TNavigatorButtons> {
    static constexpr std::array<std::string_view, 8> Names{
        "PrevNext",
        "FirstLast",
        "RewindFastforward",
        "PlayPause",
        "FirstLastRewindFastforward",
        "FirstLastPlayPause",
        "RewindFastforwardPlayPause",
        "AllButtons",
    };
};
template <> struct TEnumNames<TNavigatorAlign> {
    static constexpr std::array<std::string_view, 12> Names{
        "LeftTop",  "LeftCenter",  "LeftBottom",  "TopLeft",    "TopCenter",    "TopRight",
        "RightTop", "RightCenter", "RightBottom", "BottomLeft", "BottomCenter", "BottomRight",
    };
};

// The name at position value, or empty text for a value without a name.
std::string_view NameOfValue(std::span<const std::string_view> names, int32_t value);
// The position of the first name equal to text (case-sensitive), or 0.
int32_t ValueOfName(std::span<const std::string_view> names, std::string_view text);

template <class E> std::string_view EnumName(E value) {
    return NameOfValue(TEnumNames<E>::Names, static_cast<int32_t>(value));
}

template <class E> E EnumValue(std::string_view text) {
    return static_cast<E>(ValueOfName(TEnumNames<E>::Names, text));
}

// "True" or "False".
std::string_view BoolName(bool value);
// Only the exact text "True" is true.
bool BoolValue(std::string_view text);

} // namespace model
