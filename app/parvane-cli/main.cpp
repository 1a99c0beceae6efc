// parvane-cli: the headless twin of the program. Results go to stdout, errors
// to stderr as one line; exit 0 on success, 1 on failure, 2 on a usage error.
#include "Cli.h"
#include "Interrupt.h"

#include <QGuiApplication>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <new>
#include <optional>

namespace {

using namespace cli;

// Each subcommand lives in its own file; add a row to offer another.
const std::array<TCommand, 8> Commands{{
    {"new", "OUT.pvs [--stage WxH] [--force] [PICTURE...]",
     "write a project with one default slide per picture", NewOptions, RunNew},
    {"info", "FILE.pvs", "print the show and its slides as JSON", {}, RunInfo},
    {"set", "PROJECT.pvs [--slide N | --all-slides] KEY=VALUE...",
     "change properties of the show or of slides, by the keys of the property pages", SetOptions,
     RunSet},
    {"build", "PROJECT.pvs -o MOVIE.swf [--fit-pictures] [-q]", "build the show's movie",
     BuildOptions, RunBuild, true, true},
    {"dump", "MOVIE.swf", "print the header and every tag of a movie as JSON lines", {}, RunDump},
    {"relativize",
     "PROJECT.pvs",
     "make the project's picture and sound paths relative",
     {},
     RunRelativize},
    {"publish",
     "PROJECT.pvs (--swf OUT.swf | --html OUT.htm | --exe OUT | --autorun DIR | --burn | "
     "--video OUT.mp4|OUT.webm) [OPTION...]",
     "publish the show as a movie, an HTML page, a player program, an AutoRun disc or a video",
     PublishOptions, RunPublish, true, true},
    {"render", "MOVIE.swf (--frame N -o FRAME.png | --frames A-B -o DIR)",
     "draw frames of a movie as PNG pictures at stage size", RenderOptions, RunRender, true, true},
}};

void PrintCommandUsage(const TCommand& command) {
    std::cout << "usage: " << ProgramName << ' ' << command.Name << ' ' << command.Synopsis
              << "\n  " << command.Summary << '\n';
    for (const TOption& option : command.Options) {
        std::cout << "  " << option.Name;
        if (!option.ValueName.empty())
            std::cout << ' ' << option.ValueName;
        std::cout << "  " << option.Help << '\n';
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

// Qt's own notices (a missing runtime folder, the platform's limits) are not
// the program's to report; only its critical messages reach stderr.
void QtMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::cerr << ProgramName << ": " << message.toStdString() << '\n';
}

int Failure(const std::string& message) {
    std::cerr << ProgramName << ": " << message << '\n';
    return ExitFailure;
}

// Work a signal stopped ends with one line saying so, in place of the
// failure the cancel made.
int Interrupted(std::string_view command, int signal) {
    std::cerr << ProgramName << ": " << command << ' '
              << (signal == SIGINT ? "interrupted (SIGINT)" : "terminated (SIGTERM)") << '\n';
    return InterruptExitCode(signal);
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
    std::optional<QGuiApplication> gui;
    try {
        TArguments args = ParseArguments(rest, command->Options);
        if (args.Has("--help")) {
            PrintCommandUsage(*command);
            return ExitSuccess;
        }
        if (command->NeedsGui) {
            // This program shows no window, so it never needs a display: a
            // missing or stale one must not stop it. A platform the user chose
            // is kept.
            if (std::getenv("QT_QPA_PLATFORM") == nullptr)
                qputenv("QT_QPA_PLATFORM", "offscreen");
            // Qt sees only the program name, so it takes none of our arguments
            // for its own options.
            qInstallMessageHandler(QtMessage);
            static int guiArgc = 1;
            static char* guiArgv[] = {argv[0], nullptr};
            gui.emplace(guiArgc, guiArgv);
        }
        if (!command->Interruptible)
            return command->Run(args);
        CatchInterrupts();
        try {
            return command->Run(args);
        } catch (...) {
            // Work that ended before the signal could stop it stands.
            if (const int signal = InterruptSignal(); signal != 0)
                return Interrupted(command->Name, signal);
            throw;
        }
    } catch (const EUsageError& e) {
        return UsageError(std::string(command->Name) + ": " + e.what());
    } catch (const ECommandError& e) {
        return Failure(e.what());
    } catch (const std::bad_alloc&) {
        return Failure(std::string(command->Name) + ": Not enough memory to finish");
    } catch (const std::exception& e) {
        return Failure(std::string(command->Name) + ": " + e.what());
    }
}

} // namespace

int main(int argc, char** argv) {
    return FlushOutput(Run(argc, argv));
}
