// Identifiers shared by the edit, scroll bar and static tests and their script.
#pragma once

#define IDD_NOTES 200
#define IDD_BARS 201
#define IDD_PICTURES 202

#define IDC_NOTES 4001
#define IDC_MEMO 4002
#define IDC_LINE 4003
#define IDC_HBAR 4010
#define IDC_VBAR 4011
#define IDC_PICTURE 4020
#define IDC_ETCHED 4021
#define IDC_SUNKEN 4022
#define IDC_MISSING 4023
#define IDC_BITMAP 4024
#define IDC_RULE 4025

#define IDI_PICTURE 300
#define IDB_PICTURE 301
