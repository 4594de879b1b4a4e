#pragma once
// Signed device-ID lists. Each entry pairs a hardware-ID pattern with its
// signature, the base64 text of the pattern's DES encryption under the
// device-ID key; an entry counts only when its signature decrypts to its own
// pattern. In a pattern an upper-case "X" stands for any character.
//
// Entry text: "pattern,signature", blanks (U+0020) around either part ignored.
// Registry form of a list (a group): HKEY_LOCAL_MACHINE "SOFTWARE\" + group
// name, one REG_SZ value per entry named "1", "2", ... in list order.
#include <map>
#include <string>
#include <vector>

#include "config/IniMgr.h"

// Accepted entries: trimmed pattern -> trimmed signature, ascending pattern;
// equal patterns are all kept, in the order in which they were accepted.
using DeviceIdMap = std::multimap<std::wstring, std::wstring>;

// How a match treats the letters of the stored patterns. The candidate is
// always upper-cased (a-z only); the control panel upper-cases the patterns
// too, the installer compares them as stored.
enum class DeviceIdPatternCase {
  kAsStored,  // a lower-case letter in a pattern never matches, "x" is no wildcard
  kFolded,    // patterns upper-cased first: "x" is a wildcard, lower case matches
};

// 1 when some pattern of ids, taken in map order, has the candidate's length
// and equals it once every position where the pattern holds "X" is set aside;
// 0 otherwise (an empty list included).
int MatchDeviceIdPattern(const DeviceIdMap& ids, const std::wstring& candidate,
                         DeviceIdPatternCase patternCase);

// What both managers hold: the reader of the last load, the raw entry texts
// and the accepted entries.
template <class IniMgrType>
class CDeviceIdMgrCore {
 public:
  CDeviceIdMgrCore() = default;
  CDeviceIdMgrCore(const CDeviceIdMgrCore&) = delete;
  CDeviceIdMgrCore& operator=(const CDeviceIdMgrCore&) = delete;

  // Empties the entry texts and the accepted entries; the reader keeps its file.
  void ClearIds() {
    if (!m_vecIdValues.empty()) m_vecIdValues.clear();
    if (!m_mapIds.empty()) m_mapIds.clear();
  }

  IniMgrType m_IniMgr;                     // reader of the file of the last load
  std::vector<std::wstring> m_vecIdValues;  // raw entry texts of the last load, in file (or registry) order
  DeviceIdMap m_mapIds;                     // accepted entries

 protected:
  ~CDeviceIdMgrCore() = default;
};

class CDeviceIdMgr : public CDeviceIdMgrCore<CIniMgr> {
 public:
  CDeviceIdMgr() = default;
  ~CDeviceIdMgr() { ClearIds(); }

  // Loads one section of an INI file: every value of the section, in file
  // order, is an entry text (a key name that occurs twice gives its first value
  // twice). 0 ok; 1 the file cannot be loaded (the list stays as it was);
  // 2 no section of that name; 3 the section has no keys; 4 decoding stopped at
  // an entry with an empty pattern or signature (the entries before it stay).
  int LoadIdGroupFromConfig(const std::wstring& filePath, const std::wstring& section);

  // Checks each entry text in order and adds the accepted ones to ids. An entry
  // without a comma, or whose signature does not decode, does not decrypt or
  // decrypts to anything but its pattern, is skipped. 0 every entry examined;
  // 1 stopped at an entry with an empty pattern or an empty signature.
  int DecodeIdEntries(const std::vector<std::wstring>& values, DeviceIdMap& ids);

  // Writes the accepted entries as the registry group, and removes the numbered
  // values left from a longer list saved earlier. 0 ok; 1 the key cannot be
  // created or opened (nothing written); 2 a value cannot be written; 3 a value
  // left from an earlier list cannot be removed.
  int SaveIdGroupToRegistry(const std::wstring& group);

  // The control panel's members (panel/device/DeviceLookup.cpp).

  // 1 when an accepted pattern matches the hardware ID (patterns and ID
  // compared upper-cased, "X" or "x" in a pattern matches any character).
  int MatchIdPattern(std::wstring candidate);

  // Reads a registry group for reading only (the key is never created):
  // values "1", "2", ... up to the first one missing. 0 loaded (possibly
  // empty); 1 the key cannot be opened (missing, or no rights; the list stays
  // as it was) or decoding stopped at a malformed entry.
  int LoadIdGroupFromRegistry(const std::wstring& group);
};

namespace DEVICEID_MGR {

// The installer's second list class: it is never filled, and its match
// compares the patterns as stored.
class CDeviceIdMgr : public ::CDeviceIdMgrCore<REGINI_MGR::CIniMgr> {
 public:
  CDeviceIdMgr() = default;
  ~CDeviceIdMgr() { ClearIds(); }

  // Empties each of the three containers.
  void ClearIds() {
    CDeviceIdMgrCore::ClearIds();
    if (!m_mapIds2.empty()) m_mapIds2.clear();
  }

  // 1 when a pattern of m_mapIds matches the upper-cased candidate; a pattern
  // with lower-case letters never matches, and "x" is no wildcard.
  int MatchIdPattern(std::wstring candidate) const {
    return MatchDeviceIdPattern(m_mapIds, candidate, DeviceIdPatternCase::kAsStored);
  }

  DeviceIdMap m_mapIds2;
};

}  // namespace DEVICEID_MGR
