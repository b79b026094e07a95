// The resource compiler through the path a program takes: rc/module.rc is compiled into this
// test binary by afxkit_add_resources, and what it declares is read back with the platform's
// loaders, item for item.
#include "platform/user/Accelerator.h"
#include "platform/user/Menu.h"
#include "platform/user/Module.h"
#include "platform/user/ResourceBitmap.h"
#include "platform/user/Resources.h"
#include "platform/user/VersionInfo.h"
#include "tests/support/PlatformTest.h"
#include "tests/tools/rc/resource.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

using afx::platform::ResourceStatement;
using afx::platform::ResourceValue;

// A file that cannot be opened gives an empty vector, which the callers' size assertions turn into
// a test failure.
std::vector<BYTE> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Copies a resource's bytes out of the module. A resource that is not found gives an empty vector,
// so a comparison with expected bytes fails instead of reading through a null pointer.
std::vector<BYTE> resourceBytes(HMODULE module, LPCSTR name, LPCSTR type) {
    HRSRC found = FindResourceA(module, name, type);
    if (!found)
        return {};
    HGLOBAL loaded = LoadResource(module, found);
    auto* data = static_cast<const BYTE*>(LockResource(loaded));
    DWORD size = SizeofResource(module, found);
    return data ? std::vector<BYTE>(data, data + size) : std::vector<BYTE>();
}

class ResourceCompilerTest : public afx::test::PlatformTest {
protected:
    // A null name stands for the running executable, which is where the compiled script was linked
    // in.
    HMODULE module = GetModuleHandleA(nullptr);
};

// One item of a menu as the menu functions report it.
struct MenuRow {
    std::string path; // positions from the bar, e.g. "1.2.0"
    std::string text;
    // An item that opens a pop-up has 0 here, put in by collect().
    UINT id;
    // For a pop-up the high byte is the number of its items and the low byte its flags, so 5u << 8
    // means five items.
    UINT state; // GetMenuState by position
};

// Walks the menu depth first and adds each item before those of its pop-up, so the rows come out
// in the order a script lists them: "1.2", then "1.2.0", then "2".
void collect(HMENU menu, const std::string& prefix, std::vector<MenuRow>& rows) {
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        // Cleared for each item, so a separator, which has no text, yields an empty string and not
        // the text of the item before it.
        char text[128] = {};
        GetMenuStringA(menu, UINT(i), text, sizeof text, MF_BYPOSITION);
        std::string path = prefix + std::to_string(i);
        UINT state = GetMenuState(menu, UINT(i), MF_BYPOSITION);
        HMENU sub = GetSubMenu(menu, i);
        // GetMenuItemID reports -1 for an item with a pop-up; 0 is stored instead to keep the
        // expected tables simple.
        rows.push_back({path, text, sub ? 0u : GetMenuItemID(menu, i), state});
        if (sub)
            collect(sub, path + ".", rows);
    }
}

std::vector<MenuRow> rowsOf(HMENU menu) {
    std::vector<MenuRow> rows;
    collect(menu, "", rows);
    return rows;
}

// Compares row by row. The size assertion leaves this function when the counts differ, so the loop
// cannot index past the shorter list; the calling test still goes on and destroys its menu.
void expectRows(const std::vector<MenuRow>& actual, const std::vector<MenuRow>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].path);
        EXPECT_EQ(actual[i].path, expected[i].path);
        EXPECT_EQ(actual[i].text, expected[i].text);
        EXPECT_EQ(actual[i].id, expected[i].id);
        EXPECT_EQ(actual[i].state, expected[i].state);
    }
}

