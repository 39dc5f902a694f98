/*
 * Checks the mail pieces that are composed before anything is sent: address lists and plain
 * addresses, server host names and SMTP URLs, header text encoding, mailboxes, date lines, whole
 * message text and message identifiers. It also checks the settings and account checks that
 * SendMail runs before connecting. The helpers FromBase64 and DecodeEncodedWords reverse the RFC
 * 2047 encoded words so that encoded headers can be compared with their source text. Split checks
 * the CRLF line endings of a composed message and cuts it into unfolded header lines and a body,
 * which most message tests then compare.
 */
#include "tests/support/SavedEnvironment.h"

#include "mail/MailAddress.h"
#include "mail/MailHeader.h"
#include "mail/MailMessage.h"
#include "mail/MailSettingsCheck.h"
#include "mail/SmtpSender.h"
#include "mail/SmtpServerAddress.h"
#include "util/StringUtil.h"

#include <cstdlib>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <regex>
#include <set>

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The output buffer is as long as the input, which is enough because four Base64 characters decode
// to at most three bytes.
std::string FromBase64(const std::string& text) {
    std::string out(text.size(), '\0');
    const int n =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    // EVP_DecodeBlock returns three bytes for every four input characters, so "QQ==" gives n = 3
    // before the trim below.
    out.resize(static_cast<size_t>(n));
    // EVP_DecodeBlock counts the padding as zero bytes.
    for (size_t i = text.size(); i > 0 && text[i - 1] == '='; --i)
        out.pop_back();
    // For "QQ==" the two '=' remove two bytes, leaving one byte.
    return out;
}

// Decodes a header value made of "=?UTF-8?B?...?=" words separated by folding; each word must hold whole
// characters.
std::string DecodeEncodedWords(const std::string& value) {
    static const std::regex word(R"(=\?UTF-8\?B\?([A-Za-z0-9+/=]*)\?=)");
    std::string out;
    // Removing every encoded word must leave only folding whitespace, so no unencoded text can
    // hide between the words.
    std::string rest = std::regex_replace(value, word, "");
    EXPECT_EQ(Trim(StripLineBreaks(rest)), "") << value;
    for (std::sregex_iterator it(value.begin(), value.end(), word), end; it != end; ++it) {
        const std::string piece = FromBase64((*it)[1]);
        // A first byte of the form 10xxxxxx is a UTF-8 continuation byte, which would mean a
        // character was split across two words.
        EXPECT_FALSE(!piece.empty() && (static_cast<unsigned char>(piece[0]) & 0xC0) == 0x80) << value;
        // RFC 2047 limits an encoded word to 75 characters, delimiters included.
        EXPECT_LE(it->length(), 75) << value;
        out += piece;
    }
    return out;
}

