// Device-ID groups and DWORD values in the registry: saving, reading back,
// groups with gaps, and reading with the rights of an ordinary user.
#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>

#include <string>
#include <utility>
#include <vector>

#include "config/DeviceIdMgr.h"
#include "panel/device/DeviceLookup.h"
#include "tests/deviceid/DeviceIdTestSupport.h"
#include "tests/support/ReadOnlyKey.h"

namespace {

using deviceid_test::DeleteMachineKey;
using deviceid_test::MachineKeyExists;
using deviceid_test::SetMachineString;
using deviceid_test::SignedEntry;

// The helpers put "SOFTWARE\" in front of these names. The fixture deletes all three keys around
// each of its tests, so a further test key has to be added to its list.
const wchar_t kGroup[] = L"CalderTest DeviceId Group";
const wchar_t kValues[] = L"CalderTest Values";
const wchar_t kMissing[] = L"CalderTest Missing Key";

// Two digits keep text order equal to number order up to 99: Pattern(1) contains PID_7201,
// Pattern(12) contains PID_7212. Tests below rely on this when they expect entries in the order 1,
// 2, 3.
std::wstring Pattern(int n) {
  wchar_t text[64] = {};
  swprintf(text, 64, L"USB\\VID_1D6F&PID_72%02d&REV_XXXX&MI_00", n);
  return text;
}

// A manager holding the signed entries of Pattern(1) .. Pattern(count).
void FillList(CDeviceIdMgr& mgr, int count) {
  std::vector<std::wstring> values;
  for (int n = 1; n <= count; ++n) values.push_back(SignedEntry(Pattern(n)));
  mgr.ClearIds();
  // A failing ASSERT leaves just this function, not the calling test, and it needs a function that
  // returns void.
  ASSERT_EQ(0, mgr.DecodeIdEntries(values, mgr.m_mapIds));
  // The count is checked besides the result, because a badly signed entry is dropped while the
  // decoding still returns 0, as GroupReadingTable expects.
  ASSERT_EQ(static_cast<size_t>(count), mgr.m_mapIds.size());
}

struct StoredValue {
  LONG status;
  DWORD type;
  DWORD bytes;
  std::wstring text;
};

StoredValue ReadStored(const std::wstring& key, const std::wstring& name) {
  StoredValue v{ERROR_FILE_NOT_FOUND, 0, 0, L""};
  wchar_t buffer[2048] = {};
  v.bytes = sizeof buffer;
  // RRF_NOEXPAND keeps a REG_EXPAND_SZ value unexpanded and reported under its own type. When the
  // value is missing, the buffer keeps its zeros and the text comes out empty.
  v.status = RegGetValueW(HKEY_LOCAL_MACHINE, (L"SOFTWARE\\" + key).c_str(), name.c_str(), RRF_RT_ANY | RRF_NOEXPAND,
                          &v.type, buffer, &v.bytes);
  v.text = buffer;
  return v;
}

class DeviceIdRegistry : public testing::Test {
 protected:
  // Cleans up first, since a run that was killed never reached its own TearDown and would leave
  // numbered values for this one to read.
  void SetUp() override { TearDown(); }
  void TearDown() override {
    for (const wchar_t* key : {kGroup, kValues, kMissing}) DeleteMachineKey(key);
  }
};

TEST_F(DeviceIdRegistry, SavedGroupReadsBackAsTheSameList) {
  CDeviceIdMgr saved;
  FillList(saved, 3);
  ASSERT_EQ(0, saved.SaveIdGroupToRegistry(kGroup));

  int n = 1;
  for (const auto& [pattern, signature] : saved.m_mapIds) {
    const StoredValue v = ReadStored(kGroup, std::to_wstring(n++));
    ASSERT_EQ(ERROR_SUCCESS, v.status);
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), v.type);
    EXPECT_EQ(pattern + L"," + signature, v.text);
    EXPECT_EQ((v.text.size() + 1) * 2, v.bytes) << "terminating zero stored";
  }

  CDeviceIdMgr loaded;
  ASSERT_EQ(0, loaded.LoadIdGroupFromRegistry(kGroup));
  // m_vecIdValues has the strings as read, m_mapIds the pairs of pattern and signature decoded
  // from them.
  EXPECT_EQ(3u, loaded.m_vecIdValues.size());
  EXPECT_EQ(saved.m_mapIds, loaded.m_mapIds);
}

