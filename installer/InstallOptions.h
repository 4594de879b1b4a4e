#pragma once
// Numbers of AudioConfig.cfg as the installer reads them, and the resolution
// folder chosen from the screen size.
#include <string>

// A decimal number: leading blanks and one sign allowed, reading stops at the
// first character that is not a digit; no digit gives 0. A value beyond the
// int range is held at its nearest bound.
int ParseLeadingDecimal(const std::wstring& text);

// "1920x1080\" for a screen area above 1920 x 1080 pixels, "1366x768\" above
// 1366 x 768, "960x540\" above 960 x 540, else "" (the comparisons are strict).
const wchar_t* ResolutionFolderForScreen(int width, int height);
