#pragma once
// The main window as a user meets it, for tests and benchmarks: the default
// skin and the English texts of the program folder, the given device's IDs,
// the device taken as active, the equalizer page shown. The window is made
// but not shown.
#include <cstdint>
#include <memory>
#include <string>

#include "panel/main/USBAudioMain.h"

namespace testsupport {

std::unique_ptr<TAudioMainForm> NewDefaultMainWindow(const std::wstring& programFolder, uint16_t vendorId,
                                                     uint16_t productId);

// The picture shows the skin image record's picture.
bool ShowsRecord(TAudioMainForm& form, int record, ui::TImage* image);

// What is wrong with the two device lamps ("Device in", "Device out") for the
// window's device state, "" when both show as the program shows them: each
// visible with its Up picture while the device is active, its Down picture
// while it is not.
std::string DeviceLampsFault(TAudioMainForm& form);

}  // namespace testsupport
