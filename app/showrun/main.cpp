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

struct TShow {
    publish::TExePayload Payload;
    std::shared_ptr<const player::TPlayerMovie> Movie;
};

int Fail(const std::string& message) {
    std::cerr << message << '\n';
    return ExitFailure;
}

// The show behind this program, or the line that tells why there is none.
// The movie is read where it lies in the program's file, as it plays.
std::variant<TShow, std::string> ReadShow() {
    std::optional<publish::TExePayload> payload;
    // Read through the link, named by where it points.
    std::error_code noName;
    std::string name = std::filesystem::read_symlink(OwnFile, noName).string();
    if (name.empty())
        name = OwnFile;
    try {
        payload = publish::ReadExecutableHeader(OwnFile, name);
    } catch (const std::exception& error) {
        return std::string("This program holds no slide show: ") + error.what();
    }
    if (!payload)
        return std::string("This program holds no slide show.");
    try {
        auto movie = player::LoadMovieFile(OwnFile, payload->MovieOffset, payload->MovieLength);
        return TShow{std::move(*payload), std::move(movie)};
    } catch (const std::bad_alloc&) {
        return std::string("Not enough memory to open the slide show in \"" + name + "\".");
    } catch (const std::exception& error) {
        return std::string("The slide show in this program is damaged: ") + error.what();
    }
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
QSize WindowSize(const TShow& show) {
    const QSize stored(show.Payload.MovieWidth, show.Payload.MovieHeight);
    const int maxSide = player::TPlayerLimits{}.MaxStageSide;
    if (stored.isEmpty() || stored.width() > maxSide || stored.height() > maxSide)
        return show.Movie->StageSize();
    return stored;
}

} // namespace

int main(int argc, char** argv) {
    // Everything that can fail is checked before a display is needed.
    auto read = ReadShow();
    if (auto* message = std::get_if<std::string>(&read))
        return Fail(*message);
    TShow& show = std::get<TShow>(read);

    QApplication app(argc, argv);
    player::TPlayerWidget window;
    window.setWindowTitle(QString::fromStdString(model::StoredTextToUtf8(show.Payload.Title)));
    window.SetSurroundColor(BackgroundOf(show.Payload.BackColor));
    window.LoadMovie(show.Movie, QCoreApplication::applicationDirPath());

    TExitKeyFilter exitKeys(window, ExitKeyOf(show.Payload.KeyForExit));
    app.installEventFilter(&exitKeys);

    const publish::TExeStyle style = StyleOf(show.Payload.Style);
    switch (style) {
    case publish::TExeStyle::Normal:
    case publish::TExeStyle::NormalWithoutBorder:
        if (style == publish::TExeStyle::NormalWithoutBorder)
            window.setWindowFlag(Qt::FramelessWindowHint);
        window.resize(WindowSize(show));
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
