/* The Win32 constants the script names, as a program's headers give them. Everything but the
   directives in a .h file is ignored by the resource compiler, like this declaration: */
typedef int ignored_by_the_resource_compiler;
#define VK_F1 0x70
#define VK_DELETE 0x2E
#define VK_INSERT 0x2D
#define LANG_ENGLISH 0x09
#define SUBLANG_ENGLISH_US 0x01
#define MFT_STRING 0x0
#define MFT_SEPARATOR 0x800
#define MFT_RIGHTJUSTIFY 0x4000
#define MFS_GRAYED 0x3
#define MFS_CHECKED 0x8
#define MFS_DEFAULT 0x1000
#define VS_FF_DEBUG 0x1L
#define VOS_NT_WINDOWS32 0x40004L
#define VFT_APP 0x1L
#define WS_POPUP 0x80000000L
#define WS_VISIBLE 0x10000000L
#define WS_CAPTION 0xC00000L
#define DS_MODALFRAME 0x80L
/* Nor is C++ that its own lexer could not read: */
inline constexpr float kIgnoredHalf = 0.5f;
template <class T> constexpr T kIgnoredQuote = T('"');
