// parvane-cli render MOVIE.swf --frame N -o FRAME.png | --frames A-B -o DIR/:
// draws frames of a movie as PNG pictures at stage size, each as playing the
// movie up to it shows it, so a published movie can be looked at without a
// player.
#include "Cli.h"
#include "Interrupt.h"
#include "player/DisplayList.h"
#include "player/MovieData.h"
#include "player/PlayerMovie.h"
#include "player/Render.h"
#include "project/JobFiles.h"
#include "publish/OutputFolder.h"
#include "swf/SWFError.h"
#include "swf/Streams.h"
#include "swf/TempParts.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace cli {

const std::array<TOption, RenderOptionCount> RenderOptions{{
    {"--frame", "N", "the frame to draw, counted from 1"},
    {"--frames", "A-B",
     "the frames A to B, written into the -o folder as frame-0001.png...; the number is the "
     "frame's own, zero-padded to 4 digits or to as many as the movie's frame count has"},
    {"-o", "FILE.png|DIR",
     "the picture (--frame) or the folder, made when missing (--frames); old pictures are "
     "replaced once all the new ones are whole"},
}};

namespace {

constexpr int MinNameDigits = 4;
constexpr char RangeSeparator = '-';
constexpr const char* PictureFormat = "PNG";

struct TFrameRange {
    int First = 0; // counted from 1, as the movie numbers its frames
    int Last = 0;
};

// A frame number as typed: digits only, no sign or spaces.
int ParseFrameNumber(std::string_view text, std::string_view option) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text.front())) ||
        error != std::errc() || stop != end)
        throw EUsageError(std::string(option) + ": '" + std::string(text) +
                          "' is not a frame number");
    return value;
}

TFrameRange ParseFrames(const TArguments& args) {
    const std::optional<std::string> one = args.Value("--frame");
    const std::optional<std::string> range = args.Value("--frames");
    if (one && range)
        throw EUsageError("give --frame or --frames, not both");
    if (one) {
        const int frame = ParseFrameNumber(*one, "--frame");
        return {frame, frame};
    }
    if (!range)
        throw EUsageError("missing --frame N or --frames A-B");
    const size_t separator = range->find(RangeSeparator);
    if (separator == std::string::npos)
        throw EUsageError("--frames: '" + *range + "' is not a range A-B");
    const std::string_view text = *range;
    const TFrameRange frames{ParseFrameNumber(text.substr(0, separator), "--frames"),
                             ParseFrameNumber(text.substr(separator + 1), "--frames")};
    if (frames.First > frames.Last)
        throw EUsageError("--frames: '" + *range + "' is reversed; give " +
                          std::to_string(frames.Last) + "-" + std::to_string(frames.First));
    return frames;
}

void CheckRange(const TFrameRange& range, int frameCount, const std::string& fileName) {
    if (range.First >= 1 && range.First <= range.Last && range.Last <= frameCount)
        return;
    const std::string asked = range.First == range.Last ? "frame " + std::to_string(range.First)
                                                        : "frames " + std::to_string(range.First) +
                                                              "-" + std::to_string(range.Last);
    throw EUsageError(asked + " is not in " + fileName + ": its frames are 1-" +
                      std::to_string(frameCount));
}

QByteArray EncodePicture(const QImage& image, const QString& fileName) {
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, PictureFormat))
        throw ECommandError(fileName.toStdString() + ": the picture could not be encoded");
    return encoded;
}

// Writes beside the target and renames it over only once whole, or through
// a device or FIFO.
void WritePicture(const QByteArray& encoded, const QString& fileName) {
    try {
        swf::TSafeFileStream file(fileName.toStdString());
        file.Write(encoded.constData(), size_t(encoded.size()));
        file.Commit();
    } catch (const swf::ESWFError& e) {
        // Its message names the file.
        throw ECommandError(e.what());
    }
}

