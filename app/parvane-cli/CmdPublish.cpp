// parvane-cli publish PROJECT.pvs with one output: a movie, an HTML page with
// its movie, a player program, or the files of an AutoRun disc in a folder or
// burnt. What was written goes to stdout.
#include "Cli.h"
#include "PublishVideo.h"
#include "ShowBuild.h"
#include "project/ProgramFolders.h"
#include "publish/AutoRunOutput.h"
#include "publish/ExeOutput.h"
#include "publish/HtmlOutput.h"
#include "publish/Publish.h"
#include "swf/SWFError.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <utility>

namespace cli {

namespace {

constexpr std::string_view SwfOption = "--swf";
constexpr std::string_view HtmlOption = "--html";
constexpr std::string_view ExeOption = "--exe";
constexpr std::string_view AutoRunOption = "--autorun";
constexpr std::string_view BurnOption = "--burn";
constexpr std::string_view VariantOption = "--variant";
constexpr std::string_view IconOption = "--icon";
constexpr std::string_view TitleOption = "--title";
constexpr std::string_view SwfNameOption = "--swf-name";
constexpr std::string_view WebPlayerOption = "--web-player";
constexpr std::string_view StyleOption = "--style";
constexpr std::string_view ExitKeyOption = "--exit-key";

// RunPublish counts how many of these six were given, and exactly one must be.
constexpr std::array<std::string_view, 6> Outputs = {SwfOption,     HtmlOption, ExeOption,
                                                     AutoRunOption, BurnOption, VideoOption};

// Maps each command-line word to the player style; "borderless" stands for NormalWithoutBorder.
constexpr std::array<std::pair<std::string_view, publish::TExeStyle>, 4> StyleNames{{
    {"normal", publish::TExeStyle::Normal},
    {"borderless", publish::TExeStyle::NormalWithoutBorder},
    {"fullscreen", publish::TExeStyle::FullScreen},
    {"fullscreen-fit", publish::TExeStyle::FullScreenFitSize},
}};

constexpr std::array<std::pair<std::string_view, publish::TExitKey>, 5> ExitKeyNames{{
    {"none", publish::TExitKey::None},
    {"esc", publish::TExitKey::Esc},
    {"space", publish::TExitKey::Space},
    {"enter", publish::TExitKey::Enter},
    {"any", publish::TExitKey::Any},
}};

constexpr std::array<std::pair<std::string_view, publish::TAutoRunVariant>, 2> VariantNames{{
    {"exe", publish::TAutoRunVariant::Executable},
    {"html", publish::TAutoRunVariant::Html},
}};

// The lookup is exact and case-sensitive. On a miss, the message lists every name joined by '|',
// for example "--style must be one of normal|borderless|fullscreen|fullscreen-fit, not 'full'".
template <typename T, size_t N>
T Named(const std::array<std::pair<std::string_view, T>, N>& names, std::string_view option,
        const std::string& value) {
    for (const auto& [name, item] : names) {
        if (name == value)
            return item;
    }
    std::string known;
    for (const auto& [name, item] : names) {
        if (!known.empty())
            known += '|';
        known += name;
    }
    throw EUsageError(std::string(option) + " must be one of " + known + ", not '" + value + "'");
}

// The value of an option that names a file or folder.
std::string PathValue(const TArguments& args, std::string_view option) {
    // A missing option and one given as "--swf=" both end up empty and are refused as usage
    // errors.
    std::string value = args.Value(option).value_or("");
    if (value.empty())
        throw EUsageError("empty " + std::string(option));
    return value;
}

// Each option that only some outputs take, and those outputs.
void CheckApplies(const TArguments& args, std::string_view output,
                  std::optional<publish::TAutoRunVariant> variant) {
    // Options for the page and the program also apply to an AutoRun disc of the matching variant.
    // For example, "--burn --variant html --style normal" leaves exe false, and the error reads
    // "--style does not apply to --burn --variant html".
    const bool html = output == HtmlOption || variant == publish::TAutoRunVariant::Html;
    const bool exe = output == ExeOption || variant == publish::TAutoRunVariant::Executable;
    // Set for both --autorun and --burn, because RunPublish reads a variant for exactly those two.
    const bool autorun = variant.has_value();
    const bool video = output == VideoOption;
    const std::array<std::pair<std::string_view, bool>, 10> applies{{
        {TitleOption, output != SwfOption && !video},
        {SwfNameOption, output == HtmlOption},
        {WebPlayerOption, html},
        {StyleOption, exe},
        {ExitKeyOption, exe},
        {VariantOption, autorun},
        {IconOption, autorun},
        {SizeOption, video},
        {QualityOption, video},
        {NoNavigatorOption, video},
    }};
    for (const auto& [option, ok] : applies) {
        if (args.Has(option) && !ok)
            throw EUsageError(std::string(option) + " does not apply to " + std::string(output) +
                              (variant ? " --variant " + *args.Value(VariantOption) : ""));
    }
}

// Options left out keep the defaults of TExeSettings. An unknown style or exit key throws here,
// before any project work.
publish::TExeSettings ExeSettings(const TArguments& args) {
    publish::TExeSettings settings;
    if (auto title = args.Value(TitleOption))
        settings.Title = *title;
    if (auto style = args.Value(StyleOption))
        settings.Style = Named(StyleNames, StyleOption, *style);
    if (auto key = args.Value(ExitKeyOption))
        settings.KeyForExit = Named(ExitKeyNames, ExitKeyOption, *key);
    return settings;
}

std::string FileNames(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names)
        list += (list.empty() ? "" : ", ") + name;
    return list;
}

// RunPublish calls this for every output, but CheckApplies has already refused --swf-name unless
// the output is --html.
publish::THtmlSettings HtmlSettings(const TArguments& args) {
    publish::THtmlSettings settings;
    if (auto title = args.Value(TitleOption))
        settings.Title = *title;
    if (auto name = args.Value(SwfNameOption)) {
        // The page loads its movie from beside itself.
        if (!publish::IsMovieBaseName(*name))
            throw EUsageError(std::string(SwfNameOption) +
                              " takes a file name without a folder, not '" + *name + "'");
        settings.SWFFileName = *name;
    }
    settings.WebPlayer = args.Has(WebPlayerOption);
    return settings;
}

publish::TAutoRunSettings AutoRunSettings(const TArguments& args,
                                          publish::TAutoRunVariant variant) {
    publish::TAutoRunSettings settings;
    settings.Variant = variant;
    settings.Exe = ExeSettings(args);
    settings.WebPlayer = args.Has(WebPlayerOption);
    // An empty IconFile stands for "no --icon given".
    settings.IconFile = args.Value(IconOption).value_or("");
    return settings;
}

// A size that cannot be read shows as 0 bytes in the report instead of failing a publish that
// already succeeded.
uintmax_t FileSize(const std::string& fileName) {
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(fileName, error);
    return error ? 0 : size;
}

// The last branch covers --autorun and --burn; a video output returns earlier and never reaches
// here.
void PrintWritten(std::string_view output, const publish::TPublishResult& result) {
    if (output == SwfOption) {
        PrintMovieWritten(result.Movie, result.FrameCount);
    } else if (output == HtmlOption) {
        PrintMovieWritten(result.Movie, result.FrameCount);
        if (!result.Html.WebPlayer.empty())
            std::cout << "Web player copied to " << WrittenPath(result.Html.WebPlayer) << '\n'
                      << "Offline data written to " << WrittenPath(result.Html.Offline) << '\n';
        std::cout << "Page written to " << WrittenPath(result.Html.Page) << '\n';
    } else if (output == ExeOption) {
        std::cout << "Executable written to " << WrittenPath(result.Executable) << " ("
                  << FileSize(result.Executable) << " bytes)\n";
    } else {
        std::cout << "AutoRun files written to " << WrittenPath(result.Folder) << ": "
                  << FileNames(result.FolderFiles) << '\n';
    }
}

// One line when the page's movie is too large for the web player to load
// quickly and reducing pictures would shrink it.
void WarnLargeWebPlayerMovie(const publish::TPublishResult& result,
                             const generator::TBuildOptions& options) {
    // LargeWebPlayerMovie returns a size only when the warning applies, and nothing otherwise.
    const std::optional<uintmax_t> size = publish::LargeWebPlayerMovie(result, options);
    if (!size)
        return;
    PrintWarning("the page's movie is " + std::to_string(publish::WholeMegabytes(*size)) +
                 " MB with its pictures at full size, slow to load in the web player; " +
                 std::string(FitPicturesOption.Name) + " reduces them to the stage size");
}

// Starts the disc writer on the staging folder and waits for it.
void Burn(const std::string& folder) {
    // Three outcomes are reported apart: the writer never started, it crashed or exited non-zero,
    // or it succeeded and its output is echoed.
    const publish::TDiscWriterRun run = publish::RunDiscWriter(folder);
    if (!run.Started)
        throw ECommandError("cannot start the disc writer " +
                            project::LibexecFile(publish::DiscWriterName) + ": " + run.Error);
    if (run.Crashed || run.ExitCode != ExitSuccess)
        throw ECommandError("the disc was not written: " +
                            (run.Error.empty() ? "the disc writer failed" : run.Error));
    if (!run.Output.empty())
        std::cout << run.Output << '\n';
}

} // namespace

