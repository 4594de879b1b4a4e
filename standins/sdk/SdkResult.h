#pragma once
// Results of the stand-in SDK library: 0 success; the virtual device's own
// failure codes pass through unchanged (1 not present, 2 refused, 4 bad
// argument, 6 failed on purpose); entry points that do nothing on this device
// answer kSdkNotSupported.
constexpr int kSdkNotSupported = 5;
constexpr int kSdkBadArgument = 4;
constexpr int kSdkNoSuchDevice = 1;  // a report ID other than 0