// The frames of a range are drawn into a part folder beside them, named as
// swf::PartTemplate names parts, and put in place only once all are written:
// a run that fails or is stopped leaves the old frames and none of its own.
class TFramesPart {
public:
    explicit TFramesPart(const QDir& folder) : Output(folder.path()) {
        const std::string target = folder.filePath(QLatin1String(PartName)).toStdString();
        swf::RemoveStaleParts(target);
        std::string name = swf::PartTemplate(target);
        if (::mkdtemp(name.data()) == nullptr)
            throw ECommandError("Cannot create a folder in \"" + Output.toStdString() +
                                "\": " + std::strerror(errno));
        Path = QString::fromStdString(name);
    }
    ~TFramesPart() {
        std::error_code ignored;
        std::filesystem::remove_all(Path.toStdString(), ignored);
    }
    TFramesPart(const TFramesPart&) = delete;
    TFramesPart& operator=(const TFramesPart&) = delete;

    // Straight into the part folder, which is ours alone: no file of its own
    // to stage, and no stale parts to look for, frame after frame.
    void Write(const QByteArray& encoded, const QString& name) {
        QFile file(QDir(Path).filePath(name));
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
            file.write(encoded) != encoded.size() || !file.flush()) {
            // Named as the person asked for it, not by the part.
            throw ECommandError("Cannot write \"" + QDir(Output).filePath(name).toStdString() +
                                "\": " + std::strerror(errno));
        }
        Names.push_back(name);
    }

    // A plain file or a free name is renamed over; a link, FIFO or device is
    // written through, as a single picture is.
    void PutInPlace() {
        const QDir part(Path);
        const QDir output(Output);
        for (const QString& name : Names) {
            const std::string from = part.filePath(name).toStdString();
            const std::string to = output.filePath(name).toStdString();
            struct stat st {};
            const bool plain =
                ::lstat(to.c_str(), &st) == 0 ? S_ISREG(st.st_mode) : errno == ENOENT;
            if (plain && ::rename(from.c_str(), to.c_str()) == 0)
                continue;
            QFile file(part.filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                throw ECommandError("Cannot read \"" + from + "\"");
            WritePicture(file.readAll(), output.filePath(name));
        }
    }

private:
    static constexpr const char* PartName = "frames";
    QString Output;
    QString Path;
    std::vector<QString> Names;
};

// Frame numbers in file names: zero-padded to the width of the largest.
int NameDigits(int frameCount) {
    return std::max(MinNameDigits, static_cast<int>(std::to_string(frameCount).size()));
}

QString RangeFileName(const QDir& folder, int frame, int digits) {
    return folder.filePath(QStringLiteral("frame-%1.png").arg(frame, digits, 10, QLatin1Char('0')));
}

// A picture written over the movie would lose it.
void CheckOutputs(const std::string& movieFile, const TFrameRange& range, const QString& output,
                  bool oneFrame, int frameCount) {
    std::vector<project::TJobFile> pictures;
    if (oneFrame) {
        pictures.push_back({output.toStdString(), "the frame picture"});
    } else {
        const QDir folder(output);
        const int digits = NameDigits(frameCount);
        for (int frame = range.First; frame <= range.Last; ++frame)
            pictures.push_back({RangeFileName(folder, frame, digits).toStdString(),
                                "the picture of frame " + std::to_string(frame)});
    }
    const project::TJobFile movie{movieFile, "the movie"};
    if (auto clash = project::OutputOverInput(pictures, std::span(&movie, 1)))
        throw ECommandError(*clash);
}

