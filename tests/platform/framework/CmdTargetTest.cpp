// Message maps of command targets and run-time class records, without windows.
#include "platform/framework/CCmdTarget.h"
#include "platform/framework/ModuleState.h"

#include "tests/support/PlatformTest.h"

#include <string>
#include <vector>

namespace afx::test {
namespace {

enum : UINT { ID_A = 100, ID_B, ID_C, ID_D, ID_RANGE_FIRST = 200, ID_RANGE_LAST = 209 };

// The handlers only log, so a test can tell which class's map answered a command. The log is
// shared with the derived class, whose handlers write to the same vector.
class BaseTarget : public CCmdTarget {
    DECLARE_DYNCREATE(BaseTarget)
public:
    std::vector<std::string> log;
    // Makes OnD decline; the test clears it to see the same command accepted.
    BOOL declineD = TRUE;

protected:
    void OnA() { log.push_back("base A"); }
    void OnB() { log.push_back("base B"); }
    // An extended handler's result says whether the command is done. FALSE leaves it unhandled,
    // although the handler has run and logged.
    BOOL OnD(UINT id) {
        log.push_back("base D " + std::to_string(id));
        return !declineD;
    }
    void OnRange(UINT id) { log.push_back("base range " + std::to_string(id)); }
    void OnUpdateA(CCmdUI* pCmdUI) {
        log.push_back("base update A");
        pCmdUI->m_bContinueRouting = TRUE; // let the next target decide
    }
    DECLARE_MESSAGE_MAP()
};

// The creatable form of the class record, which is what lets CreateObject make a BaseTarget from
// its name.
IMPLEMENT_DYNCREATE(BaseTarget, CCmdTarget)

BEGIN_MESSAGE_MAP(BaseTarget, CCmdTarget)
ON_COMMAND(ID_A, OnA)
ON_COMMAND(ID_B, OnB)
ON_COMMAND_EX(ID_D, OnD)
ON_COMMAND_RANGE(ID_RANGE_FIRST, ID_RANGE_LAST, OnRange)
ON_UPDATE_COMMAND_UI(ID_A, OnUpdateA)
END_MESSAGE_MAP()

class DerivedTarget : public BaseTarget {
    // A class record without creation: IsKindOf and the class name work, but CreateObject returns
    // null.
    DECLARE_DYNAMIC(DerivedTarget)
protected:
    // OnA is not virtual and is not overridden; it is the entry for ID_A in the derived map,
    // searched before the base map, that puts this handler first.
    void OnA2() { log.push_back("derived A"); }
    void OnC() { log.push_back("derived C"); }
    void OnSpecial() { log.push_back("derived 205"); }
    void OnUpdateC(CCmdUI* pCmdUI) {
        log.push_back("derived update C");
        // Enabling or disabling marks the CCmdUI as changed, which the test reads from
        // m_bEnableChanged.
        pCmdUI->Enable(FALSE);
    }
    DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNAMIC(DerivedTarget, BaseTarget)

BEGIN_MESSAGE_MAP(DerivedTarget, BaseTarget)
ON_COMMAND(ID_A, OnA2)
ON_COMMAND(ID_C, OnC)
ON_COMMAND(205, OnSpecial)
ON_UPDATE_COMMAND_UI(ID_C, OnUpdateC)
END_MESSAGE_MAP()

class CmdTargetTest : public PlatformTest {};

TEST_F(CmdTargetTest, CommandsReachTheMostDerivedMapThatHandlesThem) {
    DerivedTarget target;
    // A null log text means that no handler may run. ID_RANGE_LAST + 1 is 210, just past the base
    // map's inclusive range of 200 to 209.
    struct Case {
        UINT id;
        BOOL handled;
        const char* logged;
    } cases[] = {
        {ID_A, TRUE, "derived A"},     // both maps: the derived one wins
        {ID_B, TRUE, "base B"},        // only the base map
        {ID_C, TRUE, "derived C"},     // only the derived map
        {999, FALSE, nullptr},         // nobody
        {203, TRUE, "base range 203"}, // a range of the base map
        {205, TRUE, "derived 205"},    // the derived map's single ID inside the base's range
        {ID_RANGE_LAST + 1, FALSE, nullptr},
    };
    for (int round = 0; round < 2; ++round) { // the second round answers from the cache
        for (const Case& c : cases) {
            // Cleared for each case, so the comparison also shows that exactly one handler ran.
            target.log.clear();
            EXPECT_EQ(target.OnCmdMsg(c.id, CN_COMMAND, nullptr, nullptr), c.handled) << c.id;
            if (c.logged)
                EXPECT_EQ(target.log, std::vector<std::string>{c.logged}) << c.id;
            else
                EXPECT_TRUE(target.log.empty()) << c.id;
        }
    }
    // Another notification code is another command.
    EXPECT_FALSE(target.OnCmdMsg(ID_A, 5, nullptr, nullptr));
}

TEST_F(CmdTargetTest, ExtendedHandlersMayDeclineAndLookupsCallNothing) {
    DerivedTarget target;
    EXPECT_FALSE(target.OnCmdMsg(ID_D, CN_COMMAND, nullptr, nullptr));
    target.declineD = FALSE;
    EXPECT_TRUE(target.OnCmdMsg(ID_D, CN_COMMAND, nullptr, nullptr));
    // ID_D is 103. Both calls reached the handler, the declined one included.
    EXPECT_EQ(target.log, (std::vector<std::string>{"base D 103", "base D 103"}));

    target.log.clear();
    // Passing this structure turns OnCmdMsg into a lookup: it fills in the target and the function
    // that would be called, and the handler itself does not run.
    AFX_CMDHANDLERINFO info{};
    EXPECT_TRUE(target.OnCmdMsg(ID_B, CN_COMMAND, nullptr, &info));
    EXPECT_EQ(info.pTarget, &target);
    EXPECT_NE(info.pfnThunk, nullptr);
    EXPECT_FALSE(target.OnCmdMsg(999, CN_COMMAND, nullptr, &info));
    EXPECT_TRUE(target.log.empty());
}

TEST_F(CmdTargetTest, UpdateHandlersDecideOrPassTheUpdateOn) {
    DerivedTarget target;
    CCmdUI ui;
    ui.m_nID = ID_A;
    // FALSE although OnUpdateA runs, because it asks for routing to continue. The log below proves
    // the call.
    EXPECT_FALSE(target.OnCmdMsg(ID_A, int(CN_UPDATE_COMMAND_UI), &ui, nullptr));
    ui.m_nID = ID_C;
    EXPECT_TRUE(target.OnCmdMsg(ID_C, int(CN_UPDATE_COMMAND_UI), &ui, nullptr));
    // Set by the Enable call in OnUpdateC, even though that disables the command.
    EXPECT_TRUE(ui.m_bEnableChanged);
    EXPECT_EQ(target.log, (std::vector<std::string>{"base update A", "derived update C"}));
    // A command without an update handler is not handled as an update, nor without a CCmdUI.
    EXPECT_FALSE(target.OnCmdMsg(ID_B, int(CN_UPDATE_COMMAND_UI), &ui, nullptr));
    EXPECT_FALSE(target.OnCmdMsg(ID_C, int(CN_UPDATE_COMMAND_UI), nullptr, nullptr));
}

TEST_F(CmdTargetTest, RuntimeClassesKnowTheirBasesAndAreFoundByName) {
    DerivedTarget derived;
    EXPECT_TRUE(derived.IsKindOf(RUNTIME_CLASS(BaseTarget)));
    EXPECT_TRUE(derived.IsKindOf(RUNTIME_CLASS(CCmdTarget)));
    EXPECT_TRUE(derived.IsKindOf(RUNTIME_CLASS(CObject)));
    // A null class is answered with FALSE, just as FromName below answers a null name with null.
    EXPECT_FALSE(derived.IsKindOf(nullptr));
    BaseTarget base;
    EXPECT_FALSE(base.IsKindOf(RUNTIME_CLASS(DerivedTarget)));
    EXPECT_STREQ(derived.GetRuntimeClass()->m_lpszClassName, "DerivedTarget");

    EXPECT_EQ(CRuntimeClass::FromName("BaseTarget"), RUNTIME_CLASS(BaseTarget));
    EXPECT_EQ(CRuntimeClass::FromName("CCmdTarget"), RUNTIME_CLASS(CCmdTarget));
    EXPECT_EQ(CRuntimeClass::FromName("NoSuchClass"), nullptr);
    EXPECT_EQ(CRuntimeClass::FromName(nullptr), nullptr);

    // Only a creatable class makes objects.
    CObject* made = CRuntimeClass::FromName("BaseTarget")->CreateObject();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(BaseTarget)));
    // CreateObject returns a new object that belongs to the caller.
    delete made;
    EXPECT_EQ(RUNTIME_CLASS(DerivedTarget)->CreateObject(), nullptr);
}

} // namespace
} // namespace afx::test