TEST_F(DeviceIdRegistry, ShorterListRemovesValuesOfTheLongerOne) {
  CDeviceIdMgr mgr;
  FillList(mgr, 5);
  ASSERT_EQ(0, mgr.SaveIdGroupToRegistry(kGroup));
  SetMachineString(kGroup, L"Comment", L"not a numbered value");
  // Listed before the numbered values, with a name longer than theirs can be.
  SetMachineString(kGroup, L"0 note on the list above", L"kept");

  // Five entries were saved as values 1 to 5. Saving three must also delete 4 and 5: reading goes
  // on to the first gap, so leftovers would follow 1 to 3 and be accepted again.
  FillList(mgr, 3);
  ASSERT_EQ(0, mgr.SaveIdGroupToRegistry(kGroup));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, ReadStored(kGroup, L"4").status);
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, ReadStored(kGroup, L"5").status);
  EXPECT_EQ(ERROR_SUCCESS, ReadStored(kGroup, L"Comment").status);
  EXPECT_EQ(ERROR_SUCCESS, ReadStored(kGroup, L"0 note on the list above").status);

  CDeviceIdMgr loaded;
  ASSERT_EQ(0, loaded.LoadIdGroupFromRegistry(kGroup));
  EXPECT_EQ(3u, loaded.m_mapIds.size());
  EXPECT_EQ(0, loaded.MatchIdPattern(Pattern(5))) << "an entry dropped from the list is no longer accepted";

  // Saving an empty list succeeds and takes value 1 away too, so a later read stops at once with
  // no entries.
  CDeviceIdMgr empty;
  ASSERT_EQ(0, empty.SaveIdGroupToRegistry(kGroup));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, ReadStored(kGroup, L"1").status);
}

struct GroupCase {
  const char* what;
  std::vector<std::pair<std::wstring, std::wstring>> values;  // name, data
  int result;
  std::vector<std::wstring> patterns;  // accepted afterwards
};

TEST_F(DeviceIdRegistry, GroupReadingTable) {
  const std::wstring tooLong(1100, L'A');  // 2202 bytes: more than a value may hold
  // A wrong signature costs its own entry: value 1 is dropped, value 2 accepted, result 0. An
  // empty signature ends the decoding with result 1: value 1 stays accepted and value 3 is not
  // reached. A gap or an overlong value ends the reading but still gives 0.
  const GroupCase cases[] = {
      {"values 1, 2 and 4: read up to the gap",
       {{L"1", SignedEntry(Pattern(1))}, {L"2", SignedEntry(Pattern(2))}, {L"4", SignedEntry(Pattern(4))}},
       0,
       {Pattern(1), Pattern(2)}},
      {"no value 1", {{L"2", SignedEntry(Pattern(2))}}, 0, {}},
      {"a value too long ends the reading",
       {{L"1", SignedEntry(Pattern(1))}, {L"2", tooLong}, {L"3", SignedEntry(Pattern(3))}},
       0,
       {Pattern(1)}},
      {"a badly signed entry is dropped",
       {{L"1", Pattern(1) + L"," + deviceid_test::SignatureOf(Pattern(2))}, {L"2", SignedEntry(Pattern(2))}},
       0,
       {Pattern(2)}},
      {"an empty signature stops the decoding",
       {{L"1", SignedEntry(Pattern(1))}, {L"2", Pattern(2) + L","}, {L"3", SignedEntry(Pattern(3))}},
       1,
       {Pattern(1)}},
  };
  for (const GroupCase& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteMachineKey(kGroup);
    SetMachineString(kGroup, L"Comment", L"");
    for (const auto& [name, data] : c.values) SetMachineString(kGroup, name, data);

    CDeviceIdMgr mgr;
    // This entry is in none of the expected lists: once the group key can be opened, its content
    // replaces the list, even when the decoding stops with 1.
    mgr.m_mapIds.emplace(L"earlier", L"entry");
    EXPECT_EQ(c.result, mgr.LoadIdGroupFromRegistry(kGroup));
    std::vector<std::wstring> patterns;
    for (const auto& [p, s] : mgr.m_mapIds) patterns.push_back(p);
    EXPECT_EQ(c.patterns, patterns);
  }
}