// A frame over the player's drawing limits is written as far as it is drawn;
// the first such frame of a run is named on stderr, and so is each part of
// the movie that could not be read or drawn.
class TDrawnInPart {
public:
    TDrawnInPart(const std::string& movieName, const player::TPlayerMovie& movie)
        : MovieName(movieName), Movie(movie) {}
    void Check(bool complete, int frame) {
        const std::vector<std::string> problems = Movie.Problems();
        for (size_t i = ProblemsTold; i < problems.size(); ++i)
            std::cerr << MovieName << ": " << problems[i] << '\n';
        ProblemsTold = problems.size();
        if (complete || Told)
            return;
        Told = true;
        std::cerr << MovieName << ": " << player::DrawnInPartMessage(frame) << '\n';
    }

private:
    const std::string& MovieName;
    const player::TPlayerMovie& Movie;
    bool Told = false;
    size_t ProblemsTold = 0;
};

int RenderOne(const player::TPlayerMovie& movie, int frame, const QString& output,
              TDrawnInPart& drawnInPart) {
    bool complete = true;
    const QImage image = player::RenderFrame(movie, frame - 1, {}, {}, &complete);
    drawnInPart.Check(complete, frame);
    WritePicture(EncodePicture(image, output), output);
    std::cout << "Frame " << frame << " written to " << output.toStdString() << " ("
              << image.width() << 'x' << image.height() << ")\n";
    return ExitSuccess;
}

int RenderRange(const player::TPlayerMovie& movie, const TFrameRange& range, const QString& output,
                TDrawnInPart& drawnInPart) {
    if (QFileInfo(output).isFile())
        throw ECommandError(output.toStdString() + ": not a folder");
    std::optional<publish::TOutputFolder> made;
    try {
        made.emplace(output.toStdString());
    } catch (const swf::ESWFError& e) {
        throw ECommandError(e.what());
    }
    const QDir folder(output);
    const int digits = NameDigits(movie.FrameCount());
    TFramesPart part(folder);

    // Played once: the first frame from the start, each later one from the
    // frame before it.
    player::TDisplayList list = player::DisplayListAt(movie, range.First - 1);
    for (int frame = range.First;; ++frame) {
        bool complete = true;
        const QImage image = player::RenderDisplayList(movie, list, {}, {}, &complete);
        drawnInPart.Check(complete, frame);
        const QString name = RangeFileName(folder, frame, digits);
        part.Write(EncodePicture(image, name), QFileInfo(name).fileName());
        if (frame == range.Last)
            break;
        if (InterruptSignal() != 0)
            throw ECommandError("stopped before frame " + std::to_string(frame + 1));
        player::ApplyFrame(movie.Data(), frame, list); // the next frame, counted from 0
    }
    part.PutInPlace();
    made->Keep();
    std::cout << range.Last - range.First + 1 << " frames written to "
              << RangeFileName(folder, range.First, digits).toStdString() << " to "
              << QFileInfo(RangeFileName(folder, range.Last, digits)).fileName().toStdString()
              << '\n';
    return ExitSuccess;
}

} // namespace

int RunRender(const TArguments& args) {
    args.ExpectPositionals(1, 1, "MOVIE.swf");
    const std::optional<std::string> output = args.Value("-o");
    if (!output)
        throw EUsageError("missing -o FILE.png or -o DIR");
    if (output->empty())
        throw EUsageError("empty output name");
    const TFrameRange range = ParseFrames(args);
    const std::string& fileName = args.Positionals.front();

    std::shared_ptr<const player::TPlayerMovie> movie;
    try {
        // The loader opens regular files only: a FIFO would wait for a
        // writer, and a device never ends.
        movie = player::LoadMovieFile(fileName);
    } catch (const swf::ESWFError& e) {
        // The file's own errors name it, and the loader names it in the others.
        throw ECommandError(e.what());
    }
    CheckRange(range, movie->FrameCount(), fileName);

    const QString target = QString::fromStdString(*output);
    CheckOutputs(fileName, range, target, args.Has("--frame"), movie->FrameCount());
    TDrawnInPart drawnInPart(fileName, *movie);
    if (args.Has("--frame"))
        return RenderOne(*movie, range.First, target, drawnInPart);
    return RenderRange(*movie, range, target, drawnInPart);
}

} // namespace cli