TEST_F(ResourceCompilerTest, MenuLoadsItemForItem) {
    HMENU menu = LoadMenuA(module, MAKEINTRESOURCE(IDR_MAINFRAME));
    ASSERT_NE(menu, nullptr);
    const UINT popup = MF_POPUP;
    // The counts in the high bytes have to agree with the rows below them: "&File" says 5 and has
    // 0.0 to 0.4, "&View" says 3 and has 1.0 to 1.2. An item added to the script changes both.
    expectRows(rowsOf(menu), {
                                 {"0", "&File", 0, popup | (5u << 8)},
                                 {"0.0", "&New\tCtrl+N", ID_FILE_NEW, 0},
                                 {"0.1", "&Open...\tCtrl+O", ID_FILE_OPEN, MF_GRAYED},
                                 {"0.2", "&Save", ID_FILE_SAVE, MF_CHECKED | MF_DISABLED},
                                 {"0.3", "", 0, MF_SEPARATOR},
                                 {"0.4", "E&xit", ID_APP_EXIT, 0},
                                 {"1", "&View", 0, popup | (3u << 8)},
                                 {"1.0", "&First", ID_VIEW_FIRST, MF_MENUBARBREAK},
                                 {"1.1", "&Second", ID_VIEW_SECOND, MF_MENUBREAK},
                                 {"1.2", "&More", 0, popup | (1u << 8)},
                                 {"1.2.0", "&Copy", ID_EDIT_COPY, 0},
                                 {"2", "&Help", 0, popup | (1u << 8)},
                                 {"2.0", "&About...", ID_HELP_ABOUT, 0},
                             });
    // A loaded menu that is attached to no window is not freed by the system, so the test that
    // loaded it destroys it.
    DestroyMenu(menu);
}

TEST_F(ResourceCompilerTest, ExtendedMenuMapsTypesAndStates) {
    HMENU menu = LoadMenuA(module, MAKEINTRESOURCE(IDR_EXMENU));
    ASSERT_NE(menu, nullptr);
    // The states are the classic MF_ flags even though the menu is an extended one, so the rows
    // can be checked in the same way as those of a plain menu.
    expectRows(rowsOf(menu), {
                                 {"0", "&Edit", 0, MF_POPUP | (3u << 8)},
                                 {"0.0", "&Copy", ID_EDIT_COPY, MF_CHECKED | MF_DEFAULT},
                                 {"0.1", "", 0, MF_SEPARATOR},
                                 {"0.2", "&Paste", ID_EDIT_PASTE, MF_GRAYED | MF_DISABLED},
                                 {"1", "&Right", 300, MF_RIGHTJUSTIFY},
                             });
    DestroyMenu(menu);
}

TEST_F(ResourceCompilerTest, MenusNamedByStringMatchWithoutRegardToCase) {
    // The lower-case spelling is deliberate: the layout test below finds the same resource as
    // "NAMEDMENU".
    HMENU menu = LoadMenuA(module, "namedmenu");
    ASSERT_NE(menu, nullptr);
    expectRows(rowsOf(menu), {{"0", "&Only", 7, 0}});
    DestroyMenu(menu);
    EXPECT_EQ(LoadMenuA(module, "NOSUCHMENU"), nullptr);
}

TEST_F(ResourceCompilerTest, AcceleratorsLoadEntryForEntry) {
    HACCEL table = LoadAcceleratorsA(module, MAKEINTRESOURCE(IDR_MAINFRAME));
    ASSERT_NE(table, nullptr);
    const std::vector<ACCEL> expected = {
        {FVIRTKEY | FCONTROL | FNOINVERT, 'N', ID_FILE_NEW},
        {FVIRTKEY | FCONTROL, 'O', ID_FILE_OPEN}, // a VIRTKEY letter is its upper-case key
        {FVIRTKEY, VK_F1, ID_HELP_ABOUT},
        {FVIRTKEY | FSHIFT | FALT, VK_DELETE, ID_EDIT_COPY},
        {FVIRTKEY | FSHIFT, VK_INSERT, ID_EDIT_PASTE},
        {0, 3, ID_EDIT_COPY}, // "^C" is the character Ctrl+C types
        {0, 'a', ID_VIEW_FIRST},
        {0, 66, ID_VIEW_SECOND},
    };
    // With a null destination the call copies nothing and returns the number of entries, which
    // sizes the buffer for the second call.
    ASSERT_EQ(CopyAcceleratorTableA(table, nullptr, 0), int(expected.size()));
    std::vector<ACCEL> actual(expected.size());
    CopyAcceleratorTableA(table, actual.data(), int(actual.size()));
    // The fields are compared one at a time, so that a failure shows which one differs and padding
    // in ACCEL plays no part.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(actual[i].fVirt, expected[i].fVirt);
        EXPECT_EQ(actual[i].key, expected[i].key);
        EXPECT_EQ(actual[i].cmd, expected[i].cmd);
    }
}