// Entry order sets the order the help shows. The count must equal PublishOptionCount in Cli.h.
const std::array<TOption, PublishOptionCount> PublishOptions{{
    {SwfOption, "OUT.swf", "write the movie"},
    {HtmlOption, "OUT.htm", "write an HTML page and its movie beside it"},
    {ExeOption, "OUT", "write a program that plays the show"},
    {AutoRunOption, "DIR", "write the files of an AutoRun disc into DIR"},
    {BurnOption, "", "write the files of an AutoRun disc and burn them"},
    {VariantOption, "exe|html", "what the AutoRun disc starts: the program or the page"},
    {IconOption, "FILE.ico", "the disc's icon (default: the program's)"},
    {TitleOption, "T", "the page or window title (default \"Slide Show\")"},
    {SwfNameOption, "NAME",
     "the movie's file name beside the page, without a folder (default: the page's name)"},
    {WebPlayerOption, "", "put the web player beside the page, for browsers without a plugin"},
    {StyleOption, "normal|borderless|fullscreen|fullscreen-fit",
     "the player's window (default normal)"},
    {ExitKeyOption, "none|esc|space|enter|any", "the key that closes the player (default any)"},
    {VideoOption, "OUT.mp4|OUT.webm",
     "write the show as a video (H.264 and AAC in MP4, VP9 and Opus in WebM)"},
    {SizeOption, "WxH", "the video's size, the stage scaled into it (default: the stage's)"},
    {QualityOption, "LOW|MEDIUM|HIGH", "the video's quality (default MEDIUM)"},
    {NoNavigatorOption, "", "leave the navigator out of the video"},
    FitPicturesOption,
    QuietOption,
}};

