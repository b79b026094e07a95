// The program entry of a framework program: it runs the one application object.
#include "platform/framework/CWinApp.h"

#include <string>

int main(int argc, char** argv) {
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine += ' ';
        commandLine += argv[i];
    }
    return AfxWinMain(::GetModuleHandleA(nullptr), nullptr, commandLine.data(), SW_SHOWNORMAL);
}

// Read only by a leak checker (AddressSanitizer builds): fontconfig keeps the parts of its font
// patterns as offsets rather than pointers, so the checker cannot follow them from the live font
// caches of the drawing layer and would report them lost at exit.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
