#include "core/platform/user_folders.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace quillory {
namespace {

using Vars = std::vector<std::pair<const char*, const char*>>;

QProcessEnvironment environment(const Vars& vars)
{
    QProcessEnvironment env;
    for (const auto& [name, value] : vars)
        env.insert(QString::fromUtf8(name), QString::fromUtf8(value));
    return env;
}

struct FolderCase {
    const char* name;
    PathStyle style;
    Vars vars;
    const char* appData;
};

TEST(UserFolders, appDataDirFollowsTheEnvironment)
{
    const std::vector<FolderCase> cases = {
        {"appdata wins over every home", PathStyle::windows,
         {{"APPDATA", "C:\\Users\\a\\AppData\\Roaming"}, {"USERPROFILE", "D:\\x"}, {"HOME", "E:\\y"}},
         "C:\\Users\\a\\AppData\\Roaming\\Quillory"},
        {"userprofile without appdata", PathStyle::windows, {{"USERPROFILE", "C:\\Users\\a"}, {"HOME", "E:\\y"}},
         "C:\\Users\\a\\AppData\\Roaming\\Quillory"},
        {"home without userprofile", PathStyle::windows, {{"HOME", "C:\\home\\b"}}, "C:\\home\\b\\AppData\\Roaming\\Quillory"},
        {"no folder at all is relative", PathStyle::windows, {}, ".\\AppData\\Roaming\\Quillory"},
        {"an empty appdata is still present", PathStyle::windows, {{"APPDATA", ""}, {"USERPROFILE", "C:\\u"}}, "\\Quillory"},
        {"posix appdata", PathStyle::posix, {{"APPDATA", "/tmp/roaming"}, {"HOME", "/home/u"}}, "/tmp/roaming/Quillory"},
        {"posix config home", PathStyle::posix, {{"HOME", "/home/u"}}, "/home/u/.config/Quillory"},
        {"posix xdg config home", PathStyle::posix, {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "/cfg"}}, "/cfg/Quillory"},
        {"posix relative xdg is ignored", PathStyle::posix, {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "cfg"}},
         "/home/u/.config/Quillory"},
        {"posix userprofile first", PathStyle::posix, {{"USERPROFILE", "/p"}, {"HOME", "/home/u"}}, "/p/.config/Quillory"},
        {"posix without any folder", PathStyle::posix, {}, "./.config/Quillory"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(appDataDirFor(environment(c.vars), c.style), QString::fromUtf8(c.appData)) << c.name;
}

TEST(UserFolders, userHomeIsUserProfileThenHomeThenNone)
{
    EXPECT_EQ(userHome(environment({{"USERPROFILE", "C:\\Users\\a"}, {"HOME", "/home/a"}})), QStringLiteral("C:\\Users\\a"));
    EXPECT_EQ(userHome(environment({{"HOME", "/home/a"}})), QStringLiteral("/home/a"));
    EXPECT_EQ(userHome(environment({{"HOME", ""}})), QString());
    EXPECT_EQ(userHome(environment({})), std::nullopt);
}

TEST(UserFolders, dataDirIsMovedByQuilloryDataUnlessEmpty)
{
    EXPECT_EQ(dataDirFor(environment({{"QUILLORY_DATA", "D:\\dati"}, {"APPDATA", "C:\\r"}}), PathStyle::windows),
              QStringLiteral("D:\\dati"));
    EXPECT_EQ(dataDirFor(environment({{"QUILLORY_DATA", ""}, {"APPDATA", "C:\\r"}}), PathStyle::windows),
              QStringLiteral("C:\\r\\Quillory\\data"));
    EXPECT_EQ(dataDirFor(environment({{"APPDATA", "/r"}}), PathStyle::posix), QStringLiteral("/r/Quillory/data"));
}

TEST(UserFolders, nativeCallsUseTheProcessEnvironmentRules)
{
    const auto env = environment({{"APPDATA", "/tmp/q"}});
    EXPECT_EQ(appDataDir(env), appDataDirFor(env, nativePathStyle()));
}

} // namespace
} // namespace quillory
