// The library's module entry: loading the library entered it in the framework's chain of
// extension modules, through which resource lookups reach it.
#include "tests/support/HostFixture.h"

#include "platform/Win32.h"

#include <algorithm>

namespace afx::test {
namespace {

class ModuleTest : public PlatformTest {};

TEST_F(ModuleTest, LibraryIsAnExtensionModuleOfTheChainAndOfTheResourceSearch) {
    HMODULE library = ::GetModuleHandleA("libafxkit.so");
    ASSERT_NE(library, nullptr);
    EXPECT_NE(library, ::GetModuleHandleA(NULL)) << "the library is a module of its own";

    auto chain = afx::platform::libraryChain();
    auto entry = std::find_if(chain.begin(), chain.end(),
                              [&](CDynLinkLibrary* l) { return l->m_hModule == library; });
    ASSERT_NE(entry, chain.end());
    EXPECT_FALSE((*entry)->m_bSystem);

    auto order = afx::platform::resourceSearchOrder();
    EXPECT_NE(std::find(order.begin(), order.end(), library), order.end());
}

} // namespace
} // namespace afx::test
