/*
 * Holds the SDK's function list as a macro that produces no code on its own: whoever expands it
 * passes in another macro, which is applied to each row in turn. SdkBinding.h does this to declare
 * one extern pointer per row, so names and pointer types come from a single list and cannot drift
 * apart. The rows mention fixed-width integers, the audio packet and callback types that are not
 * declared here; a macro body is not checked until it is expanded, so those types must be visible
 * at the point of expansion, not at the point of inclusion.
 */
#pragma once
// The SDK library's 274 entry points in binding order, one line each:
//   X(position, name, (argument list))
// Every entry point uses the Windows API calling convention and returns an int,
// 0 meaning success. The position is part of the binding's result (it names
// the first missing entry point), so lines are never reordered, inserted or
// removed. "rid" is the report ID, passed as 0 by every caller.
//
// The argument lists of the entry points the control panel calls are the
// ones its callers pass; the others are bound and never called.
//
// Include SdkTypes.h (types) or SdkBinding.h (pointers), not this file.

#define DLLQX_PWM_SET_ARGS (uint8_t channel, uint8_t value, uint8_t rid)
// Differs from the set form only in taking a pointer to the value, through which the byte comes
// back. The two forms alternate over rows 215 to 268, set on the odd positions and get on the even
// ones, so a change to either alters 27 signatures at once. The outer parentheses belong to the
// list: they keep its commas from splitting it into several macro arguments. Both macros must
// still be defined wherever the table is expanded, because their names are replaced only then. An
// X that applied # to its third argument would get the macro's name, not the list.
#define DLLQX_PWM_GET_ARGS (uint8_t channel, uint8_t* value, uint8_t rid)