TEST_F(ResourceCompilerTest, StringsLoadWithTheirEscapesDecoded) {
    const struct {
        UINT id;
        const char* text;
    } cases[] = {
        {IDS_TITLE, "Resource test\nDocument"},
        {IDS_ESCAPES, "tab\there\\backAB end"},
        {IDS_QUOTES, "say \"hi\""},
        {IDS_CONDITIONAL, "seen by the resource compiler"},
        {IDS_WIDE, "\xc3\xa9t\xc3\xa9"},
        {IDS_LAST, "last"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        char buffer[256] = {};
        // The result counts bytes without the terminating null. For IDS_WIDE that is 5 for three
        // characters, since each accented letter takes two bytes in UTF-8.
        EXPECT_EQ(LoadStringA(module, c.id, buffer, sizeof buffer), int(std::strlen(c.text)));
        EXPECT_STREQ(buffer, c.text);
    }
    char buffer[8];
    // An ID with no string gives a length of 0.
    EXPECT_EQ(LoadStringA(module, 3, buffer, sizeof buffer), 0);
}

TEST_F(ResourceCompilerTest, StringBlocksHaveTheWin32Layout) {
    // Block 2 holds IDs 16 to 31: 17 and 18 are set, as length-prefixed UTF-16.
    std::vector<BYTE> block = resourceBytes(module, MAKEINTRESOURCE(2), RT_STRING);
    // Each of the 16 slots begins with a 16-bit length in UTF-16 units, low byte first. ID 16 is
    // empty, hence 0, 0; ID 17 follows with 8, the length of say "hi" with its quotes.
    std::vector<BYTE> expected = {0, 0, 8, 0};
    for (char c : std::string("say \"hi\""))
        expected.insert(expected.end(), {BYTE(c), 0});
    std::string conditional = "seen by the resource compiler";
    // The text is 29 characters long, so its length fits in the low byte and the high byte is 0.
    expected.insert(expected.end(), {BYTE(conditional.size()), 0});
    for (char c : conditional)
        expected.insert(expected.end(), {BYTE(c), 0});
    // ID 19 counts three UTF-16 units, although LoadStringA returns the same text as five bytes.
    expected.insert(expected.end(), {3, 0, 0xE9, 0, 't', 0, 0xE9, 0});
    // Unused slots still take their two length bytes. IDs 20 to 31 are the twelve left, which
    // completes the block of 16.
    for (int i = 20; i < 32; ++i)
        expected.insert(expected.end(), {0, 0});
    EXPECT_EQ(block, expected);
}

TEST_F(ResourceCompilerTest, MenusAndAcceleratorTablesHaveTheWin32LayoutAsBytes) {
    // The template header, then the one item: flags (MF_END), ID, text.
    EXPECT_EQ(resourceBytes(module, "NAMEDMENU", RT_MENU),
              (std::vector<BYTE>{0,   0, 0,   0, 0x80, 0, 7,   0, '&', 0,
                                 'O', 0, 'n', 0, 'l',  0, 'y', 0, 0,   0}));
    std::vector<BYTE> menu = resourceBytes(module, MAKEINTRESOURCE(IDR_MAINFRAME), RT_MENU);
    ASSERT_GE(menu.size(), 6u);
    EXPECT_EQ(menu[4], MF_POPUP); // "&File", a pop-up with no ID of its own
    // The template header takes 4 bytes and the flags 2, so a pop-up's text starts at offset 6. An
    // ordinary item has its ID there and its text at 8, as in the menu above.
    EXPECT_EQ(menu[6], '&');

    // Eight bytes an entry, the last one's flags marked with 0x80.
    std::vector<BYTE> table = resourceBytes(module, MAKEINTRESOURCE(IDR_MAINFRAME), RT_ACCELERATOR);
    ASSERT_EQ(table.size(), 8u * 8);
    // An entry is flags, key, command and padding, two bytes each with the low byte first, so
    // 0x00, 0xE1 is the command 0xE100.
    EXPECT_EQ(std::vector<BYTE>(table.begin(), table.begin() + 8),
              (std::vector<BYTE>{FVIRTKEY | FCONTROL | FNOINVERT, 0, 'N', 0, 0x00, 0xE1, 0, 0}));
    // The eighth entry starts at 7 * 8 = 56, and its key lies two bytes further on. Its own flags
    // are 0, so only the end mark shows.
    EXPECT_EQ(table[56], 0x80);
    EXPECT_EQ(table[58], 66);
}

TEST_F(ResourceCompilerTest, IconsCarryTheFilesImages) {
    HICON icon = LoadIconA(module, MAKEINTRESOURCE(IDR_ICON));
    ASSERT_NE(icon, nullptr);
    std::vector<BYTE> file = readFile(AFX_RC_DIR "/app.ico");
    // An icon file has a 6-byte header and 16 bytes for each image, so two images need 6 + 2 * 16
    // = 38 bytes before any image data. The reads of the file's directory below rely on this.
    ASSERT_GT(file.size(), 38u);
    auto images = afx::platform::iconImages(icon);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].width, 16);
    EXPECT_EQ(images[1].width, 32);
    EXPECT_EQ(images[1].bitCount, 32);

    // The group directory names each image by its RT_ICON number, which holds its bytes.
    std::vector<BYTE> group = resourceBytes(module, MAKEINTRESOURCE(IDR_ICON), RT_GROUP_ICON);
    // A group entry takes 14 bytes and not the file's 16, because a 2-byte resource number stands
    // where the file has a 4-byte offset.
    ASSERT_EQ(group.size(), 6u + 14 * 2);
    EXPECT_EQ(group[4], 2);
    for (std::size_t i = 0; i < 2; ++i) {
        const BYTE* entry = group.data() + 6 + 14 * i;
        // The resource numbers are the compiler's choice, so the test reads them from the group
        // and does not assume any.
        UINT id = entry[12] | (entry[13] << 8);
        const BYTE* fileEntry = file.data() + 6 + 16 * i;
        // Size and offset are 4-byte fields in the file; the lower three bytes are enough for
        // files below 16 MB.
        std::size_t size = fileEntry[8] | (fileEntry[9] << 8) | (fileEntry[10] << 16);
        std::size_t offset = fileEntry[12] | (fileEntry[13] << 8) | (fileEntry[14] << 16);
        std::vector<BYTE> image(file.begin() + long(offset), file.begin() + long(offset + size));
        EXPECT_EQ(resourceBytes(module, MAKEINTRESOURCE(id), RT_ICON), image);
        // The loader has to return the same bytes as the raw resource, in the order of the file's
        // directory.
        EXPECT_EQ(images[i].bits, image);
    }
}