int RunPublish(const TArguments& args) {
    args.ExpectPositionals(1, 1, "PROJECT.pvs");
    const auto given = std::count_if(Outputs.begin(), Outputs.end(),
                                     [&](std::string_view option) { return args.Has(option); });
    // Zero outputs and two outputs, such as "--swf a --html b", are both usage errors.
    if (given != 1)
        throw EUsageError("give exactly one of --swf, --html, --exe, --autorun, --burn, --video");
    // Cannot reach the end iterator, since exactly one output was found above.
    const std::string_view output = *std::find_if(
        Outputs.begin(), Outputs.end(), [&](std::string_view option) { return args.Has(option); });
    std::optional<publish::TAutoRunVariant> variant;
    // Only disc outputs read --variant; for the others CheckApplies refuses it, because autorun is
    // false.
    if (output == AutoRunOption || output == BurnOption) {
        const std::optional<std::string> name = args.Value(VariantOption);
        if (!name)
            throw EUsageError(std::string(output) + " needs --variant exe|html");
        variant = Named(VariantNames, VariantOption, *name);
    }
    CheckApplies(args, output, variant);
    // A video takes its own path and skips the program and page settings below.
    if (output == VideoOption)
        return PublishVideo(args, PathValue(args, output));
    // Every value is checked before the project is read.
    const publish::TExeSettings exeSettings = ExeSettings(args);
    const publish::THtmlSettings htmlSettings = HtmlSettings(args);
    // --burn is a flag with no path, and its staging folder comes back in result.Folder.
    const std::string target = output == BurnOption ? std::string() : PathValue(args, output);

    model::TShowState state;
    ReadShow(args.Positionals.front(), state);
    const std::unique_ptr<generator::TProgress> progress = BuildProgress(args);
    const generator::TBuildOptions options = MovieOptions(args);
    publish::TPublishResult result;
    try {
        if (output == SwfOption) {
            result = publish::PublishMovie(state, target, *progress, options);
        } else if (output == HtmlOption) {
            result = publish::PublishHtml(state, target, htmlSettings, *progress, options);
        } else if (output == ExeOption) {
            result = publish::PublishExecutable(state, target, exeSettings, *progress, options);
        } else {
            // Only here is the variant dereferenced, and it is always set for --autorun and
            // --burn.
            const auto where = output == BurnOption ? publish::TAutoRunTarget::Burn
                                                    : publish::TAutoRunTarget::Folder;
            publish::TAutoRunSettings settings = AutoRunSettings(args, *variant);
            // The disc image file is set only when burning; a folder output leaves it unset.
            if (where == publish::TAutoRunTarget::Burn)
                settings.DiscImage = publish::DiscImageFile();
            result = publish::PublishAutoRun(state, where, target, settings, *progress, options);
        }
    } catch (const publish::EExecutableError& e) {
        // The exception's Detail is appended to its message, giving a single error line.
        throw ECommandError(std::string(e.what()) + " " + e.Detail());
    } catch (const swf::ESWFError& e) {
        throw ECommandError(e.what());
    }
    // Warnings come first, then what was written, then the web-player size note and the skipped
    // files.
    for (const std::string& warning : result.Warnings)
        PrintWarning(warning);
    PrintWritten(output, result);
    WarnLargeWebPlayerMovie(result, options);
    PrintSkippedFiles(result.SkippedFiles);
    // Burning runs last, after the staging files are written and reported. A burn failure still
    // exits 1 through ECommandError.
    if (output == BurnOption)
        Burn(result.Folder);
    return ExitSuccess;
}

} // namespace cli
