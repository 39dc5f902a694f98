#include "tests/support/TestSupport.h"

#include "log/AnswerLog.h"

#include <gtest/gtest.h>

namespace {

// An answer of exactly the cap is logged whole; one line more leaves exactly the cap and one line that
// counts what was left out, so a cap off by one either way shows.
TEST(AnswerLogTest, TheCapIsLoggedWholeAndEachLinePastItIsCounted) {
    const struct {
        size_t lines;
        std::string note; // empty: none
    } cases[] = {
        {cMaxAnswerLogLines - 1, ""},
        {cMaxAnswerLogLines, ""},
        {cMaxAnswerLogLines + 1, "The answer has 1 more lines, not logged."},
        {cMaxAnswerLogLines + 2, "The answer has 2 more lines, not logged."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        TCoreFixtureState state;
        std::string answer = "\n  \n";
        std::vector<std::string> expected;
        for (size_t n = 1; n <= c.lines; ++n) {
            answer += "line " + std::to_string(n) + "\n";
            if (n <= cMaxAnswerLogLines)
                expected.push_back("line " + std::to_string(n));
        }
        if (!c.note.empty())
            expected.push_back(c.note);
        WriteSysLogAnswer(answer + "\n\n");
        EXPECT_EQ(WithoutLogHeaders(SysLog()), expected);
    }
}

} // namespace