TEST_F(ResourceCompilerTest, BitmapsAreTheFileWithoutItsFileHeader) {
    std::vector<BYTE> file = readFile(AFX_RC_DIR "/bitmap.bmp");
    // The 14 bytes are the BITMAPFILEHEADER that is skipped below; the check keeps begin() + 14
    // inside the vector.
    ASSERT_GT(file.size(), 14u);
    EXPECT_EQ(resourceBytes(module, MAKEINTRESOURCE(IDR_BITMAP), RT_BITMAP),
              std::vector<BYTE>(file.begin() + 14, file.end()));
}

TEST_F(ResourceCompilerTest, LoadBitmapDecodesTheImageTopDown) {
    // palette.bmp: 3 by 2, eight bits a pixel, stored bottom row first.
    HBITMAP bitmap = LoadBitmapA(module, MAKEINTRESOURCE(IDR_PALETTE));
    ASSERT_NE(bitmap, nullptr);
    BITMAP info{};
    ASSERT_EQ(GetObjectA(bitmap, sizeof info, &info), int(sizeof info));
    EXPECT_EQ(info.bmWidth, 3);
    EXPECT_EQ(info.bmHeight, 2);
    // A null buffer asks only for the size. The 3 by 2 image gives 3 * 2 * 4 = 24 bytes, so the
    // loaded bitmap has 32 bits a pixel although the file has eight.
    std::vector<BYTE> bits(std::size_t(GetBitmapBits(bitmap, 0, nullptr)));
    ASSERT_EQ(bits.size(), 3u * 2 * 4);
    GetBitmapBits(bitmap, LONG(bits.size()), bits.data());
    // Pixels are stored blue, green, red and are put together as 0xRRGGBB. Pixel (2, 1) starts at
    // byte (1 * 3 + 2) * 4 = 20. The fourth byte is left out of the comparison.
    auto rgb = [&](int x, int y) {
        const BYTE* p = bits.data() + (y * 3 + x) * 4;
        return DWORD(p[2]) << 16 | DWORD(p[1]) << 8 | p[0];
    };
    // The palette: black, blue, green, red, white; the rows (top first) 4 0 1 and 1 2 3.
    const DWORD expected[2][3] = {{0xFFFFFF, 0x000000, 0x0000FF}, {0x0000FF, 0x00FF00, 0xFF0000}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(rgb(x, y), expected[y][x]) << x << "," << y;
    DeleteObject(bitmap);

    HBITMAP red = LoadBitmapA(module, MAKEINTRESOURCE(IDR_BITMAP));
    ASSERT_NE(red, nullptr);
    DeleteObject(red);
    // IDR_DATA exists, but not as a bitmap; the type is part of the lookup, so nothing is loaded.
    EXPECT_EQ(LoadBitmapA(module, MAKEINTRESOURCE(IDR_DATA)), nullptr);
}

TEST_F(ResourceCompilerTest, RawDataIsLaidOutAsWritten) {
    // Numbers are stored low byte first and without padding: 3, 2 is 0x0203 and 7, 6, 5, 4 is
    // 0x04050607.
    EXPECT_EQ(resourceBytes(module, MAKEINTRESOURCE(IDR_DATA), RT_RCDATA),
              (std::vector<BYTE>{1, 0, 3, 2, 7, 6, 5, 4, 'a', 'b', 'c', 0}));
    // The same ID under another type is a separate resource, and a type may be named by a string.
    EXPECT_EQ(resourceBytes(module, MAKEINTRESOURCE(IDR_DATA), "blob"),
              (std::vector<BYTE>{'x', 'y', 'z'}));
}

TEST_F(ResourceCompilerTest, VersionInformationHoldsTheFixedPart) {
    std::vector<BYTE> version = resourceBytes(module, MAKEINTRESOURCE(1), RT_VERSION);
    // The fixed part starts at 40 and takes 52 bytes, so it ends at 92. This bound covers every
    // offset read below.
    ASSERT_GT(version.size(), 92u);
    auto dword = [&](std::size_t at) {
        return DWORD(version[at]) | DWORD(version[at + 1]) << 8 | DWORD(version[at + 2]) << 16 |
               DWORD(version[at + 3]) << 24;
    };
    // The first word of the block is its total length, which must match the size of the resource.
    EXPECT_EQ(std::size_t(version[0] | version[1] << 8), version.size());
    // VS_FIXEDFILEINFO follows the header and the key "VS_VERSION_INFO", aligned to 4.
    EXPECT_EQ(dword(40), 0xFEEF04BDu);
    EXPECT_EQ(dword(48), 0x00010002u);
    EXPECT_EQ(dword(52), 0x00030004u);
    EXPECT_EQ(dword(56), 0x00050006u);
    EXPECT_EQ(dword(60), 0x00070008u);
    EXPECT_EQ(dword(68), 1u);       // FILEFLAGS VS_FF_DEBUG
    EXPECT_EQ(dword(72), 0x40004u); // FILEOS
}

TEST_F(ResourceCompilerTest, VersionQueriesAnswerTheScriptsValues) {
    char path[4096];
    ASSERT_GT(GetModuleFileNameA(nullptr, path, sizeof path), 0u);
    // Starts as 1 so that the check below shows the call has set it to 0.
    DWORD handle = 1;
    DWORD size = GetFileVersionInfoSizeA(path, &handle);
    ASSERT_GT(size, 0u);
    EXPECT_EQ(handle, 0u);
    std::vector<BYTE> block(size);
    // A buffer one byte short is refused outright, not filled with a truncated block.
    EXPECT_FALSE(GetFileVersionInfoA(path, 0, size - 1, block.data()));
    ASSERT_TRUE(GetFileVersionInfoA(path, 0, size, block.data()));

    LPVOID value = nullptr;
    UINT length = 0;
    // The path "\\" selects the fixed part. The returned pointer leads into block, so block must
    // outlive every value read here.
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", &value, &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ(fixed->dwSignature, DWORD(VS_FFI_SIGNATURE));
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00070008u);

    const struct {
        const char* path;
        const char* text;
    } strings[] = {
        {"\\StringFileInfo\\040904b0\\CompanyName", "Example"},
        {"\\stringfileinfo\\040904B0\\productname", "Resource test"},
    };
    // The second path differs in case from the first, in its table name as well as its keys, and
    // must still be found.
    for (const auto& s : strings) {
        SCOPED_TRACE(s.path);
        ASSERT_TRUE(VerQueryValueA(block.data(), s.path, &value, &length));
        EXPECT_STREQ(static_cast<const char*>(value), s.text);
        // For strings the length includes the terminating null.
        EXPECT_EQ(length, std::strlen(s.text) + 1);
    }
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length));
    ASSERT_EQ(length, 4u);
    const auto* translation = static_cast<const BYTE*>(value);
    EXPECT_EQ(translation[0] | translation[1] << 8, 0x409);
    // 1200 is 0x04B0, so language and code page together spell the table name 040904b0 used above.
    EXPECT_EQ(translation[2] | translation[3] << 8, 1200);
    EXPECT_FALSE(
        VerQueryValueA(block.data(), "\\StringFileInfo\\040904b0\\Missing", &value, &length));
    // A file that does not exist gives size 0, and the handle pointer may be null.
    EXPECT_EQ(GetFileVersionInfoSizeA("/no/such/module.so", nullptr), 0u);
}

