// Identifiers shared by the dialog-class tests and their script.
#pragma once

// Dialog numbers run from 100 to 199 and control numbers from 1001 to 1025, so no value means
// both. Keep each one a plain decimal literal, because the script reads these defines as well as
// the C++ tests.
#define IDD_SETTINGS 100
#define IDD_NOTIFY 101
#define IDD_MISSING_CONTROL 102
#define IDD_LISTS 103
#define IDD_BARS 104
#define IDD_NO_SUCH 199

#define IDC_NAME 1001
#define IDC_COUNT 1002
#define IDC_RATIO 1003
#define IDC_SIZE 1004
#define IDC_BIG 1005
#define IDC_SHORT 1006
#define IDC_BYTE 1007
#define IDC_FLOAT 1008
#define IDC_HUGE 1009
#define IDC_ENABLE 1010
#define IDC_TRISTATE 1011
#define IDC_SMALL 1012
#define IDC_MEDIUM 1013
#define IDC_LARGE 1014
#define IDC_APPLY 1015
#define IDC_NOTE 1016
#define IDC_LIST 1017
#define IDC_COMBO 1018
#define IDC_DROPDOWN 1019
#define IDC_MULTI 1020
#define IDC_SCROLL 1021
#define IDC_SCROLL2 1022
#define IDC_COLOURED 1023
#define IDC_LINES 1024
#define IDC_PICTURE 1025
