#include "config/DeviceIdMgr.h"

#include <windows.h>

#include <cwchar>

#include "config/DesCrypt.h"
#include "config/RegistryHelpers.h"

namespace {

constexpr int PLAIN_CAPACITY = 4096;  // decrypted signature, a zero byte after it
constexpr int VALUE_NAME_CHARS = 16;

// a-z raised to A-Z; every other character stays (what toupper does in the
// runtime's default locale for characters below 256).
std::wstring UpperAscii(std::wstring text) {
  for (wchar_t& ch : text) {
    if (ch >= L'a' && ch <= L'z') ch = static_cast<wchar_t>(ch - L'a' + L'A');
  }
  return text;
}

// Removes U+0020 at both ends; no other character.
std::wstring TrimBlanks(const std::wstring& text) {
  const size_t first = text.find_first_not_of(L' ');
  if (first == std::wstring::npos) return std::wstring();
  const size_t last = text.find_last_not_of(L' ');
  return text.substr(first, last - first + 1);
}

// True when the signature decrypts to exactly the pattern's code units.
bool SignatureMatchesPattern(CDesKeySession& key, const std::wstring& pattern, const std::wstring& signature) {
  // Narrowed to 8-bit text, each character keeping its low 8 bits.
  std::string narrow(signature.size(), '\0');
  for (size_t i = 0; i < signature.size(); ++i) narrow[i] = static_cast<char>(signature[i] & 0xFF);

  unsigned char plain[PLAIN_CAPACITY + 1] = {};
  int nPlain = PLAIN_CAPACITY;
  if (DecryptConfigValue(key, narrow.data(), static_cast<int>(narrow.size()), plain, &nPlain) != 0) return false;
  if (nPlain < 0 || nPlain > PLAIN_CAPACITY) return false;
  plain[nPlain] = 0;

  // The plain text runs to its first zero byte; each byte widens as a signed
  // 8-bit value, so bytes 0x80-0xFF never equal a pattern character below 0x80.
  std::wstring widened;
  for (int i = 0; i < nPlain && plain[i] != 0; ++i) {
    widened += static_cast<wchar_t>(static_cast<unsigned short>(static_cast<signed char>(plain[i])));
  }
  return widened == pattern;
}

// True when name is a value name "n" of a group with n above count.
bool IsNumberAbove(const wchar_t* name, size_t count) {
  const size_t length = std::wcslen(name);
  if (length == 0 || name[0] == L'0') return false;
  for (size_t i = 0; i < length; ++i) {
    if (name[i] < L'0' || name[i] > L'9') return false;
  }
  if (length > 9) return true;  // no list comes near a billion entries
  return std::wcstoul(name, nullptr, 10) > count;
}

// Deletes the values "count + 1", "count + 2", ... that an earlier, longer
// list left in the key. False when one of them cannot be removed.
bool RemoveValuesAbove(HKEY hKey, size_t count) {
  std::vector<std::wstring> stale;
  for (DWORD index = 0;; ++index) {
    wchar_t name[VALUE_NAME_CHARS] = {};
    DWORD nameChars = VALUE_NAME_CHARS;
    const LONG status = RegEnumValueW(hKey, index, name, &nameChars, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status == ERROR_MORE_DATA) continue;  // a long name is none of ours
    if (status != ERROR_SUCCESS) return false;
    if (IsNumberAbove(name, count)) stale.push_back(name);
  }
  for (const std::wstring& name : stale) {
    const LONG status = RegDeleteValueW(hKey, name.c_str());
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return false;
  }
  return true;
}

}  // namespace

int MatchDeviceIdPattern(const DeviceIdMap& ids, const std::wstring& candidate,
                         DeviceIdPatternCase patternCase) {
  const std::wstring upperCandidate = UpperAscii(candidate);
  for (const auto& [storedPattern, signature] : ids) {
    if (storedPattern.size() != candidate.size()) continue;
    const std::wstring pattern =
        patternCase == DeviceIdPatternCase::kFolded ? UpperAscii(storedPattern) : storedPattern;
    std::wstring masked = upperCandidate;
    for (size_t i = 0; i < pattern.size(); ++i) {
      if (pattern[i] == L'X') masked[i] = L'X';
    }
    if (masked == pattern) return 1;
  }
  return 0;
}

int CDeviceIdMgr::DecodeIdEntries(const std::vector<std::wstring>& values, DeviceIdMap& ids) {
  // One cryptographic context and key for the whole list.
  CDesKeySession key(reinterpret_cast<const unsigned char*>(g_szDeviceIdKey), DEVICEID_KEY_LENGTH);
  for (const std::wstring& text : values) {
    const size_t comma = text.find(L',');
    if (comma == std::wstring::npos) continue;
    std::wstring pattern = TrimBlanks(text.substr(0, comma));
    std::wstring signature = TrimBlanks(text.substr(comma + 1));
    if (pattern.empty() || signature.empty()) return 1;
    if (!SignatureMatchesPattern(key, pattern, signature)) continue;
    ids.emplace(std::move(pattern), std::move(signature));
  }
  return 0;
}

int CDeviceIdMgr::LoadIdGroupFromConfig(const std::wstring& filePath, const std::wstring& section) {
  if (m_IniMgr.LoadFromFile(filePath) != 0) return 1;
  ClearIds();
  if (!m_IniMgr.HasSection(section)) return 2;
  std::vector<std::wstring> keys;
  m_IniMgr.GetSectionKeys(section, &keys);
  if (keys.empty()) return 3;
  for (const std::wstring& key : keys) m_vecIdValues.push_back(m_IniMgr.GetIniValue(section, key));
  return DecodeIdEntries(m_vecIdValues, m_mapIds) != 0 ? 4 : 0;
}

int CDeviceIdMgr::SaveIdGroupToRegistry(const std::wstring& group) {
  HKEY hKey = OpenSoftwareKey(group, true);
  if (hKey == nullptr) return 1;
  int nResult = 0;
  size_t counter = 1;
  for (const auto& [pattern, signature] : m_mapIds) {
    wchar_t name[VALUE_NAME_CHARS] = {};
    std::swprintf(name, VALUE_NAME_CHARS, L"%d", static_cast<int>(counter));
    const std::wstring data = pattern + L"," + signature;
    if (RegSetValueExW(hKey, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                       static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))) != ERROR_SUCCESS) {
      nResult = 2;
      break;
    }
    ++counter;
  }
  // An entry dropped from the configuration must not stay accepted through a
  // value of an earlier, longer list.
  if (nResult == 0 && !RemoveValuesAbove(hKey, m_mapIds.size())) nResult = 3;
  RegCloseKey(hKey);
  return nResult;
}