// Empty entries and surrounding blanks are dropped from a list, and then each entry must be one
// bare address: a single '@' with text on both sides, and no blank, tab, CR, LF, angle bracket,
// comma or display name.
TEST(MailCompositionTest, AddressListsAndPlainAddresses) {
    EXPECT_EQ(SplitAddressList(" a@x.test, b@y.test ,,c@z.test,"),
              (std::vector<std::string>{"a@x.test", "b@y.test", "c@z.test"}));
    EXPECT_EQ(SplitAddressList(""), std::vector<std::string>{});
    EXPECT_EQ(SplitAddressList(" , "), std::vector<std::string>{});

    const struct {
        const char* address;
        bool plain;
    } cases[] = {
        {"ops@example.test", true},
        {"first.last+tag@sub.example.test", true},
        {"", false},
        {"ops", false},
        {"@example.test", false},
        {"ops@", false},
        {"a@b@c", false},
        {"ops @example.test", false},
        {"ops@example.test\r\nRCPT TO:<x@y>", false},
        {"ops@example.test>", false},
        {"<ops@example.test>", false},
        {"Ops <ops@example.test>", false},
        {"ops@example.test,b@c", false},
        {"ops\t@example.test", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsPlainMailAddress(c.address), c.plain) << c.address;
}

TEST(MailCompositionTest, ServerHostsAndLoopback) {
    const struct {
        const char* host;
        bool valid;
        bool loopback;
        const char* url; // plain SMTP on port 25
    } cases[] = {
        {"127.0.0.1", true, true, "smtp://127.0.0.1:25"},
        {"127.45.6.7", true, true, "smtp://127.45.6.7:25"},
        {"localhost", true, true, "smtp://localhost:25"},
        {"LocalHost", true, true, "smtp://LocalHost:25"},
        {"::1", true, true, "smtp://[::1]:25"},
        {"[::1]", true, true, "smtp://[::1]:25"},
        {"::ffff:127.0.0.1", true, true, "smtp://[::ffff:127.0.0.1]:25"},
        {"mail.example.test", true, false, "smtp://mail.example.test:25"},
        {"192.0.2.10", true, false, "smtp://192.0.2.10:25"},
        {"0.0.0.0", true, false, "smtp://0.0.0.0:25"},
        {"::", true, false, "smtp://[::]:25"},
        {"128.0.0.1", true, false, "smtp://128.0.0.1:25"},
        {"2001:db8::1", true, false, "smtp://[2001:db8::1]:25"},
        {"localhost.example.test", true, false, "smtp://localhost.example.test:25"},
        {"127.0.0.1.example.test", true, false, "smtp://127.0.0.1.example.test:25"},
        {"", false, false, nullptr},
        {"user:secret@mail.example.test", false, false, nullptr},
        {"mail.example.test/path", false, false, nullptr},
        {"mail.example.test:2525", false, false, nullptr},
        {"mail.example.test\r\n", false, false, nullptr},
        {"-oProxy", false, false, nullptr},
        {"mail example", false, false, nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidServerHost(c.host), c.valid) << c.host;
        EXPECT_EQ(IsLoopbackHost(c.host), c.loopback) << c.host;
        if (c.url) {
            // IPv6 literals get brackets in the URL, and an address that already has them
            // ("[::1]") gets no second pair.
            EXPECT_EQ(SmtpUrl(c.host, 25, false), c.url) << c.host;
        }
    }
    // Turning on encryption switches the scheme from smtp to smtps.
    EXPECT_EQ(SmtpUrl("mail.example.test", 465, true), "smtps://mail.example.test:465");
}

// Plain ASCII text is only stripped of CR and LF, which keeps a header from being split into a
// second header. Anything else becomes UTF-8 Base64 encoded words.
TEST(MailCompositionTest, HeaderTextIsOneLineAndEncodedWhenNotPlainAscii) {
    EXPECT_EQ(EncodeHeaderText("Backup OK Web Server Finished"), "Backup OK Web Server Finished");
    EXPECT_EQ(EncodeHeaderText("Done\r\nBcc: evil@example.test"), "DoneBcc: evil@example.test");
    EXPECT_EQ(EncodeHeaderText(""), "");
    EXPECT_EQ(EncodeHeaderText("Jörg"), "=?UTF-8?B?SsO2cmc=?=");

    // Each of these has to be encoded: non-ASCII text, a line too long for one header, a tab, and
    // text that already looks like an encoded word.
    const std::string texts[] = {
        "Sicherung für „Jörgs Rechner“ fertig ✓ — alles gut",
        "Done\r\nX-Injected: yes äöü",
        std::string(1200, 'a'),
        "tab\tinside",
        "=?UTF-8?B?QQ==?= looks encoded",
        "日本語のバックアップが完了しました。日本語のバックアップが完了しました。",
    };
    for (const std::string& text : texts) {
        const std::string encoded = EncodeHeaderText(text);
        ASSERT_TRUE(StartsWith(encoded, "=?UTF-8?B?")) << encoded;
        // The decoded result is compared with the line-break-free text, because line breaks are
        // dropped before encoding.
        EXPECT_EQ(DecodeEncodedWords(encoded), StripLineBreaks(text));
        // Folded only between words: every line break is followed by a blank.
        for (size_t pos = encoded.find('\n'); pos != std::string::npos; pos = encoded.find('\n', pos + 1)) {
            ASSERT_GT(pos, 0u);
            EXPECT_EQ(encoded[pos - 1], '\r');
            EXPECT_EQ(encoded[pos + 1], ' ');
        }
    }
}

// An empty or blank name gives the bare address. Names containing specials such as a comma are
// quoted, with '"' and '\' escaped by a backslash, and non-ASCII names become an unquoted encoded
// word. CR and LF are removed from both the name and the address.
TEST(MailCompositionTest, Mailboxes) {
    const struct {
        const char* name;
        const char* address;
        const char* mailbox;
    } cases[] = {
        {"", "ops@example.test", "ops@example.test"},
        {"  ", "ops@example.test", "ops@example.test"},
        {"Backup Ops", "ops@example.test", "Backup Ops <ops@example.test>"},
        {"Ops, Inc.", "ops@example.test", "\"Ops, Inc.\" <ops@example.test>"},
        {"Say \"hi\" \\o/", "ops@example.test", "\"Say \\\"hi\\\" \\\\o/\" <ops@example.test>"},
        {"Ops\r\nBcc: evil@example.test", "ops@example.test",
         "\"OpsBcc: evil@example.test\" <ops@example.test>"},
        {"Jörg", "ops@example.test", "=?UTF-8?B?SsO2cmc=?= <ops@example.test>"},
        {"Ops", "ops@example.test\r\nBcc: x@y", "Ops <ops@example.testBcc: x@y>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatMailbox(c.name, c.address), c.mailbox) << c.name;
}

// The offset comes from the local time zone, and day and month names stay English whatever the
// locale.
TEST(MailCompositionTest, DatesFollowTheLocalOffsetWhateverTheLocale) {
    const TSavedEnvironment savedEnvironment;
    const struct {
        const char* tz;
        std::time_t t;
        const char* text;
    } cases[] = {
        {"UTC0", 0, "Thu, 01 Jan 1970 00:00:00 +0000"},
        {"UTC0", 1709647509, "Tue, 05 Mar 2024 14:05:09 +0000"},
        {"TST-2:30", 1709647509, "Tue, 05 Mar 2024 16:35:09 +0230"},
        {"TST+5", 1709647509, "Tue, 05 Mar 2024 09:05:09 -0500"},
        {"TST+5", 1704085200, "Mon, 01 Jan 2024 00:00:00 -0500"},
    };
    for (const auto& c : cases) {
        ::setenv("TZ", c.tz, 1);
        ::tzset();
        // POSIX TZ offsets count west of UTC, so "TST-2:30" is 2h30 east: 14:05:09 UTC becomes
        // 16:35:09 with +0230, and "TST+5" gives 09:05:09 with -0500.
        EXPECT_EQ(MailDateText(c.t), c.text) << c.tz;
    }
}

struct TComposed {
    // Folded continuation lines are appended to the header they continue, with their leading blank
    // kept and the CRLF removed.
    std::vector<std::string> headers; // folded lines joined
    std::string body;
};

TComposed Split(const std::string& text) {
    // Every line ends in CRLF; no other CR or LF appears.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "bare LF at " << i;
        }
        if (text[i] == '\r') {
            EXPECT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "bare CR at " << i;
        }
    }
    EXPECT_TRUE(EndsWith(text, "\r\n"));
    // The first empty line separates the headers from the body, and the body starts four
    // characters further on.
    const auto end = text.find("\r\n\r\n");
    TComposed c;
    for (const std::string& line : SplitLines(text.substr(0, end))) {
        // A line starting with a blank or a tab continues the previous header.
        if (!line.empty() && (line[0] == ' ' || line[0] == '\t'))
            c.headers.back() += line;
        else
            c.headers.push_back(line);
    }
    c.body = text.substr(end + 4);
    return c;
}

TEST(MailCompositionTest, PlainAsciiMessageHeadersAndBody) {
    const TSavedEnvironment savedEnvironment;
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
    // Display name, sender, recipient list, subject and body, in that order of construction.
    const TMailMessage m{"Backup Ops", "ops@example.test", "admin@example.test, second@example.test",
                         "Backup OK Web Server Finished", "Line one\n\nLine three\r\n.\nlast without end"};
    const TComposed c = Split(ComposeMailText(m, 1709647509, "<abc@example.test>"));
    // The headers come in this fixed order, and ASCII-only content with short lines is declared
    // 7bit.
    EXPECT_EQ(c.headers, (std::vector<std::string>{
                             "Date: Tue, 05 Mar 2024 14:05:09 +0000",
                             "From: Backup Ops <ops@example.test>",
                             "To: admin@example.test, second@example.test",
                             "Subject: Backup OK Web Server Finished",
                             "Message-ID: <abc@example.test>",
                             "MIME-Version: 1.0",
                             "Content-Type: text/plain; charset=UTF-8",
                             "Content-Transfer-Encoding: 7bit",
                         }));
    // Bare LF endings become CRLF, a lone "." line is left unchanged at this stage, and a final
    // line without an ending gets CRLF added.
    EXPECT_EQ(c.body, "Line one\r\n\r\nLine three\r\n.\r\nlast without end\r\n");
}

TEST(MailCompositionTest, LongRecipientListsAreFolded) {
    std::string list;
    for (int i = 0; i < 6; ++i)
        list += "recipient-number-" + std::to_string(i) + "@example.test,";
    // The trailing comma leaves an empty last entry, which is not printed as a recipient.
    const std::string text = ComposeMailText({"", "ops@example.test", list, "s", "b"}, 0, "<x@y>");
    // The list is folded after a comma, and each continuation line starts with one blank.
    EXPECT_THAT(text,
                HasSubstr("To: recipient-number-0@example.test,\r\n recipient-number-1@example.test,\r\n"));
    // 78 characters is the RFC 5322 recommended line length.
    for (const std::string& line : SplitLines(text))
        EXPECT_LE(line.size(), 78u) << line;
}

// Non-ASCII bytes become =XX with uppercase hex and '=' becomes =3D. A blank or tab right before a
// line end is encoded as =20 or =09 so that it survives transport. Lines over 76 characters are
// cut with a soft break, where 75 characters plus '=' make 76.
TEST(MailCompositionTest, BodiesThatAreNotShortLinedAsciiGoQuotedPrintable) {
    const struct {
        std::string body;
        std::string encoded;
    } cases[] = {
        {"Grüße\n", "Gr=C3=BC=C3=9Fe\r\n"},
        {"ä = b \n", "=C3=A4 =3D b=20\r\n"},
        {"tab at end\t\nü", "tab at end=09\r\n=C3=BC\r\n"},
        {std::string(999, 'x') + "\n", std::string(75, 'x') + "=\r\n"},
    };
    for (const auto& c : cases) {
        const TComposed composed =
            Split(ComposeMailText({"", "ops@example.test", "a@b.test", "s", c.body}, 0, "<x@y>"));
        // The transfer encoding header is the last header in the composed message.
        EXPECT_EQ(composed.headers.back(), "Content-Transfer-Encoding: quoted-printable");
        EXPECT_TRUE(StartsWith(composed.body, c.encoded)) << composed.body;
        for (const std::string& line : SplitLines(composed.body))
            EXPECT_LE(line.size(), 76u) << line;
    }
    // A line of exactly 998 ASCII characters still fits 7bit.
    const std::string longest =
        ComposeMailText({"", "o@x.test", "a@b.test", "s", std::string(998, 'y')}, 0, "<x@y>");
    // 998 characters is the RFC 5322 line limit, so one more character (the 999-character case
    // above) forces quoted-printable.
    EXPECT_THAT(longest, HasSubstr("Content-Transfer-Encoding: 7bit"));
}

// Each identifier is 32 lowercase hex digits at the sender's domain. A malformed or empty sender
// falls back to "localhost".
TEST(MailCompositionTest, MessageIdentifiersAreUniqueAndCarryTheSenderDomain) {
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i)
        seen.insert(NewMessageId("ops@example.test"));
    EXPECT_EQ(seen.size(), 50u);
    EXPECT_TRUE(std::regex_match(*seen.begin(), std::regex("<[0-9a-f]{32}@example\\.test>")))
        << *seen.begin();
    EXPECT_TRUE(std::regex_match(NewMessageId("odd@exa mple>\r\n"), std::regex("<[0-9a-f]{32}@localhost>")));
    EXPECT_TRUE(std::regex_match(NewMessageId(""), std::regex("<[0-9a-f]{32}@localhost>")));
}

