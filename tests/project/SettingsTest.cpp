// The program's folders, its one setting with the What's New decisions, and
// Create Relative Files.
#include "project/Settings.h"

#include "model/ShowState.h"
#include "project/ProgramFolders.h"
#include "project/RelativeFiles.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

using namespace project;

// Sets an environment variable for one test and restores it afterwards.
class TScopedEnv {
public:
    // Remembers whether the variable was set at all, so the destructor can unset it instead of
    // leaving an empty value behind.
    TScopedEnv(const char* name, const QString& value) : Name(name) {
        if (qEnvironmentVariableIsSet(name))
            Old = qgetenv(name);
        qputenv(name, value.toUtf8());
    }
    ~TScopedEnv() {
        if (Old)
            qputenv(Name, *Old);
        else
            qunsetenv(Name);
    }
    // Copies are refused because each copy's destructor would restore the old value again.
    TScopedEnv(const TScopedEnv&) = delete;
    TScopedEnv& operator=(const TScopedEnv&) = delete;

private:
    const char* Name;
    // Empty when the variable was not set before the test.
    std::optional<QByteArray> Old;
};

std::string In(const QTemporaryDir& dir, const char* name) {
    return dir.filePath(name).toStdString();
}

TEST(WhatsNew, PlanFollowsVersionsTriggerAndTips) {
    using enum TWhatsNewTrigger;
    struct TCase {
        const char* Stored;
        const char* Program;
        TWhatsNewTrigger Trigger;
        bool TipsExist;
        bool Show;
        bool CheckBox;
    };
    const TCase cases[] = {
        // First start: no setting yet.
        {"", "1.2.0.0", Startup, true, true, true},
        {"1.1.0.0", "1.2.0.0", Startup, true, true, true},
        {"1.2.0.0", "1.2.0.0", Startup, true, false, false},
        // The menu always shows it; the check box only for a new version.
        {"1.2.0.0", "1.2.0.0", Menu, true, true, false},
        {"1.1.0.0", "1.2.0.0", Menu, true, true, true},
        // Versions compare as exact text.
        {"1.2", "1.2.0.0", Startup, true, true, true},
        {"1.2.0.0 ", "1.2.0.0", Startup, true, true, true},
        // No tips text, no window, from either place.
        {"", "1.2.0.0", Startup, false, false, false},
        {"1.2.0.0", "1.2.0.0", Menu, false, false, false},
    };
    for (const TCase& c : cases) {
        TWhatsNewPlan plan = PlanWhatsNew(c.Stored, c.Program, c.Trigger, c.TipsExist);
        SCOPED_TRACE(std::string("stored '") + c.Stored + "' program '" + c.Program + "' " +
                     (c.Trigger == Startup ? "startup" : "menu"));
        EXPECT_EQ(plan.Show, c.Show);
        EXPECT_EQ(plan.CheckBoxVisible, c.CheckBox);
    }
}

TEST(WhatsNew, OnlyOKAfterTouchingStoresTheVersion) {
    // Of the four combinations, only OK together with true stores the version.
    EXPECT_TRUE(ShouldStoreVersion(TWhatsNewClose::OK, true));
    EXPECT_FALSE(ShouldStoreVersion(TWhatsNewClose::OK, false));
    EXPECT_FALSE(ShouldStoreVersion(TWhatsNewClose::CloseBox, true));
    EXPECT_FALSE(ShouldStoreVersion(TWhatsNewClose::CloseBox, false));
}

TEST(Settings, VersionRoundTripsThroughTheIniFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The folder is made on the first write.
    std::string file = In(dir, "config/parvane/Parvane.ini");
    // With no file yet, the version reads as empty rather than failing.
    EXPECT_EQ(ReadStoredVersion(file), "");

    ASSERT_TRUE(WriteStoredVersion(file, "1.2.0.0"));
    EXPECT_EQ(ReadStoredVersion(file), "1.2.0.0");
    QFile written(QString::fromStdString(file));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    QByteArray text = written.readAll();
    // The version is written as a Version key under a SYSTEM section of a plain INI file.
    EXPECT_TRUE(text.contains("[SYSTEM]")) << text.toStdString();
    EXPECT_TRUE(text.contains("Version=1.2.0.0")) << text.toStdString();
    written.close();

    // A second write replaces the value instead of adding another one.
    ASSERT_TRUE(WriteStoredVersion(file, "1.3.0.0"));
    EXPECT_EQ(ReadStoredVersion(file), "1.3.0.0");
}

