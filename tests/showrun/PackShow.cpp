// Publishes a small show as an executable with the real player stub, for
// showrun_test.py: a 160 x 120 movie, red on its left half and blue (its
// background) on the right.
//
//   showrun_pack STUB OUT STYLE KEY TITLE BACKCOLOR [SELF-PLACEMENTS]
//
// STYLE and KEY are stored as given, BACKCOLOR is 0xBBGGRR. SELF-PLACEMENTS
// adds a yellow button that places itself that many times over.
#include "PlayerWidgetMovies.h"
#include "publish/ExeOutput.h"

#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

namespace {

constexpr int ArgumentCount = 7;
constexpr int SelfPlacementsArgument = 7;
constexpr int MovieWidth = 160;
constexpr int MovieHeight = 120;
constexpr int Base = 0; // decimal, or hexadecimal with 0x

} // namespace

int main(int argc, char** argv) {
    if (argc != ArgumentCount && argc != ArgumentCount + 1) {
        std::cerr << "usage: showrun_pack STUB OUT STYLE KEY TITLE BACKCOLOR [SELF-PLACEMENTS]\n";
        return 2;
    }
    try {
        publish::TExeSettings settings;
        settings.Style = publish::TExeStyle(std::stol(argv[3], nullptr, Base));
        settings.KeyForExit = publish::TExitKey(std::stol(argv[4], nullptr, Base));
        settings.Title = argv[5];
        model::TSlideShow show;
        show.BackColor = model::TColor(std::stoul(argv[6], nullptr, Base));
        show.MovieWidth = MovieWidth;
        show.MovieHeight = MovieHeight;
        widgetmovies::TMovieRecipe recipe;
        recipe.Width = MovieWidth;
        recipe.Height = MovieHeight;
        if (argc > SelfPlacementsArgument)
            recipe.SelfPlacements = std::stoi(argv[SelfPlacementsArgument]);
        const auto movie = widgetmovies::MovieBytes(recipe);
        publish::WriteExecutable(argv[2], argv[1], settings, show,
                                 publish::MovieBytesWriter(movie));
    } catch (const std::exception& error) {
        std::cerr << "showrun_pack: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
