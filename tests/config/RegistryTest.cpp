// Registry writers against the real registry, WoW64 redirection and the
// machine's architecture.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "config/RegistryHelpers.h"
#include "config/Wow64Helpers.h"

namespace {

// Both keys sit under HKEY_LOCAL_MACHINE\SOFTWARE, so the test process needs the right to write
// there. The second is a child of the first, which fixes the order of deletion in Remove.
const wchar_t kTestKey[] = L"CalderConfigTests";
const wchar_t kTestSubKey[] = L"CalderConfigTests\\Values";

class RegistryTest : public testing::Test {
 protected:
  void SetUp() override { Remove(); }
  void TearDown() override { Remove(); }
  // RegDeleteKeyW refuses a key that still has subkeys, so Values has to go before its parent. The
  // results are ignored because the keys are normally absent in SetUp. Running before and after a
  // test also clears what an aborted run left behind.
  static void Remove() {
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, (std::wstring(L"SOFTWARE\\") + kTestSubKey).c_str());
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, (std::wstring(L"SOFTWARE\\") + kTestKey).c_str());
  }
  // Type and raw bytes of a value; false when missing.
  static bool Read(const wchar_t* key, const wchar_t* name, DWORD* type, std::wstring* bytes,
                   DWORD* size) {
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, (std::wstring(L"SOFTWARE\\") + key).c_str(), 0,
                      KEY_READ, &h) != ERROR_SUCCESS) {
      return false;
    }
    // Room for 256 characters. The size goes into the query as a capacity in bytes, 512, and comes
    // back as the stored byte count.
    wchar_t data[256] = {};
    *size = sizeof(data);
    const LONG r = RegQueryValueExW(h, name, nullptr, type, reinterpret_cast<BYTE*>(data), size);
    RegCloseKey(h);
    // Bytes become wchar_t units and a stored terminator is kept as a character, so a REG_SZ "x"
    // of 4 bytes comes back as two units.
    bytes->assign(data, *size / sizeof(wchar_t));
    return r == ERROR_SUCCESS;
  }
};

TEST_F(RegistryTest, StringCreatesTheKeyAndStoresTheTerminator) {
  EXPECT_EQ(0, WriteRegString(kTestSubKey, L"Name", L"VID_1D6F&PID_72A4"));
  DWORD type = 0, size = 0;
  std::wstring data;
  ASSERT_TRUE(Read(kTestSubKey, L"Name", &type, &data, &size));
  EXPECT_EQ(DWORD(REG_SZ), type);
  // 17 characters at 2 bytes plus 2 bytes for the terminator make 36.
  EXPECT_EQ(DWORD(2 * 17 + 2), size);
  // The explicit length 18 takes the literal's own terminator into the expected string.
  EXPECT_EQ(std::wstring(L"VID_1D6F&PID_72A4", 18), data);

  // An empty text stores just the terminator; a second write replaces the value.
  EXPECT_EQ(0, WriteRegString(kTestSubKey, L"Empty", L""));
  ASSERT_TRUE(Read(kTestSubKey, L"Empty", &type, &data, &size));
  EXPECT_EQ(DWORD(2), size);
  EXPECT_EQ(0, WriteRegString(kTestSubKey, L"Name", L"x"));
  ASSERT_TRUE(Read(kTestSubKey, L"Name", &type, &data, &size));
  EXPECT_EQ(std::wstring(L"x", 2), data);
}

TEST_F(RegistryTest, Dword) {
  // The top bit is set, so a writer that passed the number through a signed or narrower type could
  // show up here.
  EXPECT_EQ(0, WriteRegDword(kTestKey, L"VoiceMagicLevel", 0x80000003u));
  DWORD type = 0, size = 0;
  std::wstring data;
  ASSERT_TRUE(Read(kTestKey, L"VoiceMagicLevel", &type, &data, &size));
  EXPECT_EQ(DWORD(REG_DWORD), type);
  ASSERT_EQ(DWORD(4), size);
  DWORD value = 0;
  // The size assertion above must hold first: four bytes are exactly the two wchar_t units copied
  // here.
  memcpy(&value, data.data(), 4);
  EXPECT_EQ(0x80000003u, value);
}

TEST_F(RegistryTest, KeyThatCannotBeCreatedIsReported) {
  // A key name longer than the registry allows cannot be created; the writer
  // says so instead of writing through a handle it never got.
  const std::wstring tooLong = std::wstring(kTestKey) + L"\\" + std::wstring(300, L'k');
  EXPECT_EQ(REG_WRITE_NO_KEY, WriteRegDword(tooLong, L"v", 1));
  EXPECT_EQ(REG_WRITE_NO_KEY, WriteRegString(tooLong, L"v", L"1"));
}

// The machine type of a PE file, or 0.
WORD MachineOf(const std::wstring& path) {
  FILE* f = nullptr;
  if (_wfopen_s(&f, path.c_str(), L"rb") != 0 || !f) return 0;
  unsigned char head[4096] = {};
  const size_t n = fread(head, 1, sizeof(head), f);
  fclose(f);
  // The DOS header is 0x40 bytes long, and its last four bytes, at 0x3C, hold the offset of the PE
  // header.
  if (n < 0x40) return 0;
  DWORD pe = 0;
  memcpy(&pe, head + 0x3C, 4);
  // The machine field follows the 4-byte PE signature and is 2 bytes long. With pe = 0x80 it
  // occupies 0x84 and 0x85, so at least 0x86 bytes must have been read.
  if (pe + 6 > n) return 0;
  WORD machine = 0;
  memcpy(&machine, head + pe + 4, 2);
  return machine;
}

TEST(Wow64, RedirectionSwitchesAndArchitecture) {
  int bits = 77, copy = 77;
  ASSERT_EQ(0, GetNativeOsBitness(&bits, &copy));
  EXPECT_EQ(bits, copy);

  BOOL wow64 = FALSE;
  IsWow64Process(GetCurrentProcess(), &wow64);
  if (!wow64) GTEST_SKIP() << "not running under WoW64: nothing is redirected";
  EXPECT_EQ(1, bits);

  wchar_t system[MAX_PATH] = {};
  GetSystemDirectoryW(system, MAX_PATH);
  // The same path is opened three times below; redirection acts when the file is opened, so the
  // text stays equal while the file behind it changes.
  const std::wstring kernel = std::wstring(system) + L"\\kernel32.dll";
  EXPECT_EQ(IMAGE_FILE_MACHINE_I386, MachineOf(kernel)) << "redirected to the 32-bit folder";
  void* old = nullptr;
  EXPECT_NE(0, DisableWow64Redirection(&old));
  // Kept in a local so that redirection is restored before the expectation on it runs.
  const WORD native = MachineOf(kernel);
  EXPECT_NE(0, RevertWow64Redirection(old));
  EXPECT_EQ(IMAGE_FILE_MACHINE_AMD64, native) << "the machine's own system folder";
  EXPECT_EQ(IMAGE_FILE_MACHINE_I386, MachineOf(kernel)) << "redirection is back on";
}

}  // namespace