TEST(Settings, ReadsHandWrittenFilesAndMissingKeys) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct TCase {
        const char* Text;
        const char* Version;
    };
    // CRLF line endings are read; a Version under another section, or an empty file, gives an
    // empty version.
    const TCase cases[] = {
        {"[SYSTEM]\r\nVersion=2.0.1.7\r\n", "2.0.1.7"},
        {"[OTHER]\nVersion=9.9\n[SYSTEM]\nKey=1\n", ""},
        {"", ""},
    };
    std::string file = In(dir, "Parvane.ini");
    for (const TCase& c : cases) {
        QFile out(QString::fromStdString(file));
        // Truncate, so each case's text replaces the previous case's text completely.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(c.Text);
        out.close();
        EXPECT_EQ(ReadStoredVersion(file), c.Version) << c.Text;
    }
}

TEST(Settings, PublishSwitchesAreOnUntilTurnedOffEachUnderItsOwnKey) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string file = In(dir, "config/parvane/Parvane.ini");
    // With no file at all, both switches read as on.
    EXPECT_TRUE(ReadWebPlayerSetting(file));
    EXPECT_TRUE(ReadFitPicturesSetting(file));

    // Each switch has its own key, so turning one off leaves the other on.
    ASSERT_TRUE(WriteFitPicturesSetting(file, false));
    EXPECT_FALSE(ReadFitPicturesSetting(file));
    EXPECT_TRUE(ReadWebPlayerSetting(file));
    ASSERT_TRUE(WriteWebPlayerSetting(file, false));
    ASSERT_TRUE(WriteFitPicturesSetting(file, true));
    EXPECT_FALSE(ReadWebPlayerSetting(file));
    EXPECT_TRUE(ReadFitPicturesSetting(file));
    QFile written(QString::fromStdString(file));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray text = written.readAll();
    EXPECT_TRUE(text.contains("[Publish]")) << text.toStdString();
    // Values are written as the words true and false under a Publish section.
    EXPECT_TRUE(text.contains("FitPictures=true")) << text.toStdString();
}

TEST(Settings, UnwritableFileReportsFailure) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A regular file stands where the folder should be.
    QFile blocker(dir.filePath("config"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    std::string file = In(dir, "config/Parvane.ini");
    // The write reports failure as false, and a read afterwards still finds no version.
    EXPECT_FALSE(WriteStoredVersion(file, "1.0"));
    EXPECT_EQ(ReadStoredVersion(file), "");
}

TEST(ProgramFolders, InstalledFoldersFollowTheExecutableOrTheEnvironment) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        // The trailing slash of the data path does not appear in DataFolder's result.
        TScopedEnv data(DataDirVariable, dir.path() + "/data/");
        TScopedEnv libexec(LibexecDirVariable, dir.path() + "/helpers");
        EXPECT_EQ(DataFolder(), In(dir, "data"));
        EXPECT_EQ(DataFile(TipsFileName), In(dir, "data/Tips.html"));
        EXPECT_EQ(LibexecFile("showrun"), In(dir, "helpers/showrun"));
    }
    {
        // Empty values count as unset, so the folders fall back to the executable's location.
        TScopedEnv data(DataDirVariable, "");
        TScopedEnv libexec(LibexecDirVariable, "");
        // Beside the bin folder that holds the test program, as installed.
        QString bin = QFileInfo(QFileInfo("/proc/self/exe").canonicalFilePath()).absolutePath();
        // The share and libexec folders sit next to bin under one prefix, with the path cleaned of
        // the ".." step.
        EXPECT_EQ(DataFolder(), QDir::cleanPath(bin + "/../share/parvane").toStdString());
        EXPECT_EQ(LibexecFolder(), QDir::cleanPath(bin + "/../libexec/parvane").toStdString());
    }
}

TEST(ProgramFolders, UserFilesLiveInTheXdgFolders) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Both XDG variables point into the temporary folder, so the real user folders are left
    // untouched.
    TScopedEnv config("XDG_CONFIG_HOME", dir.filePath("config"));
    TScopedEnv cache("XDG_CACHE_HOME", dir.filePath("cache"));
    EXPECT_EQ(SettingsFile(), In(dir, "config/parvane/Parvane.ini"));
    EXPECT_EQ(TmpFlashFile(), In(dir, "cache/parvane/TmpFlash.swf"));
    EXPECT_EQ(TmpCDDir(), In(dir, "cache/parvane/TmpCDDir"));

    // EnsureFolder creates the cache folder, including the missing parents above it.
    ASSERT_TRUE(EnsureFolder(TmpCDDir()));
    EXPECT_TRUE(QDir(QString::fromStdString(TmpCDDir())).exists());
    // The settings file works at its XDG path, with its folders created on the first write.
    ASSERT_TRUE(WriteStoredVersion(SettingsFile(), "1.0.0.0"));
    EXPECT_EQ(ReadStoredVersion(SettingsFile()), "1.0.0.0");
}

