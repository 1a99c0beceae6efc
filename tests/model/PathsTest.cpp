/*
 * Checks how a stored picture path is turned into one that can be opened. A path that starts with
 * a backslash is taken as relative to the folder of the project file, with that backslash dropped.
 * Any other path, including an empty one or a drive path, comes back unchanged.
 */
#include "model/Paths.h"

#include <gtest/gtest.h>

namespace {

using namespace model;

struct TResolveCase {
    const char* Stored;
    const char* ProjectFileName;
    const char* Expected;
};

TEST(Paths, ResolvePath) {
    // The cases cover an empty project name, a project file at the root, one with no folder at
    // all, and one in a relative folder. In each case the result is the project file's folder
    // joined with the name after the backslash.
    const TResolveCase cases[] = {
        {"\\photo1.jpg", "/home/ann/Shows/trip.pvs", "/home/ann/Shows/photo1.jpg"},
        {"\\photo1.jpg", "", "\\photo1.jpg"},
        {"\\photo1.jpg", "/trip.pvs", "/photo1.jpg"},
        {"\\photo1.jpg", "trip.pvs", "photo1.jpg"},
        {"\\photo1.jpg", "shows/trip.pvs", "shows/photo1.jpg"},
        {"/pictures/a.jpg", "/home/ann/trip.pvs", "/pictures/a.jpg"},
        {"a.jpg", "/home/ann/trip.pvs", "a.jpg"},
        {"", "/home/ann/trip.pvs", ""},
        {"C:\\Photos\\beach.jpg", "/home/ann/trip.pvs", "C:\\Photos\\beach.jpg"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolvePath(c.Stored, c.ProjectFileName), c.Expected)
            << c.Stored << " in " << c.ProjectFileName;
}

TEST(Paths, IsRelativePath) {
    EXPECT_TRUE(IsRelativePath("\\a.jpg"));
    // Only the first character decides, so a lone backslash is relative, while "a\\b.jpg" is not,
    // even though it contains a backslash.
    EXPECT_TRUE(IsRelativePath("\\"));
    EXPECT_FALSE(IsRelativePath(""));
    EXPECT_FALSE(IsRelativePath("/a.jpg"));
    EXPECT_FALSE(IsRelativePath("a\\b.jpg"));
}

} // namespace
