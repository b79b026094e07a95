// The combo box control: its messages, notifications and styles.
#pragma once

#include "platform/base/Types.h"
#include "platform/compat/afxkit/ResourceConstants.h" // the styles a resource script names

#define CB_GETEDITSEL 0x0140
#define CB_LIMITTEXT 0x0141
#define CB_SETEDITSEL 0x0142
#define CB_ADDSTRING 0x0143
#define CB_DELETESTRING 0x0144
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_INSERTSTRING 0x014A
#define CB_RESETCONTENT 0x014B
#define CB_FINDSTRING 0x014C
#define CB_SELECTSTRING 0x014D
#define CB_SETCURSEL 0x014E
#define CB_SHOWDROPDOWN 0x014F
#define CB_GETITEMDATA 0x0150
#define CB_SETITEMDATA 0x0151
#define CB_GETDROPPEDCONTROLRECT 0x0152
#define CB_SETITEMHEIGHT 0x0153
#define CB_GETITEMHEIGHT 0x0154
#define CB_GETDROPPEDSTATE 0x0157
#define CB_FINDSTRINGEXACT 0x0158
#define CB_GETTOPINDEX 0x015B
#define CB_SETTOPINDEX 0x015C
#define CB_GETDROPPEDWIDTH 0x015F
#define CB_SETDROPPEDWIDTH 0x0160
#define CB_GETCOMBOBOXINFO 0x0164

#define CB_OKAY 0
#define CB_ERR (-1)
#define CB_ERRSPACE (-2)

#define CBN_ERRSPACE (-1)
#define CBN_SELCHANGE 1
#define CBN_DBLCLK 2
#define CBN_SETFOCUS 3
#define CBN_KILLFOCUS 4
#define CBN_EDITCHANGE 5
#define CBN_EDITUPDATE 6
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8
#define CBN_SELENDOK 9
#define CBN_SELENDCANCEL 10

#define CBS_OWNERDRAWFIXED 0x0010L
#define CBS_OWNERDRAWVARIABLE 0x0020L
#define CBS_OEMCONVERT 0x0080L
#define CBS_DISABLENOSCROLL 0x0800L
#define CBS_UPPERCASE 0x2000L
#define CBS_LOWERCASE 0x4000L

// The parts of a combo box, in the coordinates of the combo box's client area.
#define STATE_SYSTEM_INVISIBLE 0x00008000
#define STATE_SYSTEM_PRESSED 0x00000008
typedef struct tagCOMBOBOXINFO {
    DWORD cbSize;
    RECT rcItem;   // the edit or the selection field
    RECT rcButton; // the drop-down button
    DWORD stateButton;
    HWND hwndCombo;
    HWND hwndItem; // the edit (null without one)
    HWND hwndList; // the list: the combo box's child with CBS_SIMPLE, else its window's
} COMBOBOXINFO, *PCOMBOBOXINFO, *LPCOMBOBOXINFO;

// FALSE for a window that is no combo box, or a cbSize that is not the structure's.
BOOL WINAPI GetComboBoxInfo(HWND hwndCombo, PCOMBOBOXINFO pcbi);

namespace afx::platform {

// Registers "ComboBox".
void registerComboBoxClass();

// What a combo box's list reports to it: an item the user chose (close: the drop-down list is
// done), a double click on a simple combo box's list, or a press outside an open drop-down list.
void comboListPicked(HWND combo, int index, bool close);
void comboListDoubleClicked(HWND combo);
void comboListCancelled(HWND combo);

} // namespace afx::platform
