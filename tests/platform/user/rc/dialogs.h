// Identifiers shared by the dialog tests and their script.
#pragma once

// Numbers the dialogs and the controls inside them. Dialogs take 100 to 107, and controls lie in
// ranges by the thousand: 1001 to 1015, 2001 to 2007, 3001 to 3003 and 4001 to 4004. No value is
// used twice here.
#define IDD_ALL 100
#define IDD_KEYS 101
#define IDD_WORDS 102
#define IDD_BROKEN 103
#define IDD_SYSTEMFONT 104

#define IDC_LABEL 1001
#define IDC_RIGHT 1002
#define IDC_CENTRE 1003
#define IDC_PUSH 1004
#define IDC_CHECK 1005
#define IDC_AUTOCHECK 1006
#define IDC_RADIO 1007
#define IDC_AUTORADIO 1008
#define IDC_GROUP 1009
#define IDC_EDIT 1010
#define IDC_LIST 1011
#define IDC_COMBO 1012
#define IDC_SCROLL 1013
#define IDC_ICON 1014
#define IDC_CONTROL 1015

#define IDC_NAME 2001
#define IDC_FIRST 2002
#define IDC_SECOND 2003
#define IDC_THIRD 2004
#define IDC_OFF 2005
#define IDC_APPLY 2006
#define IDC_AGREE 2007

#define IDD_EDIT 105
#define IDD_LATER 106
#define IDC_NUMBER 3001
#define IDC_SECRET 3002
#define IDC_FIXED 3003

#define IDD_GROUPED 107
#define IDC_FRAME 4001
#define IDC_SLOW 4002
#define IDC_FAST 4003
#define IDC_GO 4004
