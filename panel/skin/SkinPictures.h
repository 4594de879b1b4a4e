#pragma once
// Decoding a skin's pictures together, ahead of the skin pass.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/Graphics.h"

// Decodes each file with decode on a few threads and hands the pictures back
// in the order of files. A file whose decoding fails for any reason (a
// corrupt file, a picture too large for memory) is null; the others are not
// affected.
std::vector<std::shared_ptr<const ui::TGraphicData>> DecodeSkinPictures(
    const std::vector<std::wstring>& files,
    const std::function<std::shared_ptr<const ui::TGraphicData>(const std::wstring&)>& decode);
