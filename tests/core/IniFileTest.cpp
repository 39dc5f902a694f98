#include "tests/support/ChildPeak.h"
#include "tests/support/TestSupport.h"

#include "ini/IniFile.h"

#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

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

    // What is written after a last line without a line break does not run on from it.
    ini.Parse("[s]\nlast=v");
    ini.WriteString("t", "k", "w");
    EXPECT_EQ(ini.ReadString("s", "last", ""), "v");
    EXPECT_EQ(ini.Text(), cBom + "[s]\nlast=v\n\n[t]\nk=w\n\n");
}

// Among a hundred thousand sections, a section met again in other letter case adds its lines to the first
// one of its name, whose spelling and place stay, and is written back with them as that one section; the
// first line of a key wins; sections added, found and erased afterwards keep the same rules.
TEST(IniFileTest, ManySectionsKeepTheFirstSpellingPlaceAndValue) {
    std::string text;
    for (int i = 0; i < 100'000; ++i)
        text += "[Section" + std::to_string(i) + "]\nk=" + std::to_string(i) + "\n";
    text += "[SECTION7]\nk=again\nother=x\n";
    TIniFile ini;
    ini.Parse(text);
    ASSERT_EQ(ini.SectionCount(), 100'000u);
    EXPECT_EQ(ini.ReadSections()[7], "Section7");
    EXPECT_EQ(ini.ReadString("section7", "K", ""), "7");
    EXPECT_EQ(ini.ReadSection("sEcTiOn7"), (std::vector<std::string>{"k", "k", "other"}));
    EXPECT_EQ(ini.ReadString("Section7", "other", ""), "x");
    const std::string written = ini.Text();
    EXPECT_NE(written.find("\n[Section7]\nk=7\nk=again\nother=x\n\n[Section8]\n"), std::string::npos);
    EXPECT_EQ(written.find("[SECTION7]"), std::string::npos);
    EXPECT_EQ(ini.ReadString("SECTION99999", "k", ""), "99999");

    ini.WriteString("section99999", "k", "changed");
    ini.WriteString("New", "k", "n");
    ini.EraseSection("SECTION5");
    ini.WriteString("new", "k2", "m");
    EXPECT_FALSE(ini.SectionExists("Section5"));
    EXPECT_EQ(ini.ReadSections()[5], "Section6");
    EXPECT_EQ(ini.ReadString("Section6", "k", ""), "6");
    EXPECT_EQ(ini.ReadString("Section99999", "k", ""), "changed");
    ASSERT_EQ(ini.SectionCount(), 100'000u);
    EXPECT_EQ(ini.ReadSections().back(), "New");
    EXPECT_EQ(ini.ReadSection("NEW"), (std::vector<std::string>{"k", "k2"}));
}

// A file of more sections than a real one could have counts as damaged, with a line in the log, and
// reads as empty; one at the limit is read.
TEST(IniFileTest, MoreSectionsThanTheLimitCountAsDamaged) {
    TCoreFixtureState state;
    const std::string path = state.temp.File("settings.ini");
    for (const size_t sections : {cMaxIniSections, cMaxIniSections + 1}) {
        std::string text = "[General]\nBackup.Enabled=true\n";
        for (size_t i = 1; i < sections; ++i)
            text += "[s" + std::to_string(i) + "]\n";
        WriteFileText(path, text);
        const TIniFile ini(path);
        const bool read = sections <= cMaxIniSections;
        EXPECT_EQ(ini.Loaded(), read) << sections;
        EXPECT_EQ(ini.SectionCount(), read ? sections : 0) << sections;
        EXPECT_EQ(ini.ReadString("general", "backup.enabled", "no"), read ? "true" : "no") << sections;
        EXPECT_EQ(HasLine(AppLog(), path + " holds more than " + std::to_string(cMaxIniSections) +
                                        " sections; it is not read and counts as damaged."),
                  !read)
            << sections;
    }
}

// A file at its size limit made of the shortest lines of each kind costs its reader at most four times
// its bytes beyond what a small file costs, and its values are still found. Each entry used to cost
// some seventy bytes held: such a file of "a=" lines took over half a gigabyte.
TEST(IniFileTest, AFileOfShortLinesCostsAFewTimesItsBytes) {
    TTempDir dir;
    const std::string head = "[General]\nBackup.Enabled=true\n";
    const auto filled = [&](std::string text, const std::string& line) {
        while (text.size() + line.size() <= cMaxSettingsFileBytes)
            text += line;
        return text;
    };
    std::string sections = head;
    for (size_t i = 1; i < cMaxIniSections; ++i)
        sections += "[" + std::to_string(i) + "]\nk\n";
    const struct {
        const char* label;
        std::string text;
    } cases[] = {
        {"keys with empty values", filled(head, "a=\n")},
        {"keys without values", filled(head, "a\n")},
        {"a section met again", filled(head, "[general]\n")},
        {"a section met again with a line each", filled(head, "[general]\na\n")},
        {"sections up to the limit, then keys", filled(sections, "a\n")},
    };
    WriteFileText(dir.File("small.ini"), head);
    const long baseline = PeakKibOfChildDoing([&] { TIniFile ini(dir.File("small.ini")); });
    ASSERT_GT(baseline, 0);
    for (const auto& c : cases) {
        const std::string path = dir.File("dense.ini");
        WriteFileText(path, c.text);
        const long dense = PeakKibOfChildDoing([&] {
            const TIniFile ini(path);
            if (ini.ReadString("general", "backup.enabled", "") != "true")
                ::_exit(1);
        });
        ASSERT_GT(dense, 0) << c.label;
        EXPECT_LE(dense - baseline, static_cast<long>(4 * c.text.size() / 1024)) << c.label;
    }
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
        EXPECT_EQ(ini.SectionCount(), 0u) << name;
    }
    EXPECT_TRUE(TIniFile(dir.File("secret.ini")).Loaded());
}

TEST(IniFileTest, MissingFileReadsEmptyAndUnwritableFolderFailsToSave) {
    TTempDir dir;
    const TIniFile ini(dir.File("none.ini"));
    EXPECT_FALSE(ini.Loaded());
    EXPECT_EQ(ini.SectionCount(), 0u);
    TIniFile w;
    w.WriteString("s", "k", "v");
    EXPECT_FALSE(w.SaveAs(dir.File("no/such/folder/x.ini")));
}

} // namespace