TEST(RelativeFiles, RelativeFormKeepsTheLastName) {
    struct TCase {
        const char* Path;
        const char* Relative;
    };
    // The relative form is a backslash plus the part after the last separator, where a slash, a
    // backslash or a drive colon counts. A path that ends in a separator gives an empty string.
    const TCase cases[] = {
        {R"(C:\Photos\beach.jpg)", R"(\beach.jpg)"},
        {R"(\beach.jpg)", R"(\beach.jpg)"},
        {"", ""},
        {"/home/ann/pics/sea.png", R"(\sea.png)"},
        {"C:beach.jpg", R"(\beach.jpg)"},
        {"beach.jpg", R"(\beach.jpg)"},
        {R"(C:\mixed/dir\last.gif)", R"(\last.gif)"},
        {"/mixed\\dir/last.gif", R"(\last.gif)"},
        // No file name after the last separator.
        {R"(C:\Photos\)", ""},
        {"/home/ann/", ""},
        {"C:", ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(MakeRelativePath(c.Path), c.Relative) << c.Path;
}

TEST(RelativeFiles, EveryPathOfTheShowAndModifiedOnlyOnChange) {
    model::TShowState state;
    model::TSlideImage& first = state.NewSlide();
    first.ImageFile = R"(C:\Photos\beach.jpg)";
    first.SoundFile = "/home/ann/waves.mp3";
    model::TSlideImage& second = state.NewSlide();
    second.ImageFile = R"(\already.jpg)";
    second.TitleText = "/not/a/path";
    state.SlideShow.FrameImageFile = "/frames/gold.png";
    state.SlideShow.BackImageFile = R"(D:\back.bmp)";
    state.SlideShow.BackSoundFile = "";
    state.Modified = false;

    // Four fields change: the first slide's image and sound, and the show's frame and background
    // images. The already relative, empty and text fields stay as they were.
    EXPECT_EQ(CreateRelativeFiles(state).Changed, 4u);
    EXPECT_TRUE(state.Modified);
    EXPECT_EQ(first.ImageFile, R"(\beach.jpg)");
    EXPECT_EQ(first.SoundFile, R"(\waves.mp3)");
    EXPECT_EQ(second.ImageFile, R"(\already.jpg)");
    EXPECT_EQ(second.SoundFile, "");
    EXPECT_EQ(second.TitleText, "/not/a/path");
    EXPECT_EQ(state.SlideShow.FrameImageFile, R"(\gold.png)");
    EXPECT_EQ(state.SlideShow.BackImageFile, R"(\back.bmp)");
    EXPECT_EQ(state.SlideShow.BackSoundFile, "");

    // A second run finds nothing left to change and must leave Modified false.
    state.Modified = false;
    EXPECT_EQ(CreateRelativeFiles(state).Changed, 0u);
    EXPECT_FALSE(state.Modified);
}

// A file that is there takes the relative form only when that form names it
// again: its own name beside the project, whatever characters it holds.
TEST(RelativeFiles, APathChangesOnlyWhenItReadsBackToTheSameFile) {
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    // The file in this subfolder would, once made relative, name a file beside the project
    // instead, so it must be kept.
    std::filesystem::create_directory(folder + "/elsewhere");
    auto touch = [](const std::string& path) { std::ofstream(path) << "x"; };
    // A colon and a backslash inside real file names must not be taken for a drive or a separator.
    const std::string colon = folder + "/12:30.png";
    const std::string backslash = folder + "/a\\b.png";
    const std::string outside = folder + "/elsewhere/sea.png";
    for (const std::string& path : {colon, backslash, outside})
        touch(path);

    model::TShowState state;
    // Relative forms resolve against this project file's folder.
    state.ProjectFileName = folder + "/show.pvs";
    state.NewSlide().ImageFile = colon;
    state.NewSlide().ImageFile = backslash;
    state.NewSlide().ImageFile = outside;
    state.NewSlide().ImageFile = R"(C:\Photos\beach.jpg)"; // not here: unchecked
    const TRelativeFiles result = CreateRelativeFiles(state);
    // Three paths change: the two odd names and the absent C: path. The file in the subfolder
    // keeps its path and is listed in Kept.
    EXPECT_EQ(result.Changed, 3u);
    EXPECT_EQ(result.Kept, std::vector<std::string>{outside});
    EXPECT_EQ(state.Slides[0]->ImageFile, "\\12:30.png");
    EXPECT_EQ(state.Slides[1]->ImageFile, "\\a\\b.png");
    EXPECT_EQ(state.Slides[2]->ImageFile, outside);
    EXPECT_EQ(state.Slides[3]->ImageFile, R"(\beach.jpg)");
    // The new relative forms resolve back to the very files they came from.
    EXPECT_EQ(state.ResolvePath(state.Slides[0]->ImageFile), colon);
    EXPECT_EQ(state.ResolvePath(state.Slides[1]->ImageFile), backslash);
}

} // namespace
