// The stand-in SDK library's exports: every name of the binding order,
// undecorated; the variants that lack one chosen entry point; and what the
// entry points that do nothing here answer.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/standins/StandinsTestSupport.h"

namespace standins_test {
namespace {

std::vector<std::string> BindingOrder() {
  std::vector<std::string> names;
  std::ifstream file("SdkEntryPoints.txt");
  for (std::string line; std::getline(file, line);) {
    // A carriage return left on the line would become part of the name, and no export would match
    // it.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("DLLQX_", 0) == 0) names.push_back(line);
  }
  return names;
}

// The names in a loaded module's export directory.
std::set<std::string> ExportedNames(HMODULE module) {
  std::set<std::string> names;
  auto* base = reinterpret_cast<const unsigned char*>(module);
  auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);  // the headers of this build's width
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  // An RVA of zero means the module has no export directory; going on would read the DOS header as
  // one.
  if (dir.VirtualAddress == 0) return names;
  auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
  auto* nameRvas = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
  for (DWORD i = 0; i < exports->NumberOfNames; ++i) names.insert(reinterpret_cast<const char*>(base + nameRvas[i]));
  return names;
}

std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(Sdk::Get().module(), path, MAX_PATH);
  std::wstring folder = path;
  // Keeps the trailing backslash, so callers append a relative path directly. The folder is that
  // of the loaded SDK library.
  return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

class SdkExports : public VirtualDeviceTest {};

TEST_F(SdkExports, EveryNameOfTheBindingOrderUndecorated) {
  const std::vector<std::string> order = BindingOrder();
  ASSERT_EQ(274u, order.size()) << "SdkEntryPoints.txt beside the tests";
  EXPECT_EQ("DLLQX_GetAP_VersionW", order.front());
  EXPECT_EQ("DLLQX_SetActive_Device", order[6]);
  EXPECT_EQ("DLLQX_UART_SetOnUartReceiveCallback_ById", order.back());

  const std::set<std::string> exported = ExportedNames(Sdk::Get().module());
  // Equal counts plus a hit for each listed name leave no room for extra exports, as long as the
  // list repeats no name.
  EXPECT_EQ(274u, exported.size());
  for (const std::string& name : order) {
    EXPECT_TRUE(exported.count(name)) << name << " is not exported under its plain name";
    EXPECT_NE(nullptr, GetProcAddress(Sdk::Get().module(), name.c_str())) << name;
  }
}

TEST_F(SdkExports, VariantsLackOnlyTheirEntryPoint) {
  const std::vector<std::string> order = BindingOrder();
  ASSERT_EQ(274u, order.size());
  const struct {
    const wchar_t* folder;
    // Counted from 1, so position 3 is order[2].
    size_t position;
  } variants[] = {{L"missing_001", 1}, {L"missing_002", 2}, {L"missing_003", 3}, {L"missing_274", 274}};
  for (const auto& v : variants) {
    SCOPED_TRACE(testing::Message() << "position " << v.position);
    const std::wstring path = ProgramFolder() + L"sdkvariants\\" + v.folder + L"\\DLLQX_UsbAudio72xx_x32.dll";
    HMODULE module = LoadLibraryW(path.c_str());
    ASSERT_NE(nullptr, module) << "variant not built";
    ASSERT_NE(Sdk::Get().module(), module) << "the variant must be a module of its own";
    const std::set<std::string> exported = ExportedNames(module);
    EXPECT_EQ(273u, exported.size());
    EXPECT_EQ(nullptr, GetProcAddress(module, order[v.position - 1].c_str()));
    // Position 3 gives index 3, the fourth name. Position 274 has no successor, so it takes index
    // 272, the 273rd name.
    const size_t neighbour = v.position == 274 ? 272 : v.position;  // index of the next (or previous) name
    EXPECT_NE(nullptr, GetProcAddress(module, order[neighbour].c_str())) << order[neighbour];
    FreeLibrary(module);
  }
}

TEST_F(SdkExports, EntryPointsWithoutAFunctionHereAnswerNotSupported) {
  using TwoArgs = int(WINAPI*)(uintptr_t, uintptr_t);
  using NoArgs = int(WINAPI*)();
  auto version = Sdk::Get().Bind<TwoArgs>("DLLQX_GetDLL_VersionW");
  auto reset3D = Sdk::Get().Bind<NoArgs>("DLLQX_Reset3D");
  ASSERT_TRUE(version && reset3D);
  wchar_t text[64] = {};
  EXPECT_NE(0, version(reinterpret_cast<uintptr_t>(text), 64));
  EXPECT_NE(0, reset3D());
  // A call that answers an error must still reach the device's log.
  EXPECT_EQ(1u, device.CallsOf("DLLQX_GetDLL_VersionW").size()) << "each call is logged";
  EXPECT_EQ(1u, device.CallsOf("DLLQX_Reset3D").size());
}

}  // namespace
}  // namespace standins_test
