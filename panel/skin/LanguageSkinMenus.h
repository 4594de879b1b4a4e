#pragma once
// Listing the installed language and skin folders for the tray menu.
#include <string>
#include <vector>

namespace ui {
class TDirectoryListBox;
}

// Points list at folder and returns the names of the folder's immediate
// sub-folders in the list's order (by name, without regard to case). A missing
// folder gives none.
std::vector<std::wstring> ListSubFolderNames(ui::TDirectoryListBox& list, const std::wstring& folder);

// A folder name as a menu caption: each "&" doubled, so that it shows as
// itself and marks no hotkey.
std::wstring MenuCaptionOf(const std::wstring& name);