// A value that fills the 2048 bytes read with no terminating zero is read as
// its 1024 characters, the last one included; the entry is blank-padded in
// front so that its signature ends in the last character.
TEST_F(DeviceIdRegistry, ValueFillingTheReadWithoutTerminatorIsReadWhole) {
  const std::wstring entry = SignedEntry(Pattern(7));
  ASSERT_LT(entry.size(), 1024u);
  const std::wstring full = std::wstring(1024 - entry.size(), L' ') + entry;
  HKEY key = nullptr;
  // Written by hand because SetMachineString stores the terminating zero with every string.
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, (std::wstring(L"SOFTWARE\\") + kGroup).c_str(), 0,
                                           nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  // Given with a character after the counted bytes: the system adds a
  // terminator to a string whose next character is one.
  const std::wstring given = full + L"!";
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, L"1", 0, REG_SZ, reinterpret_cast<const BYTE*>(given.c_str()),
                                          static_cast<DWORD>(full.size() * sizeof(wchar_t))));
  // With no data buffer the query returns just the size. An added terminator would make it 2050,
  // and the full read would no longer be tested.
  DWORD storedBytes = 0;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, L"1", nullptr, nullptr, nullptr, &storedBytes));
  ASSERT_EQ(2048u, storedBytes) << "stored with no terminator";
  SetMachineString(kGroup, L"2", SignedEntry(Pattern(8)));
  RegCloseKey(key);

  CDeviceIdMgr mgr;
  ASSERT_EQ(0, mgr.LoadIdGroupFromRegistry(kGroup));
  ASSERT_EQ(2u, mgr.m_vecIdValues.size());
  EXPECT_EQ(full, mgr.m_vecIdValues[0]);
  EXPECT_EQ(1, mgr.MatchIdPattern(Pattern(7)));
  EXPECT_EQ(1, mgr.MatchIdPattern(Pattern(8))) << "the reading ended at the full value";
}

TEST_F(DeviceIdRegistry, MissingGroupIsNotCreatedAndKeepsTheList) {
  CDeviceIdMgr mgr;
  mgr.m_mapIds.emplace(L"earlier", L"entry");
  // A key with no value 1 gives 0 and an empty list; a missing key gives 1 and leaves the list
  // alone.
  EXPECT_EQ(1, mgr.LoadIdGroupFromRegistry(kMissing));
  EXPECT_EQ(1u, mgr.m_mapIds.size());
  EXPECT_FALSE(MachineKeyExists(kMissing));
  // Had the first read created the key, this one would find it empty and return 0.
  EXPECT_EQ(1, mgr.LoadIdGroupFromRegistry(kMissing)) << "a second read finds no key either";
}

struct DwordCase {
  const char* what;
  DWORD type;
  std::vector<BYTE> data;  // empty: the value is not written
  int result;
  DWORD value;
};

TEST_F(DeviceIdRegistry, ReadRegDwordTable) {
  // The bytes are stored lowest first, so 78 56 34 12 reads as 0x12345678. Result 2 covers both a
  // missing value and one of another type, even one with the 4 bytes of a DWORD.
  const DwordCase cases[] = {
      {"REG_DWORD", REG_DWORD, {0x78, 0x56, 0x34, 0x12}, 0, 0x12345678},
      {"missing value", REG_DWORD, {}, 2, 0},
      {"REG_SZ of one character fits in 4 bytes but is no number", REG_SZ, {'7', 0, 0, 0}, 2, 0},
      {"REG_BINARY of 4 bytes", REG_BINARY, {1, 0, 0, 0}, 2, 0},
      {"REG_QWORD", REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0}, 2, 0},
  };
  for (const DwordCase& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteMachineKey(kValues);
    // Makes the key exist in the case that writes no Level value; without it that case would
    // return 1 for a missing key instead of 2.
    SetMachineString(kValues, L"Other", L"x");
    if (!c.data.empty()) {
      ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueW(HKEY_LOCAL_MACHINE, (std::wstring(L"SOFTWARE\\") + kValues).c_str(),
                                               L"Level", c.type, c.data.data(), static_cast<DWORD>(c.data.size())));
    }
    DWORD value = 0xDEADBEEF;
    EXPECT_EQ(c.result, ReadRegDword(kValues, L"Level", &value));
    EXPECT_EQ(c.result == 0 ? c.value : 0xDEADBEEF, value);
  }
}

TEST_F(DeviceIdRegistry, ReadRegDwordOfMissingKeyDoesNotCreateIt) {
  DWORD value = 5;
  EXPECT_EQ(1, ReadRegDword(kMissing, L"Level", &value));
  EXPECT_EQ(1, ReadRegDword(kMissing, L"Level", &value));
  EXPECT_EQ(5u, value);
  EXPECT_FALSE(MachineKeyExists(kMissing));
}

