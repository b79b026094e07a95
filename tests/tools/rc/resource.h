// Identifiers shared by the test module's script and the test's sources.
#pragma once

#define IDR_MAINFRAME 128
#define IDR_EXMENU 129
#define IDR_ICON 130
#define IDR_BITMAP 131
#define IDR_DATA 132
#define IDD_ABOUT 100
#define IDR_TOOLBAR 133
#define IDR_PALETTE 134

#define ID_FILE_NEW 0xE100
#define ID_FILE_OPEN 0xE101
#define ID_FILE_SAVE 0xE103
#define ID_APP_EXIT 0xE141
#define ID_EDIT_COPY 0xE122
#define ID_EDIT_PASTE 0xE125
#define ID_VIEW_FIRST 0x8001
#define ID_VIEW_SECOND (ID_VIEW_FIRST + 1)
#define ID_HELP_ABOUT 0xE140
#define IDC_STATIC (-1)

#define IDS_TITLE 1
#define IDS_ESCAPES 2
#define IDS_QUOTES 17
#define IDS_CONDITIONAL 18
#define IDS_WIDE 19
#define IDS_LAST 65535

#ifndef RC_INVOKED
// Never seen by the resource compiler: C++ for the test's own sources.
inline constexpr int kResourceHeaderSeenByCxx = 1;
#endif
