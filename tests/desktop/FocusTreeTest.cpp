/*
 * Checks the window history behind Back and Forward: AddToFocusTree appends an entry of an old and
 * a new window with an action, and GotoLastForm and GotoNextForm move FocusIndex through the
 * entries and run one entry's action. Each walk in cWalks is a list of steps run against that
 * global history and checked after each step for the returned flag, FocusIndex, lastFocus and the
 * window an action showed. The history is global, so every test resets it before and after.
 */
#include "desktop/navigation/FocusTree.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

// One step of a walk: add an entry (old to new), Back or Forward; then what the step gave, the index, the
// window that an entry's action showed (C_frmUndefined for none) and what lastFocus gives.
enum TOp { opAdd, opBack, opForward };

struct TStep {
    TOp op;
    TfrmType old = C_frmUndefined;
    TfrmType new_ = C_frmUndefined;
    bool result = true;
    int index = -1;
    TfrmType shown = C_frmUndefined;
    TfrmType last = C_frmUndefined;
};

struct TWalk {
    const char* name;
    std::vector<TStep> steps;
};

// After an Add, lastFocus gives the old window of the newest entry, and adding runs no action, so
// shown stays undefined.
TStep Add(TfrmType old, TfrmType new_, int index) {
    return {opAdd, old, new_, true, index, C_frmUndefined, old};
}
// Back from index i runs entry i's action, showing its old window, and gives i-1, with last being
// entry i-1's old window or undefined at -1: from 2 with entries
// (Home,Options),(Options,Jobs),(Jobs,Editor) it shows Jobs, gives 1 and Options.
TStep Back(bool result, int index, TfrmType shown, TfrmType last) {
    return {opBack, C_frmUndefined, C_frmUndefined, result, index, shown, last};
}
// Forward from index i needs an entry at i+2: it runs that entry's action, showing its old window
// (entry i+1's new one), and gives i+1; with only one entry after the current one it returns false
// and leaves the index.
TStep Forward(bool result, int index, TfrmType shown, TfrmType last) {
    return {opForward, C_frmUndefined, C_frmUndefined, result, index, shown, last};
}

constexpr TfrmType Home = C_frmVMBackupHome;
constexpr TfrmType Options = C_frmVMOptions;
constexpr TfrmType Jobs = C_frmVMBackupJobs;
constexpr TfrmType Editor = C_frmVMBackupSchedules;
constexpr TfrmType Log = C_frmVMBackupLog;
constexpr TfrmType None = C_frmUndefined;

const TWalk cWalks[] = {
    {"the worked example",
     {Add(Home, Options, 0), Add(Options, Jobs, 1), Add(Jobs, Editor, 2), Back(true, 1, Jobs, Options),
      Back(true, 0, Options, Home), Forward(true, 1, Jobs, Options), Forward(false, 1, None, Options),
      Back(true, 0, Options, Home), Add(Options, Log, 3), Back(true, 2, Options, Jobs),
      Back(true, 1, Jobs, Options)}},
    {"an empty history", {Back(false, -1, None, None), Forward(false, -1, None, None)}},
    {"Back from the first entry shows the main window, then Forward has nothing",
     {Add(Home, Options, 0), Back(true, -1, Home, None), Forward(false, -1, None, None),
      Back(false, -1, None, None)}},
    {"Forward with exactly one entry after the current one",
     {Add(Home, Options, 0), Add(Options, Jobs, 1), Back(true, 0, Options, Home),
      Forward(false, 0, None, Home)}},
    {"a move after Back is appended after every entry, and Back walks the stepped-over ones",
     {Add(Home, Options, 0), Add(Options, Jobs, 1), Add(Jobs, Editor, 2), Back(true, 1, Jobs, Options),
      Back(true, 0, Options, Home), Add(Options, Log, 3), Back(true, 2, Options, Jobs),
      Back(true, 1, Jobs, Options), Back(true, 0, Options, Home), Back(true, -1, Home, None)}},
    {"the Back that runs the caller's own action (Options to log twice)",
     {Add(Home, Options, 0), Add(Options, Log, 1), Back(true, 0, Options, Home), Add(Options, Log, 2),
      Back(true, 1, Options, Options), Back(true, 0, Options, Home)}},
    {"an entry whose old window is undefined stops Back and Forward",
     {Add(None, Options, 0), Add(Options, Jobs, 1), Add(Jobs, Log, 2), Back(true, 1, Jobs, Options),
      Back(true, 0, Options, None), Back(false, 0, None, None), Forward(false, 0, None, None)}},
};

// Lets gtest print a walk by its name in failure messages.
void PrintTo(const TWalk& walk, std::ostream* os) {
    *os << walk.name;
}

class FocusTreeWalk : public testing::TestWithParam<TWalk> {
protected:
    void SetUp() override { ResetFocusTree(); }
    void TearDown() override { ResetFocusTree(); }
};

TEST_P(FocusTreeWalk, EveryStepGivesItsResultIndexAndWindow) {
    std::vector<TfrmType> shown;
    int stepNumber = 0;
    for (const TStep& step : GetParam().steps) {
        SCOPED_TRACE("step " + std::to_string(++stepNumber));
        shown.clear();
        bool result = true;
        if (step.op == opAdd) {
            const TfrmType left = step.old;
            // Each action records the old window of its own entry, so the shown list, cleared
            // every step, tells which entry's action a later Back or Forward ran.
            AddToFocusTree(step.old, step.new_, [&shown, left] { shown.push_back(left); });
        } else {
            result = step.op == opBack ? GotoLastForm() : GotoNextForm();
        }
        EXPECT_EQ(result, step.result);
        EXPECT_EQ(FocusIndex, step.index);
        EXPECT_EQ(lastFocus(), step.last);
        if (step.shown == None) {
            EXPECT_TRUE(shown.empty());
        } else {
            EXPECT_EQ(shown, std::vector<TfrmType>{step.shown});
            // FormShownByLastGo must agree with the window the action recorded.
            EXPECT_EQ(FormShownByLastGo(), step.shown);
        }
    }
}

// Tests are named by the walk's position, because gtest names may not hold the spaces in the
// walks' names.
INSTANTIATE_TEST_SUITE_P(Walks, FocusTreeWalk, testing::ValuesIn(cWalks),
                         [](const testing::TestParamInfo<TWalk>& walk) {
                             return std::to_string(walk.index);
                         });

TEST(FocusTree, EntriesAreOnlyAppendedAndResetEmptiesIt) {
    ResetFocusTree();
    AddToFocusTree(Home, Options, nullptr);
    AddToFocusTree(Options, Jobs, nullptr);
    ASSERT_TRUE(GotoLastForm());
    // After Back to index 0 this entry still lands at index 2: it is appended after Jobs rather
    // than replacing it.
    AddToFocusTree(Options, Log, nullptr);
    ASSERT_EQ(FocusTree.size(), 3u);
    EXPECT_EQ(FocusTree[1].new_, Jobs);
    EXPECT_EQ(FocusTree[2].old, Options);
    EXPECT_EQ(FocusTree[2].new_, Log);
    EXPECT_EQ(FocusIndex, 2);
    ResetFocusTree();
    EXPECT_TRUE(FocusTree.empty());
    EXPECT_EQ(FocusIndex, -1);
    EXPECT_EQ(lastFocus(), C_frmUndefined);
}

} // namespace
