// parvane-cli dump on movies written by hand from the format
// (tests/data/movies/make_fixtures.py).
#include "CliRun.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

using namespace clitest;

// Runs parvane-cli dump on fixture movies and checks what it prints: one JSON object per line, the
// header first and then one per tag. Dump runs the program and parses its standard output line by
// line, and Find picks a tag's object by name from that result. The tests compare header fields
// and decoded tag fields for a plain and a compressed movie. They also check that a truncated
// movie fails with one error line naming the tag and offset, and that a missing file or a missing
// argument gives distinct exit codes.
struct TDump {
    int ExitCode = -1;
    std::vector<QJsonObject> Lines;
    QByteArray Err;
};

// The exit code and standard error are kept even when nothing parses, so a test can print why the
// run failed. Empty pieces, such as the one after the trailing newline, are skipped.
TDump Dump(const QString& movie) {
    TRun run = RunCli({"dump", QString(PARVANE_TEST_DATA) + "/movies/" + movie});
    TDump dump{run.ExitCode, {}, run.Err};
    for (const QByteArray& line : run.Out.split('\n')) {
        if (line.isEmpty())
            continue;
        QJsonParseError error{};
        QJsonDocument doc = QJsonDocument::fromJson(line, &error);
        // This check does not stop the run, so a bad line is reported and the remaining lines are
        // still read. doc.object() then adds an empty object, which keeps the positions of later
        // lines unchanged.
        EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        dump.Lines.push_back(doc.object());
    }
    return dump;
}

// Returns the first line whose name matches. If none matches, the empty object it returns makes
// each later field check fail on its own instead of crashing.
QJsonObject Find(const TDump& dump, const QString& name) {
    for (const QJsonObject& line : dump.Lines) {
        if (line["name"].toString() == name)
            return line;
    }
    ADD_FAILURE() << "no " << name.toStdString() << " tag";
    return {};
}

TEST(Dump, PrintsHeaderAndDecodedTagsOfPlainAndCompressedMovies) {
    for (const char* movie : {"handmade.swf", "handmade-compressed.swf"}) {
        SCOPED_TRACE(movie);
        TDump dump = Dump(movie);
        EXPECT_EQ(dump.ExitCode, 0) << dump.Err.toStdString();
        // A fatal check, since Lines[0] and Lines[8] are read by position below.
        ASSERT_EQ(dump.Lines.size(), 11u);

        const QJsonObject& header = dump.Lines[0];
        EXPECT_EQ(header["signature"].toString(),
                  QString(movie).contains("compressed") ? "CWS" : "FWS");
        EXPECT_EQ(header["version"].toInt(), 6);
        EXPECT_EQ(header["file_length"].toInt(), 139);
        EXPECT_EQ(header["frame_size"].toObject()["xmax"].toInt(), 4000);
        EXPECT_EQ(header["frame_size"].toObject()["ymax"].toInt(), 3000);
        EXPECT_EQ(header["frame_rate"].toDouble(), 12.0);
        EXPECT_EQ(header["frame_count"].toInt(), 2);

        QJsonObject shape = Find(dump, "DefineShape2");
        EXPECT_EQ(shape["code"].toInt(), 22);
        EXPECT_EQ(shape["ShapeId"].toInt(), 1);
        EXPECT_EQ(shape["ShapeBounds"].toObject()["Xmax"].toInt(), 2000);
        EXPECT_EQ(shape["FillStyles"].toArray()[0].toObject()["Color"].toString(), "#FF0000");
        EXPECT_EQ(shape["ShapeRecords"].toObject()["StraightEdgeRecords"].toInt(), 4);

        QJsonObject place = Find(dump, "PlaceObject2");
        EXPECT_EQ(place["length"].toInt(), 15);
        EXPECT_EQ(place["Depth"].toInt(), 1);
        EXPECT_EQ(place["CharacterId"].toInt(), 1);
        EXPECT_EQ(place["Matrix"].toObject()["TranslateX"].toInt(), 200);
        EXPECT_EQ(place["Matrix"].toObject()["TranslateY"].toInt(), 100);
        EXPECT_EQ(place["ColorTransform"].toObject()["AlphaAddTerm"].toInt(), -128);

        QJsonArray actions = Find(dump, "DoAction")["Actions"].toArray();
        // A fatal check, because indices 0 to 3 are read next.
        ASSERT_EQ(actions.size(), 4);
        EXPECT_EQ(actions[0].toObject()["Name"].toString(), "Push");
        EXPECT_EQ(actions[0].toObject()["Values"].toArray()[0].toObject()["Integer"].toInt(), 12);
        EXPECT_TRUE(actions[1].toObject()["PlayFlag"].toBool());
        EXPECT_EQ(actions[2].toObject()["UrlString"].toString(), "a.htm");
        EXPECT_EQ(actions[2].toObject()["TargetString"].toString(), "_blank");
        EXPECT_EQ(actions[3].toObject()["Name"].toString(), "Stop");

        QJsonObject button = Find(dump, "DefineButton2");
        EXPECT_EQ(button["ButtonId"].toInt(), 2);
        QJsonObject record = button["ButtonRecords"].toArray()[0].toObject();
        EXPECT_EQ(record["ButtonStates"].toArray().size(), 4);
        EXPECT_EQ(button["Actions"].toArray()[0].toObject()["Conditions"].toArray()[0].toString(),
                  "OverDownToOverUp");

        EXPECT_EQ(Find(dump, "RemoveObject2")["Depth"].toInt(), 1);
        EXPECT_EQ(Find(dump, "SetBackgroundColor")["BackgroundColor"].toString(), "#0000FF");

        // The unknown tag has no name for Find to match, so it is taken by its position.
        const QJsonObject& unknown = dump.Lines[8];
        EXPECT_EQ(unknown["code"].toInt(), 777);
        EXPECT_TRUE(unknown["name"].isNull());
        EXPECT_EQ(unknown["length"].toInt(), 2);
    }
}

TEST(Dump, DamagedMovieNamesTheTagAndOffset) {
    TDump dump = Dump("handmade-truncated.swf");
    EXPECT_EQ(dump.ExitCode, 1);
    EXPECT_TRUE(dump.Err.contains("PlaceObject2")) << dump.Err.toStdString();
    EXPECT_TRUE(dump.Err.contains("offset 76")) << dump.Err.toStdString();
    // One newline means the whole error is a single line.
    EXPECT_EQ(dump.Err.count('\n'), 1);
}

TEST(Dump, MissingFileAndUsage) {
    TDump missing = Dump("no-such-movie.swf");
    EXPECT_EQ(missing.ExitCode, 1);
    EXPECT_TRUE(missing.Err.contains("no-such-movie.swf")) << missing.Err.toStdString();

    // With no movie given, the exit code is 2, apart from the 1 returned for a file that fails.
    EXPECT_EQ(RunCli({"dump"}).ExitCode, 2);
}

} // namespace
