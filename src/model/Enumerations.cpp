/*
 * Converts enumeration values to and from their names by position in a name list, and bools to and
 * from the texts True and False.
 */
#include "model/Enumerations.h"

namespace model {

namespace {

constexpr std::string_view TrueName = "True";
constexpr std::string_view FalseName = "False";

} // namespace

std::string_view NameOfValue(std::span<const std::string_view> names, int32_t value) {
    if (value < 0 || static_cast<size_t>(value) >= names.size())
        return {};
    return names[static_cast<size_t>(value)];
}

int32_t ValueOfName(std::span<const std::string_view> names, std::string_view text) {
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == text)
            return static_cast<int32_t>(i);
    }
    // Text matching no name maps to 0, the value of the first name.
    return 0;
}

std::string_view BoolName(bool value) {
    return value ? TrueName : FalseName;
}

bool BoolValue(std::string_view text) {
    // Any other text, including "true", gives false.
    return text == TrueName;
}

} // namespace model