TEST_F(ResourceCompilerTest, DialogsAndToolbarsAreKeptAsStatements) {
    ResourceStatement dialog;
    ASSERT_TRUE(afx::platform::findResourceStatement(module, MAKEINTRESOURCE(IDD_ABOUT), RT_DIALOG,
                                                     dialog));
    EXPECT_TRUE(FindResourceA(module, MAKEINTRESOURCE(IDD_ABOUT), RT_DIALOG));
    EXPECT_EQ(dialog.keyword, "DIALOGEX");
    ASSERT_EQ(dialog.arguments.size(), 4u);
    // The arguments are x, y, width and height, so index 2 is the width.
    EXPECT_EQ(dialog.arguments[2].number, 200u);
    ASSERT_EQ(dialog.options.size(), 3u);
    EXPECT_EQ(dialog.options[0].keyword, "STYLE");
    ASSERT_EQ(dialog.options[0].arguments.size(), 1u);
    EXPECT_EQ(dialog.options[0].arguments[0].kind, ResourceValue::Kind::Number);
    // Styles joined by | arrive as a single number, here 0x80C00080, and not as one argument for
    // each name.
    EXPECT_EQ(dialog.options[0].arguments[0].number, 0x80u | 0x80000000u | 0xC00000u);
    EXPECT_EQ(dialog.options[1].arguments[0].text, "About");
    EXPECT_EQ(dialog.options[2].arguments[1].text, "MS Shell Dlg");
    ASSERT_EQ(dialog.body.size(), 2u);
    EXPECT_EQ(dialog.body[0].keyword, "LTEXT");
    ASSERT_EQ(dialog.body[0].arguments.size(), 6u);
    // Argument numbers are unsigned, hence the cast; a negative ID is compared as its 32-bit
    // wrapped value.
    EXPECT_EQ(dialog.body[0].arguments[1].number, DWORD(IDC_STATIC));
    EXPECT_EQ(dialog.body[1].keyword, "DEFPUSHBUTTON");
    // An undefined style name is kept as the word it is.
    EXPECT_EQ(dialog.body[1].arguments[6].kind, ResourceValue::Kind::Word);
    EXPECT_EQ(dialog.body[1].arguments[6].text, "WS_GROUP");
    // Only the name is searched for, because the stored path may have directories in front of it.
    EXPECT_NE(dialog.file.find("module.rc"), std::string::npos);
    EXPECT_GT(dialog.line, 0);

    ResourceStatement toolbar;
    ASSERT_TRUE(afx::platform::findResourceStatement(module, MAKEINTRESOURCE(IDR_TOOLBAR),
                                                     RT_TOOLBAR, toolbar));
    // Separators count as statements of the body, in their place among the buttons.
    ASSERT_EQ(toolbar.body.size(), 3u);
    EXPECT_EQ(toolbar.body[0].keyword, "BUTTON");
    EXPECT_EQ(toolbar.body[0].arguments[0].number, UINT(ID_FILE_NEW));
    EXPECT_EQ(toolbar.body[1].keyword, "SEPARATOR");
}

} // namespace
