// Identifiers of the Options dialog, shared by OptionsDialog.cpp and Options.rc.
#pragma once

#define IDD_OPTIONS 300
#define IDC_OPTIONS_NAME 301
#define IDC_OPTIONS_GREETING 302
#define IDC_OPTIONS_COUNT 303
#define IDC_OPTIONS_TRACE 304
#define IDC_OPTIONS_SLOW 305
#define IDC_OPTIONS_NORMAL 306
#define IDC_OPTIONS_FAST 307
#define IDC_OPTIONS_PRIORITY 308
#define IDC_OPTIONS_DEFAULTS 309
