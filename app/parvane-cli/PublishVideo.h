#pragma once

#include "Cli.h"

#include <string>
#include <string_view>

namespace cli {

inline constexpr std::string_view VideoOption = "--video";
inline constexpr std::string_view SizeOption = "--size";
inline constexpr std::string_view QualityOption = "--quality";
inline constexpr std::string_view NoNavigatorOption = "--no-navigator";

// publish PROJECT.pvs --video OUT.mp4|OUT.webm [--size WxH] [--quality ...]
// [--no-navigator]: checks the options, reads the project and writes the
// video to target. Returns the exit code; throws EUsageError or ECommandError.
int PublishVideo(const TArguments& args, const std::string& target);

} // namespace cli
