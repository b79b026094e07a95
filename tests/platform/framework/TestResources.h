#pragma once

enum : unsigned {
    IDR_TEST_FRAME = 128,
    IDR_SHARED_MENU = 300,    // in the application and in the extension module
    IDR_EXTENSION_MENU = 301, // in the extension module only
    IDS_TEST_PROMPT = 400,
    ID_TEST_HELLO = 0x8001,
    ID_TEST_APP = 0x8002,
};
