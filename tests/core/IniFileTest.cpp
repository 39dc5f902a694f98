#include "tests/support/TestSupport.h"

#include "ini/IniFile.h"

#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace {

const std::string cBom = "\xEF\xBB\xBF";

TEST(IniFileTest, ReadsByTheCommonRules) {
    TIniFile ini;
    ini.Parse(cBom +
              "before=ignored\n; comment\n[Base]\n  Key1 = value one \nkey1=second\nflag\n\n[other]\nx=1\n");
    EXPECT_EQ(ini.ReadString("base", "KEY1", "d"), "value one");
    EXPECT_EQ(ini.ReadString("BASE", "flag", "d"), "");
    EXPECT_EQ(ini.ReadString("base", "before", "d"), "d");
    EXPECT_EQ(ini.ReadString("missing", "x", "d"), "d");
    EXPECT_EQ(ini.ReadSection("base"), (std::vector<std::string>{"Key1", "key1", "flag"}));
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Base", "other"}));
}

TEST(IniFileTest, ReadsUtf16WithItsByteOrderMark) {
    const std::string text = "[s]\nk=v\xC3\xA9\n";
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("[s]\nk=v"))
        utf16 += std::string{c, '\0'};
    utf16 += std::string("\xE9\0\n\0", 4);
    TIniFile ini;
    ini.Parse(utf16);
    EXPECT_EQ(ini.ReadString("s", "k", ""), "v\xC3\xA9");
}

TEST(IniFileTest, WritingKeepsPlacesAndAppendsNewKeysAndSections) {
    TIniFile ini;
    ini.Parse("; dropped\n[General]\nconfig.version=1.0\nBackup.Enabled=true\nkept = by hand\n");
    ini.WriteString("general", "backup.Enabled", "false");
    ini.WriteString("General", "new", "n");
    ini.WriteString("Extra", "a", "line\r\nbreak");
    EXPECT_EQ(ini.Text(), cBom +
                              "[General]\nconfig.version=1.0\nbackup.Enabled=false\nkept=by hand\nnew=n\n\n"
                              "[Extra]\na=linebreak\n\n");
}

// Among a hundred thousand sections, a section met again in other letter case adds to the first one of its
// name, whose spelling and place stay, and the first line of a key wins; sections added, found and erased
// afterwards keep the same rules.
TEST(IniFileTest, ManySectionsKeepTheFirstSpellingPlaceAndValue) {
    std::string text;
    for (int i = 0; i < 100'000; ++i)
        text += "[Section" + std::to_string(i) + "]\nk=" + std::to_string(i) + "\n";
    text += "[SECTION7]\nk=again\nother=x\n";
    TIniFile ini;
    ini.Parse(text);
    ASSERT_EQ(ini.Sections().size(), 100'000u);
    EXPECT_EQ(ini.Sections()[7].name, "Section7");
    EXPECT_EQ(ini.ReadString("section7", "K", ""), "7");
    EXPECT_EQ(ini.ReadSection("sEcTiOn7"), (std::vector<std::string>{"k", "k", "other"}));
    EXPECT_EQ(ini.ReadString("SECTION99999", "k", ""), "99999");

    ini.WriteString("section99999", "k", "changed");
    ini.WriteString("New", "k", "n");
    ini.EraseSection("SECTION5");
    ini.WriteString("new", "k2", "m");
    EXPECT_FALSE(ini.SectionExists("Section5"));
    EXPECT_EQ(ini.Sections()[5].name, "Section6");
    EXPECT_EQ(ini.ReadString("Section6", "k", ""), "6");
    EXPECT_EQ(ini.ReadString("Section99999", "k", ""), "changed");
    ASSERT_EQ(ini.Sections().size(), 100'000u);
    EXPECT_EQ(ini.Sections().back().name, "New");
    EXPECT_EQ(ini.ReadSection("NEW"), (std::vector<std::string>{"k", "k2"}));
}

TEST(IniFileTest, ReaderNeverSeesAHalfWrittenFile) {
    TTempDir dir;
    const std::string path = dir.File("settings.ini");
    TIniFile a, b;
    a.Parse("[General]\nBackup.Enabled=true\npad=" + std::string(200000, 'a') + "\n");
    b.Parse("[General]\nBackup.Enabled=true\npad=" + std::string(100000, 'b') + "\n");
    ASSERT_TRUE(a.SaveAs(path));
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 200; ++i)
            (i % 2 ? a : b).SaveAs(path);
        done = true;
    });
    int reads = 0;
    while (!done || reads == 0) {
        const TIniFile r(path);
        ASSERT_EQ(r.ReadString("General", "Backup.Enabled", "missing"), "true");
        ++reads;
    }
    writer.join();
}

// Settings and metadata files lie where users and backup disks put things: a pipe reads as no file rather
// than blocking, and a link is not followed to what it names.
TEST(IniFileTest, PipesAndLinksReadAsNoFile) {
    TTempDir dir;
    ASSERT_EQ(::mkfifo(dir.File("pipe.ini").c_str(), 0600), 0);
    WriteFileText(dir.File("secret.ini"), "[s]\nk=v\n");
    std::filesystem::create_symlink(dir.File("secret.ini"), dir.File("link.ini"));
    for (const char* name : {"pipe.ini", "link.ini"}) {
        const TIniFile ini(dir.File(name));
        EXPECT_FALSE(ini.Loaded()) << name;
        EXPECT_TRUE(ini.Sections().empty()) << name;
    }
    EXPECT_TRUE(TIniFile(dir.File("secret.ini")).Loaded());
}

TEST(IniFileTest, MissingFileReadsEmptyAndUnwritableFolderFailsToSave) {
    TTempDir dir;
    const TIniFile ini(dir.File("none.ini"));
    EXPECT_FALSE(ini.Loaded());
    EXPECT_TRUE(ini.Sections().empty());
    TIniFile w;
    w.WriteString("s", "k", "v");
    EXPECT_FALSE(w.SaveAs(dir.File("no/such/folder/x.ini")));
}

} // namespace
