// Plays a movie in Ruffle through play.mjs by a plan that takes screenshots,
// draws the same frames with our player and compares them pixel by pixel
// (ImageDiff.h). Prints one line per frame; writes our picture next to each
// screenshot and, for a frame that disagrees, a strip of ours, Ruffle's and
// the difference map.
//
//   differential PLAN.json [--no-play]
//
// --no-play compares the screenshots already there (from an earlier run).
// Exit status: 0 every frame agrees, 1 a frame disagrees, 2 a bad plan or a
// movie that could not be played, 77 Chromium is missing.
#include "ImageDiff.h"
#include "player/PlayerMovie.h"
#include "player/Render.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSaveFile>
#include <QTextStream>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

constexpr int ExitPass = 0, ExitFail = 1, ExitError = 2, ExitSkip = 77;
// The harness gives up after its own 60 s; Chromium's start adds to that.
constexpr int HarnessTimeoutMs = 150'000;
// Plans and reports are small; a larger file is not one of ours.
constexpr qint64 MaxJsonBytes = qint64(1) << 20;

QTextStream& Out() {
    static QTextStream out(stdout);
    return out;
}

struct TBadInput : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One frame to compare, counted from 1 as the harness counts.
struct TShot {
    int Frame = 0;
    QString Screenshot; // absolute
    QString Label;
    bool Moving = false;
};

struct TPlan {
    QString Movie; // absolute
    std::vector<TShot> Shots;
};

QJsonObject ReadJsonObject(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TBadInput(("cannot read " + path + ": " + file.errorString()).toStdString());
    if (file.size() > MaxJsonBytes)
        throw TBadInput(
            (path + ": larger than " + QString::number(MaxJsonBytes) + " bytes").toStdString());
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        throw TBadInput(
            (path + ": " + error.errorString() + " at offset " + QString::number(error.offset))
                .toStdString());
    if (!doc.isObject())
        throw TBadInput((path + ": not a JSON object").toStdString());
    return doc.object();
}

int IntField(const QJsonObject& o, const char* key, int min, const QString& where) {
    const QJsonValue v = o.value(QLatin1String(key));
    const double d = v.toDouble(-1);
    if (!v.isDouble() || d != double(int(d)) || int(d) < min)
        throw TBadInput((where + ": \"" + key + "\" must be an integer >= " + QString::number(min))
                            .toStdString());
    return int(d);
}

QString StringField(const QJsonObject& o, const char* key, const QString& where) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString() || v.toString().isEmpty())
        throw TBadInput((where + ": \"" + key + "\" must be a non-empty string").toStdString());
    return v.toString();
}

// The harness's plan with a screenshot on every step; paths relative to the
// plan's folder, as the harness takes them.
TPlan ReadPlan(const QString& path) {
    const QJsonObject plan = ReadJsonObject(path);
    const QDir base = QFileInfo(path).absoluteDir();
    TPlan result;
    result.Movie = base.absoluteFilePath(StringField(plan, "movie", "plan"));
    auto shot = [&](const QJsonObject& step, int frame, const QString& where) {
        return TShot{frame, base.absoluteFilePath(StringField(step, "screenshot", where)),
                     step.value(QLatin1String("label")).toString(),
                     step.value(QLatin1String("moving")).toBool()};
    };
    int frame = IntField(plan, "waitFrames", 1, "plan");
    result.Shots.push_back(shot(plan, frame, "plan"));
    const QJsonValue steps = plan.value(QLatin1String("steps"));
    if (!steps.isUndefined() && !steps.isArray())
        throw TBadInput("plan: \"steps\" must be a list");
    const QJsonArray list = steps.toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString where = "step " + QString::number(i + 1);
        if (!list[i].isObject())
            throw TBadInput((where + ": not an object").toStdString());
        const QJsonObject step = list[i].toObject();
        if (step.contains(QLatin1String("click")))
            throw TBadInput((where + ": clicks change button states the comparison does not "
                                     "follow")
                                .toStdString());
        frame += IntField(step, "waitFrames", 1, where);
        result.Shots.push_back(shot(step, frame, where));
    }
    return result;
}

// Runs the harness; its exit status, after printing what it said when it
// did not pass.
int PlayInRuffle(const QString& planPath, const QString& reportPath) {
    QProcess harness;
    harness.setProcessChannelMode(QProcess::MergedChannels);
    harness.start(QStringLiteral(PARVANE_NODE),
                  {QStringLiteral(PARVANE_E2E_PLAY), planPath, "--json", reportPath});
    if (!harness.waitForStarted())
        throw TBadInput(("cannot start " PARVANE_NODE ": " + harness.errorString()).toStdString());
    if (!harness.waitForFinished(HarnessTimeoutMs)) {
        harness.kill();
        harness.waitForFinished();
        throw TBadInput("the harness did not finish in time");
    }
    const QByteArray said = harness.readAll();
    const int status =
        harness.exitStatus() == QProcess::NormalExit ? harness.exitCode() : ExitError;
    if (status != ExitPass)
        Out() << said;
    return status;
}