TEST(MailCompositionTest, MissingSettingsAndLoginChoice) {
    // Each missing setting is named in a fixed order, followed by one blank.
    EXPECT_EQ(MissingMailSettings("", "", ""), "smtp server sender address recipient address ");
    EXPECT_EQ(MissingMailSettings("mail", "", "a@b"), "sender address ");
    EXPECT_EQ(MissingMailSettings("mail", "o@x", ""), "recipient address ");
    EXPECT_EQ(MissingMailSettings("", "o@x", "a@b"), "smtp server ");
    EXPECT_EQ(MissingMailSettings("mail", "o@x", "a@b"), "");

    // A login is wanted as soon as either the login or the password holds something other than
    // blanks.
    EXPECT_FALSE(SmtpLoginWanted("", ""));
    EXPECT_FALSE(SmtpLoginWanted("  ", "\t"));
    EXPECT_TRUE(SmtpLoginWanted("alice", ""));
    EXPECT_TRUE(SmtpLoginWanted("", "secret"));
    EXPECT_TRUE(SmtpLoginWanted(" alice ", " "));
}

// Builds an account with no encryption and no login unless given.
TSmtpAccount Acct(const std::string& sServer, int iPort, TSmtpEncryption e = smtpNoEncryption,
                  const std::string& sLogin = "", const std::string& sPassword = "") {
    TSmtpAccount a;
    a.sServer = sServer;
    a.iPort = iPort;
    a.eEncryption = e;
    a.sLoginID = sLogin;
    a.sPassword = sPassword;
    return a;
}

