// parvane-cli set PROJECT.pvs [--slide N | --all-slides] KEY=VALUE...: changes
// properties of the show, or of slides, through the same rows as the
// window's property grids, so keys, bounds and conversions agree.
#include "Cli.h"
#include "generator/PropertyRows.h"
#include "model/ShowState.h"
#include "project/ProjectFile.h"
#include "project/ProjectLock.h"

#include <charconv>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

const std::array<TOption, SetOptionCount> SetOptions{{
    {"--slide", "N", "change slide N (from 1) instead of the show"},
    {"--all-slides", "", "change every slide instead of the show"},
}};

namespace {

// A row and the value it takes.
template <class TRecord> struct TAssignment {
    const generator::TPropertyRow<TRecord>* Row;
    generator::TRowValue Value;
};

template <class TRecord>
std::string KeyList(std::span<const generator::TPropertyRow<TRecord>> rows) {
    std::string list;
    for (const auto& row : rows) {
        if (!list.empty())
            list += ", ";
        list += row.Key;
    }
    return list;
}

// The row of a key: the key as the grid shows it, or its first word alone
// ("TitleAlpha" for "TitleAlpha (%)"), the record's field name.
template <class TRecord>
const generator::TPropertyRow<TRecord>*
FindKey(std::span<const generator::TPropertyRow<TRecord>> rows, std::string_view key) {
    for (const auto& row : rows) {
        if (row.Key == key || row.Key.substr(0, row.Key.find(' ')) == key)
            return &row;
    }
    return nullptr;
}

// Every argument converted before anything changes, so a bad one leaves the
// project as it was.
template <class TRecord, class TOther>
std::vector<TAssignment<TRecord>>
Assignments(std::span<const std::string> pairs,
            std::span<const generator::TPropertyRow<TRecord>> rows,
            std::span<const generator::TPropertyRow<TOther>> otherRows, std::string_view grid,
            std::string_view otherHint) {
    const std::string baseFolder = std::filesystem::current_path().string();
    std::vector<TAssignment<TRecord>> assignments;
    for (const std::string& pair : pairs) {
        const size_t equals = pair.find('=');
        if (equals == std::string::npos)
            throw EUsageError("'" + pair + "' is not KEY=VALUE");
        const std::string_view key = std::string_view(pair).substr(0, equals);
        const std::string_view text = std::string_view(pair).substr(equals + 1);
        const auto* row = FindKey(rows, key);
        if (row == nullptr) {
            const std::string hint =
                FindKey(otherRows, key) != nullptr ? " (" + std::string(otherHint) + ")" : "";
            throw EUsageError("unknown " + std::string(grid) + " key '" + std::string(key) + "'" +
                              hint + "; the keys are " + KeyList(rows));
        }
        std::string accepted;
        std::optional<generator::TRowValue> value =
            generator::ParseRowValue(*row, text, baseFolder, accepted);
        if (!value)
            throw EUsageError("'" + std::string(text) + "' is no value for " +
                              std::string(row->Key) + "; it takes " + accepted);
        assignments.push_back({row, std::move(*value)});
    }
    return assignments;
}

// Returns whether anything changed.
template <class TRecord>
bool Apply(const std::vector<TAssignment<TRecord>>& assignments, TRecord& record) {
    bool changed = false;
    for (const auto& [row, value] : assignments) {
        if (row->Get(record) == value)
            continue;
        row->Set(record, value);
        changed = true;
    }
    return changed;
}

// The slides --slide or --all-slides names, by index.
std::vector<size_t> ChosenSlides(const TArguments& args, size_t slideCount) {
    const std::optional<std::string> number = args.Value("--slide");
    if (number && args.Has("--all-slides"))
        throw EUsageError("give --slide or --all-slides, not both");
    if (slideCount == 0)
        throw EUsageError("the show has no slides");
    const std::string countText =
        std::to_string(slideCount) + (slideCount == 1 ? " slide" : " slides");
    if (!number) {
        std::vector<size_t> all(slideCount);
        for (size_t i = 0; i < slideCount; ++i)
            all[i] = i;
        return all;
    }
    size_t position = 0;
    const auto [end, error] =
        std::from_chars(number->data(), number->data() + number->size(), position);
    if (error != std::errc() || end != number->data() + number->size() || position < 1 ||
        position > slideCount)
        throw EUsageError("--slide takes a slide number from 1 to " + std::to_string(slideCount) +
                          " (the show has " + countText + "), not '" + *number + "'");
    return {position - 1};
}

} // namespace

int RunSet(const TArguments& args) {
    args.ExpectPositionals(2, AnyCount, args.Positionals.empty() ? "PROJECT.pvs" : "KEY=VALUE");
    const std::string& fileName = args.Positionals.front();
    const std::span<const std::string> pairs = std::span(args.Positionals).subspan(1);
    const bool slides = args.Has("--slide") || args.Has("--all-slides");

    // The arguments are checked before the project is read: a usage error
    // is one whatever the file holds.
    std::vector<TAssignment<model::TSlideImage>> slideAssignments;
    std::vector<TAssignment<model::TSlideShow>> showAssignments;
    if (slides)
        slideAssignments = Assignments(pairs, generator::SlideRows(), generator::ShowRows(),
                                       "slide", "a show key: leave out --slide and --all-slides");
    else
        showAssignments = Assignments(pairs, generator::ShowRows(), generator::SlideRows(), "show",
                                      "a slide key: give --slide N or --all-slides");

    // Held from the read to the write: a change made meanwhile by another
    // program would be lost.
    project::TProjectResult failure = project::TProjectResult::Success();
    const auto lock = project::TProjectLock::Take(fileName, project::ProjectLockWait, failure);
    if (!lock)
        throw ECommandError(failure.Message);
    model::TShowState state;
    if (auto read = project::ReadProject(state, fileName); !read)
        throw ECommandError(read.Message);
    bool changed = false;
    if (slides) {
        for (size_t index : ChosenSlides(args, state.Slides.size()))
            changed |= Apply(slideAssignments, *state.Slides[index]);
    } else {
        changed = Apply(showAssignments, state.SlideShow);
    }
    // An unchanged project keeps its file as it was.
    if (changed) {
        if (auto written = project::WriteProject(state, fileName); !written)
            throw ECommandError(written.Message);
    }
    return ExitSuccess;
}

} // namespace cli