// HKEY_LOCAL_MACHINE as an ordinary user sees it: for the length of the test
// it stands for a key of our own whose "SOFTWARE" key and group may be read
// but neither written nor given new keys.
class StandardUserMachine : public testing::Test {
 protected:
  static constexpr const wchar_t* kRoot = L"Software\\CalderTest\\Machine";

  // Everything is written while the keys are still writable, then both are made read-only:
  // SOFTWARE against new keys beneath it, the group key against changes to its values. The group
  // shares its key with the Level value, so one setup serves both readers.
  void SetUp() override {
    RemoveRoot();
    const std::wstring software = std::wstring(kRoot) + L"\\SOFTWARE";
    const std::wstring values = software + L"\\" + kValues;
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, values.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, &key, nullptr));
    const DWORD level = 9;
    RegSetValueExW(key, L"Level", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&level), sizeof level);
    const std::wstring entry = SignedEntry(Pattern(1));
    RegSetValueExW(key, L"1", 0, REG_SZ, reinterpret_cast<const BYTE*>(entry.c_str()),
                   static_cast<DWORD>((entry.size() + 1) * 2));
    RegCloseKey(key);
    ReadOnly(software);
    ReadOnly(values);
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, kRoot, 0, KEY_READ, &root_));
  }

  // The override holds for the whole process, so it is ended here too, for a test that stopped
  // between BeginOverride and EndOverride; otherwise later tests would take this key for the
  // machine key.
  void TearDown() override {
    EndOverride();
    if (root_ != nullptr) RegCloseKey(root_);
    RemoveRoot();
  }

  // The cryptographic provider finds its own settings in the real machine
  // key, so signatures are checked only outside the override.
  void BeginOverride() { ASSERT_EQ(ERROR_SUCCESS, RegOverridePredefKey(HKEY_LOCAL_MACHINE, root_)); }
  void EndOverride() { RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr); }

  static void ReadOnly(const std::wstring& path) { testsupport::MakeUserKeyReadOnly(path); }

  static void RemoveRoot() { RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\CalderTest"); }

  static bool UserKeyExists(const std::wstring& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }

  HKEY root_ = nullptr;
};

TEST_F(StandardUserMachine, ReadsWorkWithReadRightsOnly) {
  BeginOverride();
  DWORD value = 0;
  EXPECT_EQ(0, ReadRegDword(kValues, L"Level", &value));
  CDeviceIdMgr mgr;
  // The result is not checked: signatures cannot be relied on under the override, so the test
  // looks at the strings as read.
  mgr.LoadIdGroupFromRegistry(kValues);
  EndOverride();

  EXPECT_EQ(9u, value);
  // Signing the same pattern again has to give the same text, as this entry is made anew for the
  // comparison.
  ASSERT_EQ(std::vector<std::wstring>{SignedEntry(Pattern(1))}, mgr.m_vecIdValues) << "the group was read";
}

TEST_F(StandardUserMachine, ReadOfMissingKeyLeavesTheRegistryUnchanged) {
  CDeviceIdMgr mgr;
  // Filled before the override begins, because FillList checks signatures.
  FillList(mgr, 1);
  BeginOverride();
  DWORD value = 3;
  EXPECT_EQ(1, ReadRegDword(kMissing, L"Level", &value));
  EXPECT_EQ(1, mgr.LoadIdGroupFromRegistry(kMissing));
  EndOverride();

  EXPECT_EQ(3u, value);
  EXPECT_EQ(1u, mgr.m_mapIds.size()) << "the list stays as it was";
  EXPECT_FALSE(UserKeyExists(std::wstring(kRoot) + L"\\SOFTWARE\\" + kMissing));
}

TEST_F(StandardUserMachine, SaveWithoutWriteRightsIsReported) {
  CDeviceIdMgr mgr;
  FillList(mgr, 2);
  BeginOverride();
  const int result = mgr.SaveIdGroupToRegistry(kValues);
  CDeviceIdMgr check;
  // Read under the override to see the same key that refused the save. It has one entry from
  // SetUp; a save of two entries would have made it two.
  check.LoadIdGroupFromRegistry(kValues);
  EndOverride();

  EXPECT_EQ(1, result) << "the group key cannot be opened for writing";
  EXPECT_EQ(1u, check.m_vecIdValues.size()) << "nothing was written";
}

}  // namespace
