// The system libraries Calder.exe has the system load before its WinMain.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "tests/support/TestFiles.h"

namespace {

// The names (in lower case) of the libraries in a program file's import
// table, read from the file; empty when the file is not a PE program.
std::set<std::string> ImportedLibraries(const std::wstring& path) {
  std::ifstream file(path.c_str(), std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const auto in = [&bytes](size_t at, size_t size) { return at <= bytes.size() && size <= bytes.size() - at; };
  std::set<std::string> names;
  IMAGE_DOS_HEADER dos;
  if (!in(0, sizeof dos)) return names;
  std::copy_n(bytes.data(), sizeof dos, reinterpret_cast<char*>(&dos));
  const size_t nt = static_cast<size_t>(dos.e_lfanew);
  IMAGE_FILE_HEADER header;
  WORD magic = 0;
  if (dos.e_magic != IMAGE_DOS_SIGNATURE || !in(nt, 4 + sizeof header + sizeof magic)) return names;
  std::copy_n(bytes.data() + nt + 4, sizeof header, reinterpret_cast<char*>(&header));
  const size_t optional = nt + 4 + sizeof header;
  std::copy_n(bytes.data() + optional, sizeof magic, reinterpret_cast<char*>(&magic));
  // The import directory's place in the optional header of a 32- or 64-bit program.
  const size_t directories = optional + (magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC
                                              ? offsetof(IMAGE_OPTIONAL_HEADER64, DataDirectory)
                                              : offsetof(IMAGE_OPTIONAL_HEADER32, DataDirectory));
  IMAGE_DATA_DIRECTORY imports;
  const size_t entry = directories + IMAGE_DIRECTORY_ENTRY_IMPORT * sizeof imports;
  if (!in(entry, sizeof imports)) return names;
  std::copy_n(bytes.data() + entry, sizeof imports, reinterpret_cast<char*>(&imports));
  const size_t sections = optional + header.SizeOfOptionalHeader;
  // A place in the loaded image, as a place in the file.
  const auto fileOffset = [&](DWORD rva) -> size_t {
    for (WORD i = 0; i < header.NumberOfSections; ++i) {
      IMAGE_SECTION_HEADER section;
      if (!in(sections + i * sizeof section, sizeof section)) break;
      std::copy_n(bytes.data() + sections + i * sizeof section, sizeof section, reinterpret_cast<char*>(&section));
      if (rva >= section.VirtualAddress && rva < section.VirtualAddress + section.SizeOfRawData)
        return rva - section.VirtualAddress + section.PointerToRawData;
    }
    return bytes.size();
  };
  for (size_t at = fileOffset(imports.VirtualAddress);; at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
    IMAGE_IMPORT_DESCRIPTOR descriptor;
    if (!in(at, sizeof descriptor)) break;
    std::copy_n(bytes.data() + at, sizeof descriptor, reinterpret_cast<char*>(&descriptor));
    if (descriptor.Name == 0) break;
    const size_t name = fileOffset(descriptor.Name);
    if (!in(name, 1)) break;
    std::string text(bytes.data() + name, strnlen(bytes.data() + name, bytes.size() - name));
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    names.insert(text);
  }
  return names;
}

// Each library loaded before WinMain is set up on the main thread before the
// display's thread can start: Calder's start loads only those Wine's bare
// window program loads too, the others (the device's, COM's, the shell's,
// sound's, the picture decoder's) at their first call. A library newly linked
// into Calder shows here until it is delayed as well (panel/main's link).
TEST(ProgramImports, TheStartLoadsOnlyTheLibrariesABareWindowLoadsToo) {
  const std::set<std::string> expected = {"advapi32.dll", "gdi32.dll", "kernel32.dll",
                                          "msvcrt.dll",   "user32.dll", "version.dll"};
  EXPECT_EQ(expected, ImportedLibraries(testsupport::ProgramFolder() + L"Calder.exe"));
}

}  // namespace