// Everything here is refused before any connection is tried. Should a check fail to hold, the hosts are
// chosen so that the attempt would still stay on this computer (0.0.0.0 and "::" reach the local host).
TEST(MailCompositionTest, AccountsAndAddressesAreCheckedBeforeConnecting) {
    // Each case carries a single fault in its account or its message. The refusal text repeats the
    // offending value with CR and LF removed, so it stays on one line.
    const TMailMessage good{"Ops", "ops@example.test", "admin@example.test", "s", "b"};
    const struct {
        TSmtpAccount account;
        TMailMessage message;
        std::string text;
    } cases[] = {
        {Acct("user:pw@127.0.0.1", 1), good,
         "Unable to send email, the smtp server \"user:pw@127.0.0.1\" is not a valid host name."},
        {Acct("127.0.0.1\r\nX", 1), good,
         "Unable to send email, the smtp server \"127.0.0.1X\" is not a valid host name."},
        {Acct("127.0.0.1", 0), good, "Unable to send email, the smtp server port 0 is not valid."},
        {Acct("127.0.0.1", 65536), good, "Unable to send email, the smtp server port 65536 is not valid."},
        {Acct("127.0.0.1", 1, TSmtpEncryption(7)), good,
         "Unable to send email, the encryption setting 7 is not known."},
        {Acct("127.0.0.1", 1),
         {"Ops", "ops", "admin@example.test", "s", "b"},
         "Unable to send email, the sender address \"ops\" is not a valid email address."},
        {Acct("127.0.0.1", 1),
         {"Ops", "ops@example.test", " , ", "s", "b"},
         "Unable to send email, no recipient address is given."},
        {Acct("127.0.0.1", 1),
         {"Ops", "ops@example.test", "admin@example.test\r\nRCPT TO:<evil@example.test>", "s", "b"},
         "Unable to send email, the recipient address \"admin@example.testRCPT TO:<evil@example.test>\" is "
         "not a "
         "valid email address."},
        {Acct("0.0.0.0", 1, smtpNoEncryption, "alice", "s3cret-pw"), good,
         "Unable to send email, the login for the smtp server \"0.0.0.0\" would travel unencrypted. Choose "
         "TLS or "
         "SSL encryption."},
        {Acct("::", 1, smtpNoEncryption, "", "s3cret-pw"), good,
         "Unable to send email, the login for the smtp server \"::\" would travel unencrypted. Choose TLS or "
         "SSL encryption."},
    };
    for (const auto& c : cases) {
        const TSmtpResult r = SendMail(c.account, c.message);
        EXPECT_EQ(r.eOutcome, soFailed);
        EXPECT_EQ(r.sMessage, c.text);
        // The password must not appear in the message or in the detail text.
        EXPECT_THAT(r.sMessage + r.sDetail, Not(HasSubstr("s3cret-pw")));
    }
}

} // namespace
