// A host program on the framework's entry: its application starts, or refuses to, as its
// first argument says, and reports what the framework called.
#include "platform/framework/Afx.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

class HostApp : public CWinApp {
public:
    BOOL InitInstance() override {
        std::printf("init\n");
        if (std::strcmp(m_lpCmdLine, "fail") == 0)
            return FALSE;
        PostQuitMessage(std::atoi(m_lpCmdLine));
        return TRUE;
    }
    int ExitInstance() override {
        std::printf("exit\n");
        std::fflush(stdout);
        return CWinApp::ExitInstance();
    }
};

HostApp theHostApp;
