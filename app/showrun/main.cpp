// showrun: the stand-alone player. A published executable is a copy of this
// program with a show appended (window settings, title, movie) and a tail
// that points to it; the program reads its own file and plays that show.
// Without a show, or with a damaged one, it says so on stderr and exits 1.
#include "model/Text.h"
#include "player/PlayerMovie.h"
#include "player/PlayerWidget.h"
#include "publish/ExeOutput.h"
#include "swf/SWFTools.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <future>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <variant>

namespace {

constexpr int ExitFailure = 1;
constexpr const char* OwnFile = "/proc/self/exe";
constexpr uint32_t ByteMask = 0xFF;
constexpr int GreenShift = 8;
constexpr int BlueShift = 16;

// The show's settings, read from the block behind the program.
struct TPayload {
    std::string Name; // of this program's file
    publish::TExePayload Settings;
};

using TMovie = std::shared_ptr<const player::TPlayerMovie>;

int Fail(const std::string& message) {
    std::cerr << message << '\n';
    return ExitFailure;
}

// The settings of the show behind this program, or the line that tells why
// there is none.
std::variant<TPayload, std::string> ReadPayload() {
    // Read through the link, named by where it points.
    std::error_code noName;
    std::string name = std::filesystem::read_symlink(OwnFile, noName).string();
    if (name.empty())
        name = OwnFile;
    std::optional<publish::TExePayload> payload;
    try {
        payload = publish::ReadExecutableHeader(OwnFile, name);
    } catch (const std::exception& error) {
        return std::string("This program holds no slide show: ") + error.what();
    }
    if (!payload)
        return std::string("This program holds no slide show.");
    return TPayload{std::move(name), std::move(*payload)};
}

// The movie of the show, read where it lies in the program's file as it
// plays, or the line that tells why it cannot be.
std::variant<TMovie, std::string> LoadShowMovie(const TPayload& payload) {
    try {
        return player::LoadMovieFile(OwnFile, payload.Settings.MovieOffset,
                                     payload.Settings.MovieLength);
    } catch (const std::bad_alloc&) {
        return std::string("Not enough memory to open the slide show in \"" + payload.Name + "\".");
    } catch (const std::exception& error) {
        return std::string("The slide show in this program is damaged: ") + error.what();
    }
}

// Whether a display is named for Qt to open; without one Qt ends the program
// with its own words.
bool DisplayNamed() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (!qEnvironmentVariableIsEmpty(name))
            return true;
    return false;
}

// Stored values outside the known ones fall back to the defaults.
publish::TExeStyle StyleOf(int32_t stored) {
    if (stored < int32_t(publish::TExeStyle::Normal) ||
        stored > int32_t(publish::TExeStyle::FullScreenFitSize))
        return publish::TExeStyle::Normal;
    return publish::TExeStyle(stored);
}

publish::TExitKey ExitKeyOf(int32_t stored) {
    if (stored < int32_t(publish::TExitKey::None) || stored > int32_t(publish::TExitKey::Any))
        return publish::TExitKey::Any;
    return publish::TExitKey(stored);
}

bool IsExitKey(publish::TExitKey exitKey, int key) {
    switch (exitKey) {
    case publish::TExitKey::None:
        return false;
    case publish::TExitKey::Esc:
        return key == Qt::Key_Escape;
    case publish::TExitKey::Space:
        return key == Qt::Key_Space;
    case publish::TExitKey::Enter:
        return key == Qt::Key_Return || key == Qt::Key_Enter;
    case publish::TExitKey::Any:
        return true;
    }
    return false;
}

QColor BackgroundOf(model::TColor stored) {
    const swf::TColor color = swf::ResolveSystemColor(stored);
    return QColor(int(color & ByteMask), int((color >> GreenShift) & ByteMask),
                  int((color >> BlueShift) & ByteMask));
}

// Closes the player on its exit key, whichever widget has the focus.
class TExitKeyFilter : public QObject {
public:
    TExitKeyFilter(QWidget& window, publish::TExitKey key) : Window(window), Key(key) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        if (!IsExitKey(Key, static_cast<QKeyEvent*>(event)->key()))
            return QObject::eventFilter(watched, event);
        Window.close();
        return true;
    }

private:
    QWidget& Window;
    publish::TExitKey Key;
};

// The window's size: the stored movie size when it is a sensible one.
QSize WindowSize(const publish::TExePayload& settings, const player::TPlayerMovie& movie) {
    const QSize stored(settings.MovieWidth, settings.MovieHeight);
    const int maxSide = player::TPlayerLimits{}.MaxStageSide;
    if (stored.isEmpty() || stored.width() > maxSide || stored.height() > maxSide)
        return movie.StageSize();
    return stored;
}

} // namespace

int main(int argc, char** argv) {
    auto read = ReadPayload();
    if (auto* message = std::get_if<std::string>(&read))
        return Fail(*message);
    const TPayload& payload = std::get<TPayload>(read);
    const publish::TExePayload& settings = payload.Settings;

    // A large show takes seconds to unpack: Qt starts meanwhile. Without a
    // display the movie is checked first, so damage is told in one line.
    std::future<std::variant<TMovie, std::string>> loading =
        std::async(std::launch::async, LoadShowMovie, std::cref(payload));
    std::optional<std::variant<TMovie, std::string>> loaded;
    if (!DisplayNamed()) {
        loaded = loading.get();
        if (auto* message = std::get_if<std::string>(&*loaded))
            return Fail(*message);
    }
    QApplication app(argc, argv);
    player::TPlayerWidget window;
    if (!loaded)
        loaded = loading.get();
    if (auto* message = std::get_if<std::string>(&*loaded))
        return Fail(*message);
    const TMovie movie = std::get<TMovie>(*loaded);

    window.setWindowTitle(QString::fromStdString(model::StoredTextToUtf8(settings.Title)));
    window.SetSurroundColor(BackgroundOf(settings.BackColor));
    window.LoadMovie(movie, QCoreApplication::applicationDirPath());

    TExitKeyFilter exitKeys(window, ExitKeyOf(settings.KeyForExit));
    app.installEventFilter(&exitKeys);

    const publish::TExeStyle style = StyleOf(settings.Style);
    switch (style) {
    case publish::TExeStyle::Normal:
    case publish::TExeStyle::NormalWithoutBorder:
        if (style == publish::TExeStyle::NormalWithoutBorder)
            window.setWindowFlag(Qt::FramelessWindowHint);
        window.resize(WindowSize(settings, *movie));
        window.show();
        break;
    case publish::TExeStyle::FullScreen:
    case publish::TExeStyle::FullScreenFitSize:
        if (style == publish::TExeStyle::FullScreenFitSize)
            window.SetStageScale(player::TStageScale::Fit);
        // Without a window manager a full screen request alone changes nothing.
        window.setGeometry(window.screen()->geometry());
        window.showFullScreen();
        break;
    }
    window.activateWindow();
    return app.exec();
}
