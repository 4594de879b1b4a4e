#pragma once
// Results of the install steps: 0 done, or 0x80000nnn with the step's hundreds
// and a running number. The sequence shows its own code per step; these
// reach only the sequence and the debug output.
enum : int {
  STEP1_DRIVER_KEY_FAILED = static_cast<int>(0x80000101),
  STEP1_DRIVER_RESOURCE_MISSING = static_cast<int>(0x80000102),
  STEP1_DRIVER_NOT_WRITTEN = static_cast<int>(0x80000103),
  STEP2_SERVICE_RESOURCE_MISSING = static_cast<int>(0x80000201),
  STEP2_SERVICE_NOT_WRITTEN = static_cast<int>(0x80000202),
  STEP2_SERVICE_RUN_NOT_ENDED = static_cast<int>(0x80000203),
  STEP2_SERVICE_RUN_NOT_STARTED = static_cast<int>(0x80000204),
  STEP3_APP_RESOURCE_MISSING = static_cast<int>(0x80000301),
  STEP3_APP_NOT_WRITTEN = static_cast<int>(0x80000302),
  STEP3_RUN_VALUE_NOT_WRITTEN = static_cast<int>(0x80000303),
  STEP4_UNINSTALL_RESOURCE_MISSING = static_cast<int>(0x80000401),
  STEP4_UNINSTALL_NOT_WRITTEN = static_cast<int>(0x80000402),
  STEP5_FILE_NOT_COPIED = static_cast<int>(0x80000005),
  STEP10_PACKAGE_NOT_STARTED = static_cast<int>(0x80000501),
  KB3033929_PACKAGE_NOT_WRITTEN = static_cast<int>(0x10000701),
};

// Resource ids of the installer's payload.
enum : unsigned short {
  RES_DRIVER_32 = 102,
  RES_DRIVER_64 = 103,
  RES_SERVICE_32 = 105,
  RES_SERVICE_64 = 106,
  RES_APP = 107,
  RES_UNINSTALL = 108,
  RES_WINDOWS_PATCH = 110,
  RES_EFFECT_APP = 111,
  RES_SOUND_EFFECT_APP = 112,
};