// X supplies its own punctuation, since nothing separates the rows. With DLLQX_DECLARE_POINTER,
// row 7 becomes "extern PFN_DLLQX_SetActive_Device fnDLLQX_SetActive_Device;", leaving position
// and list unused; if that entry point is missing, binding returns 8. Names are looked up as
// spelled, so a tidied spelling would no longer bind. The compiler cannot check a list against the
// library: a wrong one still compiles, and in a 32-bit build the callee pops the arguments, so the
// stack would go out of balance. Each line but the last must end in its backslash, and a //
// comment inside would swallow all later rows.
#define DLLQX_ENTRY_POINTS(X)                                                                     \
  X(1, DLLQX_GetAP_VersionW, (wchar_t* version, int size))                                        \
  X(2, DLLQX_GetDLL_VersionW, (wchar_t* version, int size))                                       \
  X(3, DLLQX_SetCheckDeviceId, (int check))                                                       \
  X(4, DLLQX_CheckDriver, (uint16_t vid, uint16_t pid))                                           \
  X(5, DLLQX_CheckDriverEx, (uint16_t vid, uint16_t pid, int* state))                             \
  X(6, DLLQX_Search_Present_Device, (uint16_t vid, uint16_t pid))                                 \
  X(7, DLLQX_SetActive_Device, (uint16_t vid, uint16_t pid))                                      \
  X(8, DLLQX_DumpDevices_Debug, ())                                                               \
  X(9, DLLQX_Uninstall_SDK, ())                                                                   \
  X(10, DLLQX_Uninstall_SDK_Ex, (int flags))                                                      \
  X(11, DLLQX_SetListen2Device, (int on))                                                         \
  X(12, DLLQX_SetOnDeviceChangeCallback, (DLLQX_DeviceChangeCallback callback))                   \
  X(13, DLLQX_AudioCommand, (AudioCommandPacket* packet, int* length))                            \
  X(14, DLLQX_AudioGetOnOff, (uint8_t feature, int* on))                                          \
  X(15, DLLQX_AudioSetOnOff, (uint8_t feature, int on))                                           \
  X(16, DLLQX_AudioGetCommand, (uint8_t feature, uint8_t* data, int* size))                       \
  X(17, DLLQX_AudioSetCommand, (uint8_t feature, const uint8_t* data, int size))                  \
  X(18, DLLQX_AudioReset, (uint8_t feature))                                                      \
  X(19, DLLQX_AudioGetParameters, (uint8_t feature, void* parameters, int* size))                 \
  X(20, DLLQX_AudioSetParameters, (uint8_t feature, const void* parameters, int size))            \
  X(21, DLLQX_AudioResetParameters, (uint8_t feature))                                            \
  X(22, DLLQX_AudioGetAll, (uint8_t feature, void* data, int* size))                              \
  X(23, DLLQX_AudioSetAll, (uint8_t feature, const void* data, int size))                         \
  X(24, DLLQX_AudioResetAll, (uint8_t feature))                                                   \
  X(25, DLLQX_AudioGetScalar, (uint8_t feature, float* scalar))                                   \
  X(26, DLLQX_AudioSetScalar, (uint8_t feature, float scalar))                                    \
  X(27, DLLQX_GetSwEqOnOff, (int* on))                                                            \
  X(28, DLLQX_SetSwEqOnOff, (int on))                                                             \
  X(29, DLLQX_GetSwEQ, (void* eq))                                                                \
  X(30, DLLQX_SetSwEQ, (const void* eq))                                                          \
  X(31, DLLQX_GetEncOnOff, (int* on))                                                             \
  X(32, DLLQX_SetEncOnOff, (int on))                                                              \
  X(33, DLLQX_GetEnc_Scalar, (float* scalar))                                                     \
  X(34, DLLQX_SetEnc_Scalar, (float scalar))                                                      \
  X(35, DLLQX_GetEnc_Level, (int* level))                                                         \
  X(36, DLLQX_SetEnc_Level, (int level))                                                          \
  X(37, DLLQX_GetMagicSoundOnOff, (int* on))                                                      \
  X(38, DLLQX_SetMagicSoundOnOff, (int on))                                                       \
  X(39, DLLQX_GetMagicSound_Level, (int* level))                                                  \
  X(40, DLLQX_SetMagicSound_Level, (int level))                                                   \
  X(41, DLLQX_IsSoundField_Enable, (int* enable))                                                 \
  X(42, DLLQX_SetSoundField_OnOff, (int on))                                                      \
  X(43, DLLQX_SetSoundField, (const void* field))                                                 \
  X(44, DLLQX_GetSoundField, (void* field))                                                       \
  X(45, DLLQX_IsVirtual7ch1_Enable, (int* enable))                                                \
  X(46, DLLQX_SetVirtual7ch1_OnOff, (int on))                                                     \
  X(47, DLLQX_SetVirtual7ch1, (const void* block))                                                \
  X(48, DLLQX_GetVirtual7ch1, (void* block))                                                      \
  X(49, DLLQX_SetVirtual7ch1_Parameters, (const void* parameters))                                \
  X(50, DLLQX_GetVirtual7ch1_Parameters, (void* parameters))                                      \
  X(51, DLLQX_SetVirtual7ch1_Scalar, (float scalar))                                              \
  X(52, DLLQX_GetVirtual7ch1_Scalar, (float* scalar))                                             \
  X(53, DLLQX_IsEcho_Enable, (int* enable))                                                       \
  X(54, DLLQX_SetEcho_OnOff, (int on))                                                            \
  X(55, DLLQX_SetEcho, (const void* echo))                                                        \
  X(56, DLLQX_GetEcho, (void* echo))                                                              \
  X(57, DLLQX_SetEcho_Parameters, (const void* parameters))                                       \
  X(58, DLLQX_GetEcho_Parameters, (void* parameters))                                             \
  X(59, DLLQX_IsEnc_Enable, (int* enable))                                                        \
  X(60, DLLQX_SetEnc_OnOff, (int on))                                                             \
  X(61, DLLQX_SetEnc, (const void* enc))                                                          \
  X(62, DLLQX_GetEnc, (void* enc))                                                                \
  X(63, DLLQX_SetEnc_Parameters, (const void* parameters))                                        \
  X(64, DLLQX_GetEnc_Parameters, (void* parameters))                                              \
  X(65, DLLQX_IsDRC_Enable, (int* enable))                                                        \
  X(66, DLLQX_SetDRC_OnOff, (int on))                                                             \
  X(67, DLLQX_SetDRC, (const void* drc))                                                          \
  X(68, DLLQX_GetDRC, (void* drc))                                                                \
  X(69, DLLQX_SetDRC_Parameters, (const void* parameters))                                        \
  X(70, DLLQX_GetDRC_Parameters, (void* parameters))                                              \
  X(71, DLLQX_IsNoiseClean_Enable, (int* enable))                                                 \
  X(72, DLLQX_SetNoiseClean_OnOff, (int on))                                                      \
  X(73, DLLQX_SetNoiseClean, (const void* noiseClean))                                            \
  X(74, DLLQX_GetNoiseClean, (void* noiseClean))                                                  \
  X(75, DLLQX_SetNoiseClean_Parameters, (const void* parameters))                                 \
  X(76, DLLQX_GetNoiseClean_Parameters, (void* parameters))                                       \
  X(77, DLLQX_SetEffect_Mode, (int mode))                                                         \
  X(78, DLLQX_GetEffect_Mode, (int* mode))                                                        \
  X(79, DLLQX_SetEffect_Mode_Brantel, (int mode))                                                 \
  X(80, DLLQX_SetMicMute, (int mute))                                                             \
  X(81, DLLQX_GetMicMute, (int* mute))                                                            \
  X(82, DLLQX_SetMicBoost, (int boost))                                                           \
  X(83, DLLQX_GetMicBoost, (int* boost))                                                          \
  X(84, DLLQX_SetMicVolume, (int volume))                                                         \
  X(85, DLLQX_GetMicVolume, (int* volume))                                                        \
  X(86, DLLQX_SpeakerVolumeKey, (int key))                                                        \
  X(87, DLLQX_GetSpeakerMasterVolume, (int* volume))                                              \
  X(88, DLLQX_SetSpeakerMasterVolume, (int volume))                                               \
  X(89, DLLQX_GetSpeakerChannelVolume, (int channel, int* volume))                                \
  X(90, DLLQX_SetSpeakerChannelVolume, (int channel, int volume))                                 \
  X(91, DLLQX_GetSpeakerMasterVolumeMute, (int* mute))                                            \
  X(92, DLLQX_SetSpeakerMasterVolumeMute, (int mute))                                             \
  X(93, DLLQX_UsbHidSlave_SetRegisterData_Ex, (uint16_t reg, uint8_t value, int timeout))         \
  X(94, DLLQX_UsbHidSlave_GetRegisterData_Ex, (uint16_t reg, uint8_t* value, int timeout))        \
  X(95, DLLQX_UsbHidSlave_WriteI2C_Ex,                                                            \
    (uint8_t slave, uint8_t reg, const uint8_t* data, int count, int timeout))                    \
  X(96, DLLQX_UsbHidSlave_ReadI2C_Ex,                                                             \
    (uint8_t slave, uint8_t reg, uint8_t* data, int count, int timeout))                          \
  X(97, DLLQX_UsbHidSlave_SetRGB_Color_Ex,                                                        \
    (uint8_t led, uint8_t colorIndex, uint8_t red, uint8_t green, uint8_t blue, int timeout))     \
  X(98, DLLQX_UsbHidSlave_SetRGB_Mode_Ex,                                                         \
    (uint8_t led, uint8_t effect, uint8_t speed, int timeout))                                    \
  X(99, DLLQX_UsbHidSlave_SetRGB_Brightness_Ex, (uint8_t led, uint8_t brightness, int timeout))   \
  X(100, DLLQX_UsbHidSlave_SetRGB_Step_Ex, (uint8_t step, int timeout))                           \
  X(101, DLLQX_UsbHidSlave_SetRGB_SingleColor_Ex,                                                 \
    (uint8_t led, uint8_t effect, uint8_t red, uint8_t green, uint8_t blue, int timeout))         \
  X(102, DLLQX_UsbHidSlave_StoreOrClearRGB_Color_Ex, (uint8_t led, uint8_t store, int timeout))   \
  X(103, DLLQX_UsbHidSlave_GetDataFromMCU_Ex,                                                     \
    (uint8_t reg, uint8_t* data, int count, int timeout))                                         \
  X(104, DLLQX_UsbHidSlave_SetDataToMCU_Ex,                                                       \
    (uint8_t reg, const uint8_t* data, int count, int timeout))                                   \
  X(105, DLLQX_UsbHidSlave_GetFanSpeed_Ex, (int* speed, int timeout))                             \
  X(106, DLLQX_UsbHidSlave_GetFanVoltage_Ex, (int* voltage, int timeout))                         \
  X(107, DLLQX_UsbHidSlave_GetFanCurrent_Ex, (int* current, int timeout))                         \
  X(108, DLLQX_UsbHidSlave_SetFanOrMotor_Ex, (uint8_t index, uint8_t speed, int timeout))         \
  X(109, DLLQX_UsbHidSlave_GetManufacturerID_Ex, (uint8_t* id, int timeout))                      \
  X(110, DLLQX_UsbHidSlave_GetFirmwareVersion_Ex, (uint8_t* version, int timeout))                \
  X(111, DLLQX_GetInputReportLength, (int* length))                                               \
  X(112, DLLQX_GetOutputReportLength, (int* length))                                              \
  X(113, DLLQX_GetReportType, (int* type))                                                        \
  X(114, DLLQX_SetOutputReport, (const uint8_t* data, int length))                                \
  X(115, DLLQX_GetInputReport, (uint8_t* data, int length))                                       \
  X(116, DLLQX_ReadChipId, (uint8_t* id))                                                         \
  X(117, DLLQX_ReadEfuse, (uint8_t* data, int count))                                             \
  X(118, DLLQX_SetScanTime, (int milliseconds))                                                   \
  X(119, DLLQX_ScanButton, (DLLQX_ButtonReportCallback callback, int start))                      \
  X(120, DLLQX_SetGpioMode, (const uint8_t* modes, int count))                                    \
  X(121, DLLQX_SetGpioModeEx, (uint8_t pin, uint8_t mode))                                        \
  X(122, DLLQX_SetGpio, (const uint8_t* levels, int count))                                       \
  X(123, DLLQX_GetGpio, (uint8_t* levels, int count))                                             \
  X(124, DLLQX_Write_Register, (uint16_t reg, uint8_t value))                                     \
  X(125, DLLQX_Read_Register, (uint16_t reg, uint8_t* value))                                     \
  X(126, DLLQX_Write_I2C,                                                                         \
    (uint8_t slave, uint8_t reg, const uint8_t* data, int count, int timeout))                    \
  X(127, DLLQX_Read_I2C, (uint8_t slave, uint8_t reg, uint8_t* data, int count, int timeout))     \
  X(128, DLLQX_WriteI2C_ByMode,                                                                   \
    (uint8_t mode, uint8_t slave, uint8_t reg, const uint8_t* data, int count, int timeout))       \
  X(129, DLLQX_ReadI2C_ByMode,                                                                    \
    (uint8_t mode, uint8_t slave, uint8_t reg, uint8_t* data, int count, int timeout))             \
  X(130, DLLQX_Write_EEPROM, (uint16_t address, const uint8_t* data, int count))                  \
  X(131, DLLQX_Read_EEPROM, (uint16_t address, uint8_t* data, int count))                         \
  X(132, DLLQX_Config3D, (const void* settings))                                                  \
  X(133, DLLQX_Reset3D, ())                                                                       \
  X(134, DLLQX_Is3D_Enable, (int* enable))                                                        \
  X(135, DLLQX_Set3D_OnOff, (int on))                                                             \
  X(136, DLLQX_Set3D, (const void* settings))                                                     \
  X(137, DLLQX_Get3D, (void* settings))                                                           \
  X(138, DLLQX_ConfigEQ, (const void* settings))                                                  \
  X(139, DLLQX_IsEQ_Enable, (int* enable))                                                        \
  X(140, DLLQX_SetEQ_OnOff, (int on))                                                             \
  X(141, DLLQX_SetEQ, (const void* settings))                                                     \
  X(142, DLLQX_GetEQ, (void* settings))                                                           \
  X(143, DLLQX_SetEQ_DB, (int band, float db))                                                    \
  X(144, DLLQX_GetEQ_DB, (int band, float* db))                                                   \
  X(145, DLLQX_GetEQ_GainValueByDB, (float db, int* gain))                                        \
  X(146, DLLQX_GetEQ_GainValueByGainIndex, (int index, int* gain))                                \
  X(147, DLLQX_SetRGB_Color,                                                                      \
    (uint8_t slave, uint8_t led, uint8_t colorIndex, uint8_t red, uint8_t green, uint8_t blue,    \
     int timeout))                                                                                \
  X(148, DLLQX_SetRGB_Mode,                                                                       \
    (uint8_t slave, uint8_t led, uint8_t effect, uint8_t speed, int timeout))                     \
  X(149, DLLQX_SetRGB_Brightness,                                                                 \
    (uint8_t slave, uint8_t led, uint8_t brightness, int timeout))                                \
  X(150, DLLQX_SetRGB_Step, (uint8_t slave, uint8_t step, int timeout))                           \
  X(151, DLLQX_SetRGB_SingleColor,                                                                \
    (uint8_t slave, uint8_t led, uint8_t effect, uint8_t red, uint8_t green, uint8_t blue,        \
     int timeout))                                                                                \
  X(152, DLLQX_StoreOrClearRGB_Color, (uint8_t slave, uint8_t led, uint8_t store, int timeout))   \
  X(153, DLLQX_GetDataFromMCU,                                                                    \
    (uint8_t slave, uint8_t reg, uint8_t* data, int count, int timeout))                          \
  X(154, DLLQX_SetDataToMCU,                                                                      \
    (uint8_t slave, uint8_t reg, const uint8_t* data, int count, int timeout))                    \
  X(155, DLLQX_SetFanOrMotor, (uint8_t slave, uint8_t index, uint8_t speed, int timeout))         \
  X(156, DLLQX_GetManufacturerID, (uint8_t slave, uint8_t* id, int timeout))                      \
  X(157, DLLQX_GetFirmwareVersion, (uint8_t slave, uint8_t* version, int timeout))                \
  X(158, DLLQX_GetRGB_Color,                                                                      \
    (uint8_t slave, uint8_t led, uint8_t colorIndex, uint8_t* red, uint8_t* green,                \
     uint8_t* blue, int timeout))                                                                 \
  X(159, DLLQX_GetRGB_Mode,                                                                       \
    (uint8_t slave, uint8_t led, uint8_t* effect, uint8_t* speed, int timeout))                   \
  X(160, DLLQX_GetRGB_Brightness,                                                                 \
    (uint8_t slave, uint8_t led, uint8_t* brightness, int timeout))                               \
  X(161, DLLQX_GetRGB_Step, (uint8_t slave, uint8_t* step, int timeout))                          \
  X(162, DLLQX_GetRGB_SingleColor,                                                                \
    (uint8_t slave, uint8_t led, uint8_t effect, uint8_t* red, uint8_t* green, uint8_t* blue,     \
     int timeout))                                                                                \
  X(163, DLLQX_ReadChipId_ById, (uint8_t* id, uint8_t rid))                                       \
  X(164, DLLQX_ReadEfuse_ById, (uint8_t* data, int count, uint8_t rid))                           \
  X(165, DLLQX_ScanButton_ById,                                                                   \
    (uint16_t vid, uint16_t pid, DLLQX_ButtonReportCallback callback, int start, uint8_t rid))    \
  X(166, DLLQX_SetGpioMode_ById, (const uint8_t* modes, int count, uint8_t rid))                  \
  X(167, DLLQX_SetGpioModeEx_ById, (uint8_t pin, uint8_t mode, uint8_t rid))                      \
  X(168, DLLQX_GetGpioMode_ById, (uint8_t* modes, int count, uint8_t rid))                        \
  X(169, DLLQX_GetGpioModeEx_ById, (uint8_t pin, uint8_t* mode, uint8_t rid))                     \
  X(170, DLLQX_SetGpio_ById, (const uint8_t* levels, int count, uint8_t rid))                     \
  X(171, DLLQX_SetGpioEx_ById, (uint8_t pin, uint8_t level, uint8_t rid))                         \
  X(172, DLLQX_GetGpio_ById, (uint8_t* levels, int count, uint8_t rid))                           \
  X(173, DLLQX_GetGpioEx_ById, (uint8_t pin, uint8_t* level, uint8_t rid))                        \
  X(174, DLLQX_Write_Register_ById, (uint16_t reg, uint8_t value, uint8_t rid))                   \
  X(175, DLLQX_Read_Register_ById, (uint16_t reg, uint8_t* value, uint8_t rid))                   \
  X(176, DLLQX_WaitI2CReady_ById, (int timeout, uint8_t rid))                                     \
  X(177, DLLQX_Write_I2C_ById,                                                                    \
    (uint8_t slave, uint8_t reg, const uint8_t* data, int count, int timeout, uint8_t rid))       \
  X(178, DLLQX_Read_I2C_ById,                                                                     \
    (uint8_t slave, uint8_t reg, uint8_t* data, int count, int timeout, uint8_t rid))             \
  X(179, DLLQX_WriteI2C_ByMode_ById,                                                              \
    (uint8_t mode, uint8_t slave, uint8_t reg, const uint8_t* data, int count, int timeout,       \
     uint8_t rid))                                                                                \
  X(180, DLLQX_ReadI2C_ByMode_ById,                                                               \
    (uint8_t mode, uint8_t slave, uint8_t reg, uint8_t* data, int count, int timeout,             \
     uint8_t rid))                                                                                \
  X(181, DLLQX_Write_EEPROM_ById, (uint16_t address, const uint8_t* data, int count, uint8_t rid))\
  X(182, DLLQX_Read_EEPROM_ById, (uint16_t address, uint8_t* data, int count, uint8_t rid))       \
  X(183, DLLQX_Config3D_ById, (const void* settings, uint8_t rid))                                \
  X(184, DLLQX_Reset3D_ById, (uint8_t rid))                                                       \
  X(185, DLLQX_Is3D_Enable_ById, (int* enable, uint8_t rid))                                      \
  X(186, DLLQX_Set3D_OnOff_ById, (int on, uint8_t rid))                                           \
  X(187, DLLQX_Set3D_ById, (const void* settings, uint8_t rid))                                   \
  X(188, DLLQX_Get3D_ById, (void* settings, uint8_t rid))                                         \
  X(189, DLLQX_ConfigEQ_ById, (const void* settings, uint8_t rid))                                \
  X(190, DLLQX_IsEQ_Enable_ById, (int* enable, uint8_t rid))                                      \
  X(191, DLLQX_SetEQ_OnOff_ById, (int on, uint8_t rid))                                           \
  X(192, DLLQX_SetEQ_ById, (const void* settings, uint8_t rid))                                   \
  X(193, DLLQX_GetEQ_ById, (void* settings, uint8_t rid))                                         \
  X(194, DLLQX_SetEQ_DB_ById, (int band, float db, uint8_t rid))                                  \
  X(195, DLLQX_GetEQ_DB_ById, (int band, float* db, uint8_t rid))                                 \
  X(196, DLLQX_GetEQ_CurrentBank_ById, (int* bank, uint8_t rid))                                  \
  X(197, DLLQX_SetRGB_Color_ById,                                                                 \
    (uint8_t slave, uint8_t led, uint8_t colorIndex, uint8_t red, uint8_t green, uint8_t blue,    \
     int timeout, uint8_t rid))                                                                   \
  X(198, DLLQX_SetRGB_Mode_ById,                                                                  \
    (uint8_t slave, uint8_t led, uint8_t effect, uint8_t speed, int timeout, uint8_t rid))        \
  X(199, DLLQX_SetRGB_Brightness_ById,                                                            \
    (uint8_t slave, uint8_t led, uint8_t brightness, int timeout, uint8_t rid))                   \
  X(200, DLLQX_SetRGB_Step_ById, (uint8_t slave, uint8_t step, int timeout, uint8_t rid))         \
  X(201, DLLQX_SetRGB_SingleColor_ById,                                                           \
    (uint8_t slave, uint8_t led, uint8_t effect, uint8_t red, uint8_t green, uint8_t blue,        \
     int timeout, uint8_t rid))                                                                   \
  X(202, DLLQX_StoreOrClearRGB_Color_ById,                                                        \
    (uint8_t slave, uint8_t led, uint8_t store, int timeout, uint8_t rid))                        \
  X(203, DLLQX_GetDataFromMCU_ById,                                                               \
    (uint8_t slave, uint8_t reg, uint8_t* data, int count, int timeout, uint8_t rid))             \
  X(204, DLLQX_SetDataToMCU_ById,                                                                 \
    (uint8_t slave, uint8_t reg, const uint8_t* data, int count, int timeout, uint8_t rid))       \
  X(205, DLLQX_SetFanOrMotor_ById,                                                                \
    (uint8_t slave, uint8_t index, uint8_t speed, int timeout, uint8_t rid))                      \
  X(206, DLLQX_GetManufacturerID_ById, (uint8_t slave, uint8_t* id, int timeout, uint8_t rid))    \
  X(207, DLLQX_GetFirmwareVersion_ById,                                                           \
    (uint8_t slave, uint8_t* version, int timeout, uint8_t rid))                                  \
  X(208, DLLQX_GetRGB_Color_ById,                                                                 \
    (uint8_t slave, uint8_t led, uint8_t colorIndex, uint8_t* red, uint8_t* green,                \
     uint8_t* blue, int timeout, uint8_t rid))                                                    \
  X(209, DLLQX_GetRGB_Mode_ById,                                                                  \
    (uint8_t slave, uint8_t led, uint8_t* effect, uint8_t* speed, int timeout, uint8_t rid))      \
  X(210, DLLQX_GetRGB_Brightness_ById,                                                            \
    (uint8_t slave, uint8_t led, uint8_t* brightness, int timeout, uint8_t rid))                  \
  X(211, DLLQX_GetRGB_Step_ById, (uint8_t slave, uint8_t* step, int timeout, uint8_t rid))        \
  X(212, DLLQX_GetRGB_SingleColor_ById,                                                           \
    (uint8_t slave, uint8_t led, uint8_t effect, uint8_t* red, uint8_t* green, uint8_t* blue,     \
     int timeout, uint8_t rid))                                                                   \
  X(213, DLLQX_PWM_SetConfig_ById, (uint8_t channel, const void* config, uint8_t rid))            \
  X(214, DLLQX_PWM_GetConfig_ById, (uint8_t channel, void* config, uint8_t rid))                  \
  X(215, DLLQX_PWM_SetSpeedUnit_ById, DLLQX_PWM_SET_ARGS)                                         \
  X(216, DLLQX_PWM_GetSpeedUnit_ById, DLLQX_PWM_GET_ARGS)                                         \
  X(217, DLLQX_PWM_SetLED_ButtonMode_ById, DLLQX_PWM_SET_ARGS)                                    \
  X(218, DLLQX_PWM_GetLED_ButtonMode_ById, DLLQX_PWM_GET_ARGS)                                    \
  X(219, DLLQX_PWM_SetBREATHING_ButtonMode_ById, DLLQX_PWM_SET_ARGS)                              \
  X(220, DLLQX_PWM_GetBREATHING_ButtonMode_ById, DLLQX_PWM_GET_ARGS)                              \
  X(221, DLLQX_PWM_SetBREATHING_Duty_ById, DLLQX_PWM_SET_ARGS)                                    \
  X(222, DLLQX_PWM_GetBREATHING_Duty_ById, DLLQX_PWM_GET_ARGS)                                    \
  X(223, DLLQX_PWM_SetBREATHING_Cycle_ById, DLLQX_PWM_SET_ARGS)                                   \
  X(224, DLLQX_PWM_GetBREATHING_Cycle_ById, DLLQX_PWM_GET_ARGS)                                   \
  X(225, DLLQX_PWM_SetBREATHING_Speed_ById, DLLQX_PWM_SET_ARGS)                                   \
  X(226, DLLQX_PWM_GetBREATHING_Speed_ById, DLLQX_PWM_GET_ARGS)                                   \
  X(227, DLLQX_PWM_SetBREATHING_PinOutActiveMode_ById, DLLQX_PWM_SET_ARGS)                        \
  X(228, DLLQX_PWM_GetBREATHING_PinOutActiveMode_ById, DLLQX_PWM_GET_ARGS)                        \
  X(229, DLLQX_PWM_SetBREATHING_DataMode_ById, DLLQX_PWM_SET_ARGS)                                \
  X(230, DLLQX_PWM_GetBREATHING_DataMode_ById, DLLQX_PWM_GET_ARGS)                                \
  X(231, DLLQX_PWM_SetBREATHING_OnActionMode_ById, DLLQX_PWM_SET_ARGS)                            \
  X(232, DLLQX_PWM_GetBREATHING_OnActionMode_ById, DLLQX_PWM_GET_ARGS)                            \
  X(233, DLLQX_PWM_SetBREATHING_OffActionMode_ById, DLLQX_PWM_SET_ARGS)                           \
  X(234, DLLQX_PWM_GetBREATHING_OffActionMode_ById, DLLQX_PWM_GET_ARGS)                           \
  X(235, DLLQX_PWM_SetBREATHING_ActionMode_ById, DLLQX_PWM_SET_ARGS)                              \
  X(236, DLLQX_PWM_GetBREATHING_ActionMode_ById, DLLQX_PWM_GET_ARGS)                              \
  X(237, DLLQX_PWM_SetRGB_ButtonMode_ById, DLLQX_PWM_SET_ARGS)                                    \
  X(238, DLLQX_PWM_GetRGB_ButtonMode_ById, DLLQX_PWM_GET_ARGS)                                    \
  X(239, DLLQX_PWM_SetRGB_Period_ById, DLLQX_PWM_SET_ARGS)                                        \
  X(240, DLLQX_PWM_GetRGB_Period_ById, DLLQX_PWM_GET_ARGS)                                        \
  X(241, DLLQX_PWM_SetRGB_Brightness_ById, DLLQX_PWM_SET_ARGS)                                    \
  X(242, DLLQX_PWM_GetRGB_Brightness_ById, DLLQX_PWM_GET_ARGS)                                    \
  X(243, DLLQX_PWM_SetRGB_Cycle_ById, DLLQX_PWM_SET_ARGS)                                         \
  X(244, DLLQX_PWM_GetRGB_Cycle_ById, DLLQX_PWM_GET_ARGS)                                         \
  X(245, DLLQX_PWM_SetRGB_Speed_ById, DLLQX_PWM_SET_ARGS)                                         \
  X(246, DLLQX_PWM_GetRGB_Speed_ById, DLLQX_PWM_GET_ARGS)                                         \
  X(247, DLLQX_PWM_SetRGB_PinOutActiveMode_ById, DLLQX_PWM_SET_ARGS)                              \
  X(248, DLLQX_PWM_GetRGB_PinOutActiveMode_ById, DLLQX_PWM_GET_ARGS)                              \
  X(249, DLLQX_PWM_SetRGB_DataMode_ById, DLLQX_PWM_SET_ARGS)                                      \
  X(250, DLLQX_PWM_GetRGB_DataMode_ById, DLLQX_PWM_GET_ARGS)                                      \
  X(251, DLLQX_PWM_SetRGB_OnActionMode_ById, DLLQX_PWM_SET_ARGS)                                  \
  X(252, DLLQX_PWM_GetRGB_OnActionMode_ById, DLLQX_PWM_GET_ARGS)                                  \
  X(253, DLLQX_PWM_SetRGB_OffActionMode_ById, DLLQX_PWM_SET_ARGS)                                 \
  X(254, DLLQX_PWM_GetRGB_OffActionMode_ById, DLLQX_PWM_GET_ARGS)                                 \
  X(255, DLLQX_PWM_SetRGB_ActionMode_ById, DLLQX_PWM_SET_ARGS)                                    \
  X(256, DLLQX_PWM_GetRGB_ActionMode_ById, DLLQX_PWM_GET_ARGS)                                    \
  X(257, DLLQX_PWM_SetRGB_OnColorMode_ById, DLLQX_PWM_SET_ARGS)                                   \
  X(258, DLLQX_PWM_GetRGB_OnColorMode_ById, DLLQX_PWM_GET_ARGS)                                   \
  X(259, DLLQX_PWM_SetRGB_OffColorMode_ById, DLLQX_PWM_SET_ARGS)                                  \
  X(260, DLLQX_PWM_GetRGB_OffColorMode_ById, DLLQX_PWM_GET_ARGS)                                  \
  X(261, DLLQX_PWM_SetRGB_ColorMode_ById, DLLQX_PWM_SET_ARGS)                                     \
  X(262, DLLQX_PWM_GetRGB_ColorMode_ById, DLLQX_PWM_GET_ARGS)                                     \
  X(263, DLLQX_PWM_SetRGB_OnColorSelect_ById, DLLQX_PWM_SET_ARGS)                                 \
  X(264, DLLQX_PWM_GetRGB_OnColorSelect_ById, DLLQX_PWM_GET_ARGS)                                 \
  X(265, DLLQX_PWM_SetRGB_OffColorSelect_ById, DLLQX_PWM_SET_ARGS)                                \
  X(266, DLLQX_PWM_GetRGB_OffColorSelect_ById, DLLQX_PWM_GET_ARGS)                                \
  X(267, DLLQX_PWM_SetRGB_ColorSelect_ById, DLLQX_PWM_SET_ARGS)                                   \
  X(268, DLLQX_PWM_GetRGB_ColorSelect_ById, DLLQX_PWM_GET_ARGS)                                   \
  X(269, DLLQX_PWM_SetRGB_Color_ById,                                                             \
    (uint8_t channel, uint8_t red, uint8_t green, uint8_t blue, uint8_t rid))                     \
  X(270, DLLQX_PWM_GetRGB_Color_ById,                                                             \
    (uint8_t channel, uint8_t* red, uint8_t* green, uint8_t* blue, uint8_t rid))                  \
  X(271, DLLQX_UART_SetParams_ById,                                                               \
    (int baudRate, uint8_t dataBits, uint8_t parity, uint8_t stopBits, uint8_t rid))              \
  X(272, DLLQX_UART_Write_ById, (const uint8_t* data, int count, uint8_t rid))                    \
  X(273, DLLQX_UART_Read_Blocking_ById,                                                           \
    (uint8_t* data, int count, int* received, int timeout, uint8_t rid))                          \
  X(274, DLLQX_UART_SetOnUartReceiveCallback_ById,                                                \
    (DLLQX_UartReceiveCallback callback, uint8_t rid))
