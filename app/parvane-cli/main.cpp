// parvane-cli: the headless twin of the program. Results go to stdout, errors
// to stderr as one line; exit 0 on success, 1 on failure, 2 on a usage error.
#include "Cli.h"

#include <array>
#include <cstdio>
#include <exception>
#include <iostream>

namespace {

using namespace cli;

// Each subcommand lives in its own file; add a row to offer another.
const std::array<TCommand, 3> Commands{{
    {"new",
     "OUT.pvs [PICTURE...]",
     "write a project with one default slide per picture",
     {},
     RunNew},
    {"info", "FILE.pvs", "print the show and its slides as JSON", {}, RunInfo},
    {"dump", "MOVIE.swf", "print the header and every tag of a movie as JSON lines", {}, RunDump},
}};

void PrintCommandUsage(const TCommand& command) {
    std::cout << "usage: " << ProgramName << ' ' << command.Name << ' ' << command.Synopsis
              << "\n  " << command.Summary << '\n';
    for (const TOption& option : command.Options) {
        std::string flag(option.Name);
        if (!option.ValueName.empty())
            flag += " " + std::string(option.ValueName);
        std::cout << "  " << flag << "  " << option.Help << '\n';
    }
}

void PrintHelp() {
    std::cout << "usage: " << ProgramName << " COMMAND [ARGUMENTS...]\n"
              << "       " << ProgramName << " --help | --version\n\ncommands:\n";
    for (const TCommand& command : Commands)
        std::cout << "  " << command.Name << ' ' << command.Synopsis << "\n      "
                  << command.Summary << '\n';
    std::cout << "\n'" << ProgramName << " COMMAND --help' describes one command.\n";
}

int UsageError(const std::string& message) {
    std::cerr << ProgramName << ": " << message << " (see '" << ProgramName << " --help')\n";
    return ExitUsage;
}

int Failure(const std::string& message) {
    std::cerr << ProgramName << ": " << message << '\n';
    return ExitFailure;
}

// What was printed must have reached stdout, e.g. not a full disk.
int FlushOutput(int code) {
    std::cout.flush();
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0 || !std::cout)
        return code == ExitSuccess ? Failure("cannot write the output") : code;
    return code;
}

int Run(int argc, char** argv) {
    if (argc < 2)
        return UsageError("missing command");
    std::string_view first = argv[1];
    if (first == "--help" || first == "-h") {
        PrintHelp();
        return ExitSuccess;
    }
    if (first == "--version") {
        std::cout << ProgramName << ' ' << PARVANE_VERSION << '\n';
        return ExitSuccess;
    }
    const TCommand* command = nullptr;
    for (const TCommand& candidate : Commands) {
        if (candidate.Name == first)
            command = &candidate;
    }
    if (command == nullptr)
        return UsageError("unknown command '" + std::string(first) + "'");

    std::vector<std::string> rest(argv + 2, argv + argc);
    try {
        TArguments args = ParseArguments(rest, command->Options);
        if (args.Has("--help")) {
            PrintCommandUsage(*command);
            return ExitSuccess;
        }
        return command->Run(args);
    } catch (const EUsageError& e) {
        return UsageError(std::string(command->Name) + ": " + e.what());
    } catch (const ECommandError& e) {
        return Failure(e.what());
    } catch (const std::exception& e) {
        return Failure(std::string(command->Name) + ": " + e.what());
    }
}

} // namespace

int main(int argc, char** argv) {
    return FlushOutput(Run(argc, argv));
}
