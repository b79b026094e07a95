// Identifiers shared by the list and combo box tests and their script.
#pragma once

#define IDD_LISTS 200
#define IDD_COMBOS 201

#define IDC_SINGLE 4001
#define IDC_MULTI 4002
#define IDC_EXTENDED 4003
#define IDC_QUIET 4004

#define IDC_PICK 4101
#define IDC_TYPE 4102
#define IDC_SIMPLE 4103
#define IDC_LOW 4104
