// Copies of the single-instance guard carry its class name but never its mutex handle, so no
// handle is ever closed twice and only the original speaks for the instance.
#include "app/AFXSingleInstance.h"
#include "platform/Win32.h"
#include "tests/support/PlatformTest.h"

namespace afx::test {
namespace {

class Guard : public AFXSingleInstance {
public:
    using AFXSingleInstance::AFXSingleInstance;
    using AFXSingleInstance::m_hMutex;
    using AFXSingleInstance::m_strClassName;
};

class SingleInstanceCopyTest : public PlatformTest {};

TEST_F(SingleInstanceCopyTest, CopiesTakeTheNameAndNoHandle) {
    const auto kernelBefore = platform::liveHandleCount(platform::HandleKind::Kernel);
    {
        Guard original;
        EXPECT_EQ(original.m_hMutex, nullptr);
        EXPECT_EQ(original.GetClassNameA(), CString(""));
        original.m_strClassName = "Sample Class";
        original.m_hMutex = ::CreateMutexA(NULL, FALSE, "copy-test Class");
        ASSERT_NE(original.m_hMutex, nullptr);

        Guard copy(original);
        EXPECT_EQ(copy.GetClassNameA(), CString("Sample Class"));
        EXPECT_EQ(copy.m_hMutex, nullptr);

        Guard assigned;
        assigned.m_hMutex = ::CreateMutexA(NULL, FALSE, "copy-test other Class");
        HANDLE own = assigned.m_hMutex;
        assigned = original;
        EXPECT_EQ(assigned.GetClassNameA(), CString("Sample Class"));
        EXPECT_EQ(assigned.m_hMutex, own) << "assignment keeps the guard's own handle";
        EXPECT_EQ(platform::liveHandleCount(platform::HandleKind::Kernel), kernelBefore + 2);
    }
    // Each handle was closed exactly once, by the guard that held it.
    EXPECT_EQ(platform::liveHandleCount(platform::HandleKind::Kernel), kernelBefore);
}

} // namespace
} // namespace afx::test
