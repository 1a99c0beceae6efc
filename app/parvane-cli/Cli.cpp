/*
 * Turns a subcommand's argument list into a TArguments that holds positionals in order and options
 * in a map from name to value. ParseArguments walks the list once, checking each option against
 * the command's TOption table. Flags are stored with an empty value, and options that take a value
 * are stored with the text given. The command then queries the result through Has, Value and
 * ExpectPositionals. Options may appear anywhere among positionals until "--", after which every
 * argument is a positional.
 */
#include "Cli.h"

namespace cli {

namespace {

constexpr std::string_view HelpOption = "--help";
constexpr std::string_view EndOfOptions = "--";

} // namespace

// A flag yields an empty string, so callers test Has to tell a given flag from a missing one. The
// map's transparent comparator lets the string_view look up without building a string.
std::optional<std::string> TArguments::Value(std::string_view option) const {
    auto it = Options.find(option);
    if (it == Options.end())
        return std::nullopt;
    return it->second;
}

// Positionals[max] is the first argument past the limit. For example, with max 1 and {"a.pvs",
// "b.pvs"}, the message names 'b.pvs'. With max AnyCount this check can never fire.
void TArguments::ExpectPositionals(size_t min, size_t max, std::string_view names) const {
    if (Positionals.size() < min)
        throw EUsageError("missing " + std::string(names));
    if (Positionals.size() > max)
        throw EUsageError("unexpected argument '" + Positionals[max] + "'");
}

// Repeated options keep the last value. For example, {"-o", "a.swf", "-o=b.swf"} leaves -o as
// "b.swf".
TArguments ParseArguments(std::span<const std::string> args, std::span<const TOption> options) {
    TArguments result;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" is one character long, so it is taken as a positional.
        bool isOption = !optionsEnded && arg.size() > 1 && arg.front() == '-';
        if (!isOption) {
            result.Positionals.push_back(arg);
            continue;
        }
        // From here on, even "--help" and other dash words land in Positionals.
        if (arg == EndOfOptions) {
            optionsEnded = true;
            continue;
        }
        std::string_view name = arg;
        std::optional<std::string> inlineValue;
        // Only the first '=' splits, so "-o=a=b.swf" gives the value "a=b.swf". "-o=" gives an
        // empty value, which counts as given.
        if (size_t eq = name.find('='); eq != std::string_view::npos) {
            inlineValue = std::string(name.substr(eq + 1));
            name = name.substr(0, eq);
        }
        // Accepted for every command without being in its table. Any "=value" is dropped, and
        // emplace keeps the first entry if "--help" repeats.
        if (name == HelpOption) {
            result.Options.emplace(name, "");
            continue;
        }
        const TOption* known = nullptr;
        // There is no break, so if a table listed a name twice, the last entry would decide.
        for (const TOption& option : options) {
            if (option.Name == name)
                known = &option;
        }
        if (known == nullptr)
            throw EUsageError("unknown option '" + std::string(name) + "'");
        // An empty ValueName marks a flag, which rejects a "=value" form.
        if (known->ValueName.empty()) {
            if (inlineValue)
                throw EUsageError("option '" + std::string(name) + "' takes no value");
            result.Options.insert_or_assign(std::string(name), "");
            continue;
        }
        if (!inlineValue) {
            if (i + 1 >= args.size())
                throw EUsageError("option '" + std::string(name) + "' needs " +
                                  std::string(known->ValueName));
            // The next argument is taken whatever it looks like. For example, "-o --quiet" stores
            // "--quiet" as the value of -o.
            inlineValue = args[++i];
        }
        result.Options.insert_or_assign(std::string(name), *inlineValue);
    }
    return result;
}

} // namespace cli
