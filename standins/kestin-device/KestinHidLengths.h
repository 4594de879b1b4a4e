#pragma once
// The HID interfaces the stand-in HID minidriver answers for, by product ID
// (vendor 1D6F, interface 3): the device's own, and HID root devices of their
// own whose reports are too short for some command, for the tests of what is
// refused before a report goes out. Each is a root device of its own
// (RootDevice.exe plugs them; KestinHid.inf names their IDs); the minidriver
// reads the product ID from its root device's hardware ID and describes its
// reports with these lengths. The reports of every one of them go to the one
// device model, but only the device's own interface plugs and unplugs it.
// Lengths count the report ID byte (the reports have no ID: one byte 0).
#include <stdint.h>

#define KESTIN_HID_OWN_PID 0x72A4

struct KestinHidLengths {
  uint16_t productId;
  uint16_t inputLength;
  uint16_t outputLength;
};

static const struct KestinHidLengths kKestinHidLengths[] = {
    {KESTIN_HID_OWN_PID, 65, 65},
    {0x7E01, 65, 4},
    {0x7E02, 65, 3},
    {0x7E03, 2, 65},
    {0x7E04, 4, 65},
};
#define KESTIN_HID_LENGTHS_COUNT (sizeof kKestinHidLengths / sizeof kKestinHidLengths[0])
