// Identifiers shared by the bars' tests and their script.
#pragma once

#define IDD_BARS 300        // declared in the test, its styles left as words
#define IDD_BARS_SCRIPT 301 // from the script, its styles from <commctrl.h>

#define IDC_PROGRESS 101
#define IDC_STATUS 102
