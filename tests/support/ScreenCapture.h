#pragma once
// Pictures of a window as the screen shows it, for the windows whose standard
// controls (buttons, lists, radio buttons) a WM_PRINT rendering leaves out.
// Needs a display: under the test script's Xvfb the screen is Wine's virtual
// desktop.
#include <windows.h>

#include <string>
#include <vector>

#include "ui/Forms.h"

namespace testsupport {

// The standard child controls of `window` (not the window layer's own
// containers) that show a single colour in `image`, its client area: a drawn
// control shows more than one (text, edges, a check circle), the bare frame
// only the background there. Each named by its class and text.
std::vector<std::string> BlankControls(HWND window, const ui::TFormImage& image);

// The client area of `window` from the screen, once the window is on top and
// repainted with its children. The paint reaches the screen asynchronously,
// so the picture is taken again until no standard control is blank in it, or
// for at most 5 s; *blank (when given) receives the controls still blank.
ui::TFormImage CaptureClientFromScreen(HWND window, std::vector<std::string>* blank = nullptr);

// The client area as the window's own DC holds it now (what its paints left
// there), without waiting for the screen.
ui::TFormImage CopyClientArea(HWND window);

// The client area of a window of any process as the screen shows it once the
// window's thread has painted what it was asked to, asking nothing of the
// window itself: no part of it is left to paint, and the screen shows the
// same picture on both sides of a round trip through the window's message
// loop. With `unlike`, only once the picture also differs from that one (the
// change a posted click or drag makes). An empty picture when that does not
// come within 10 s.
ui::TFormImage SettledClientOnScreen(HWND window, const ui::TFormImage* unlike = nullptr);

}  // namespace testsupport