// The report says at which frame each screenshot was taken: it must be ours.
void CheckReportFrames(const QString& reportPath, const TPlan& plan) {
    const QJsonObject report = ReadJsonObject(reportPath);
    const QJsonArray steps = report.value(QLatin1String("steps")).toArray();
    if (size_t(steps.size()) != plan.Shots.size())
        throw TBadInput((reportPath + ": " + QString::number(steps.size()) +
                         " steps, the plan has " + QString::number(plan.Shots.size()))
                            .toStdString());
    for (size_t i = 0; i < plan.Shots.size(); ++i) {
        const int frame = IntField(steps[qsizetype(i)].toObject(), "frame", 1,
                                   reportPath + " step " + QString::number(i + 1));
        if (frame != plan.Shots[i].Frame)
            throw TBadInput((reportPath + ": step " + QString::number(i + 1) +
                             " was taken at frame " + QString::number(frame) +
                             ", the plan counts " + QString::number(plan.Shots[i].Frame))
                                .toStdString());
    }
}

void SavePicture(const QImage& image, const QString& path) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit())
        throw std::runtime_error(
            ("cannot write " + path + ": " + file.errorString()).toStdString());
}

QString Sibling(const QString& screenshot, const QString& suffix) {
    const QFileInfo info(screenshot);
    return info.absoluteDir().absoluteFilePath(info.completeBaseName() + suffix);
}

difftest::TDiffOptions Options() {
    difftest::TDiffOptions options;
    // The background rectangle ends one pixel inside the stage, and its
    // hairline outline in the background colour covers the last column and
    // row. Ruffle draws no hairlines, so it shows the movie's own background
    // colour there instead.
    options.IgnoreRight = options.IgnoreBottom = 1;
    return options;
}

// Compares every shot; true when all agree.
bool CompareShots(const TPlan& plan) {
    const auto movie = player::LoadMovieFile(plan.Movie.toStdString());
    const difftest::TDiffOptions options = Options();
    bool allAgree = true;
    auto ours = [&](int frame) { return player::RenderFrame(*movie, frame - 1); };
    for (const TShot& shot : plan.Shots) {
        Out() << "frame " << shot.Frame << " (" << shot.Label << "): ";
        const QImage theirs(shot.Screenshot);
        if (theirs.isNull())
            throw TBadInput(("cannot read the screenshot " + shot.Screenshot).toStdString());
        const QImage mine = ours(shot.Frame);
        SavePicture(mine, Sibling(shot.Screenshot, "-ours.png"));
        const difftest::TDiffResult result = difftest::CompareImages(mine, theirs, options);
        Out() << difftest::Summary(result) << "\n";
        if (!result.Agrees) {
            allAgree = false;
            const QString strip = Sibling(shot.Screenshot, "-diff.png");
            SavePicture(result.Picture, strip);
            Out() << "  ours | Ruffle | differences: " << strip << "\n";
        }
        if (!shot.Moving)
            continue;
        // Inside a transition each frame looks different: the frames either
        // side of ours must not agree with the screenshot, or the comparison
        // could not tell an off-by-one frame.
        for (int neighbour : {shot.Frame - 1, shot.Frame + 1}) {
            if (neighbour < 1 || neighbour > movie->FrameCount())
                continue;
            const difftest::TDiffResult other =
                difftest::CompareImages(ours(neighbour), theirs, options);
            if (!other.Agrees)
                continue;
            allAgree = false;
            Out() << "  FAIL: our frame " << neighbour
                  << " agrees with this screenshot too: the frames cannot be told apart\n";
        }
    }
    return allAgree;
}

int Run(const QStringList& args) {
    const bool play = !args.contains(QStringLiteral("--no-play"));
    QStringList rest = args;
    rest.removeAll(QStringLiteral("--no-play"));
    if (rest.size() != 1) {
        Out() << "usage: differential PLAN.json [--no-play]\n";
        return ExitError;
    }
    const QString planPath = QFileInfo(rest.front()).absoluteFilePath();
    const TPlan plan = ReadPlan(planPath);
    Out() << "movie: " << plan.Movie << "\n";
    if (play) {
        const QString reportPath = Sibling(planPath, "-report.json");
        const int status = PlayInRuffle(planPath, reportPath);
        if (status == ExitSkip) {
            Out() << "skipped: Chromium is missing\n";
            return ExitSkip;
        }
        if (status != ExitPass)
            return ExitError;
        CheckReportFrames(reportPath, plan);
    }
    const bool ok = CompareShots(plan);
    Out() << "result: " << (ok ? "PASS" : "FAIL") << " (" << plan.Shots.size() << " frames)\n";
    return ok ? ExitPass : ExitFail;
}

} // namespace

int main(int argc, char** argv) {
    // Fonts and painting need an application object; there is no display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    try {
        const int status = Run(app.arguments().mid(1));
        Out().flush();
        return status;
    } catch (const std::exception& e) {
        Out() << "error: " << e.what() << "\n";
        Out().flush();
        return ExitError;
    }
}
