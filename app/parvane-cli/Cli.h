#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

inline constexpr int ExitSuccess = 0;
inline constexpr int ExitFailure = 1;
inline constexpr int ExitUsage = 2;

inline constexpr std::string_view ProgramName = "parvane-cli";

// A command line that does not fit the command: exit code 2.
class EUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A command that could not do its work: exit code 1.
class ECommandError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An option a command accepts; a non-empty ValueName means it takes a value
// ("-o FILE" or "-o=FILE").
struct TOption {
    std::string_view Name;
    std::string_view ValueName;
    std::string_view Help;
};

inline constexpr size_t AnyCount = std::numeric_limits<size_t>::max();

class TArguments {
public:
    std::vector<std::string> Positionals;

    bool Has(std::string_view option) const { return Options.contains(option); }
    std::optional<std::string> Value(std::string_view option) const;
    // Throws EUsageError unless there are min to max positionals; names
    // lists them for the message.
    void ExpectPositionals(size_t min, size_t max, std::string_view names) const;

private:
    friend TArguments ParseArguments(std::span<const std::string> args,
                                     std::span<const TOption> options);
    std::map<std::string, std::string, std::less<>> Options;
};

// Splits a command's arguments into options and positionals; "--" ends the
// options and "--help" is always known. Throws EUsageError for an unknown
// option or a missing value.
TArguments ParseArguments(std::span<const std::string> args, std::span<const TOption> options);

struct TCommand {
    std::string_view Name;
    std::string_view Synopsis; // the arguments after the name
    std::string_view Summary;
    std::span<const TOption> Options;
    // Returns the exit code; throws EUsageError or ECommandError.
    int (*Run)(const TArguments& args);
    // Runs inside a QGuiApplication: pictures, painting and fonts need one.
    bool NeedsGui = false;
    // Long work that Ctrl+C and SIGTERM stop as the window's Cancel does.
    bool Interruptible = false;
};

// The subcommands, each in its own file.
int RunNew(const TArguments& args);
int RunInfo(const TArguments& args);
int RunDump(const TArguments& args);
int RunBuild(const TArguments& args);
int RunRelativize(const TArguments& args);
int RunPublish(const TArguments& args);
int RunRender(const TArguments& args);
int RunSet(const TArguments& args);

inline constexpr size_t NewOptionCount = 2;
extern const std::array<TOption, NewOptionCount> NewOptions;
inline constexpr size_t BuildOptionCount = 3;
extern const std::array<TOption, BuildOptionCount> BuildOptions;
inline constexpr size_t PublishOptionCount = 18;
extern const std::array<TOption, PublishOptionCount> PublishOptions;
inline constexpr size_t RenderOptionCount = 3;
extern const std::array<TOption, RenderOptionCount> RenderOptions;
inline constexpr size_t SetOptionCount = 2;
extern const std::array<TOption, SetOptionCount> SetOptions;

} // namespace cli
