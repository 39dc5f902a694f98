/*
 * Checks TSecretBox's key handling through a temporary user folder: the first Protect creates a
 * private 32-byte key file there, and later Protect and Reveal calls reuse it. Each test starts
 * from an empty folder that SetUp creates. Other tests check that Reveal never creates a key, that
 * Protect fails when the folder is missing or a link sits at the key path, and that a key created
 * as root belongs to the folder's owner.
 */
#include "tests/support/RequireOrSkip.h"
#include "tests/support/TestSupport.h"

#include "secrets/SecretBox.h"
#include "secrets/SecretKeyFile.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class SecretBoxTest : public ::testing::Test {
protected:
    TTempDir temp;
    // The trailing slash is part of the folder string. keyPath comes from that same string, so the
    // tests look exactly where Protect writes.
    std::string folder = temp.Path() + "/user/";
    std::string keyPath = TSecretKeyFile::Path(folder);

    // The folder must already exist, because Protect refuses a missing folder (see
    // ProtectFailsWithoutTheFolder).
    void SetUp() override { fs::create_directories(folder); }

    // A failure here is recorded without stopping the test, and its reason is printed. The
    // returned text may then be empty.
    std::string Protected(const std::string& sPlain) {
        std::string out, reason;
        EXPECT_TRUE(TSecretBox::Protect(sPlain, folder, out, reason)) << reason;
        return out;
    }
};

TEST_F(SecretBoxTest, FirstProtectionMakesAPrivateKeyThatLaterOnesReuse) {
    const std::string first = Protected("one");
    struct stat st {};
    ASSERT_EQ(::stat(keyPath.c_str(), &st), 0);
    // Only the owner may read or write the key, and it holds exactly 32 bytes.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    const std::string key = ReadFileText(keyPath);
    const std::string second = Protected("two");
    // The second Protect leaves the key byte for byte as it was, so both sealed texts open with
    // one key.
    EXPECT_EQ(ReadFileText(keyPath), key);
    // No temporary file is left beside the key.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

    std::string plain, reason;
    ASSERT_TRUE(TSecretBox::Reveal(first, folder, plain, reason)) << reason;
    EXPECT_EQ(plain, "one");
    ASSERT_TRUE(TSecretBox::Reveal(second, folder, plain, reason)) << reason;
    EXPECT_EQ(plain, "two");
}

TEST_F(SecretBoxTest, RevealNeverMakesAKey) {
    std::string plain, reason;
    // The text carries the protected prefix, so Reveal needs a key to open it. With none on disk
    // it fails, names the key file in its reason, and creates nothing.
    EXPECT_FALSE(TSecretBox::Reveal("enc1:" + std::string(40, 'A'), folder, plain, reason));
    EXPECT_NE(reason.find("key file"), std::string::npos) << reason;
    EXPECT_FALSE(fs::exists(keyPath));
}

TEST_F(SecretBoxTest, ProtectFailsWithoutTheFolder) {
    std::string out, reason;
    EXPECT_FALSE(TSecretBox::Protect("x", temp.Path() + "/missing/", out, reason));
    EXPECT_EQ(out, "");
    EXPECT_FALSE(reason.empty());
}

TEST_F(SecretBoxTest, PlantedLinkIsNeitherReadNorReplaced) {
    const std::string victim = temp.File("victim");
    WriteFileText(victim, std::string(32, 'v'));
    // The link points at a file the same size as a key. Protect must neither use that file as its
    // key nor overwrite it through the link.
    fs::create_symlink(victim, keyPath);
    std::string out, reason;
    EXPECT_FALSE(TSecretBox::Protect("x", folder, out, reason));
    EXPECT_TRUE(fs::is_symlink(keyPath));
    EXPECT_EQ(ReadFileText(victim), std::string(32, 'v'));
}

TEST_F(SecretBoxTest, PrefixMarksTheProtectedForm) {
    EXPECT_TRUE(TSecretBox::IsProtected("enc1:abc"));
    // The prefix must sit at the very start, match case exactly and include the colon.
    EXPECT_FALSE(TSecretBox::IsProtected("enc1"));
    EXPECT_FALSE(TSecretBox::IsProtected("ENC1:abc"));
    EXPECT_FALSE(TSecretBox::IsProtected(""));
    EXPECT_FALSE(TSecretBox::IsProtected(" enc1:abc"));
}

// The worker runs as root but the key belongs to the user: a key that root makes must be the folder
// owner's, readable by the user's own programs.
TEST_F(SecretBoxTest, KeyMadeByRootBelongsToTheFolderOwner) {
    REQUIRE_OR_SKIP(::geteuid() == 0, cNeedsRoot);
    constexpr uid_t cUser = 4321;
    constexpr gid_t cGroup = 4322;
    // 0711 lets the unprivileged user pass through the temporary folder to reach its own folder,
    // without being able to list it.
    ASSERT_EQ(::chmod(temp.Path().c_str(), 0711), 0);
    ASSERT_EQ(::chown(folder.c_str(), cUser, cGroup), 0);
    const std::string sealed = Protected("shared secret");

    struct stat st {};
    ASSERT_EQ(::stat(keyPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, cUser);
    EXPECT_EQ(st.st_gid, cGroup);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    TForkedChild user([&] {
        // The group is dropped first, because once the user id is no longer root the group can no
        // longer be changed.
        if (::setgid(cGroup) != 0 || ::setuid(cUser) != 0)
            return false;
        std::string plain, reason;
        return TSecretBox::Reveal(sealed, folder, plain, reason) && plain == "shared secret";
    });
    EXPECT_EQ(user.Wait(), 0);
}

} // namespace
