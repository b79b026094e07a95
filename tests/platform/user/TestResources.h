// Identifiers shared by the resources of the test executable and of the test module.
#pragma once

#define IDR_TEST_FRAME 128
#define IDS_ONLY_IN_EXECUTABLE 1
#define IDS_IN_BOTH 2
#define IDS_ONLY_IN_MODULE 40
#define ID_TEST_NEW 0xDAD6
#define ID_TEST_EXIT 0xE141
#define ID_TEST_ABOUT 0xE140
