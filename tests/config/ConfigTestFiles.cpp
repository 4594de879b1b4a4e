/*
 * Keeps the tests' files in one scratch folder that lives until the program ends, and lays out
 * byte blocks so that reading past their end faults.
 */
#include "ConfigTestFiles.h"

#include <cstring>

namespace cfgtest {

const std::wstring& ScratchFolder() {
  static const testsupport::TempFolder scratch(L"cfgtests");
  return scratch.Path();
}

std::wstring WriteBytes(const std::wstring& name, const std::vector<unsigned char>& bytes) {
  return WriteBytes(name, std::string(bytes.begin(), bytes.end()));
}

std::wstring WriteBytes(const std::wstring& name, const std::string& bytes) {
  const std::wstring path = ScratchFolder() + name;
  testsupport::WriteFile(path, bytes);
  return path;
}

GuardedBytes::GuardedBytes(const std::vector<unsigned char>& bytes) : m_nSize(bytes.size()) {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  const size_t page = info.dwPageSize;
  // The added page gives even empty input a readable one. With 4096-byte pages, 10 bytes take one
  // page and start at offset 4086; 4096 bytes take two and start at 4096.
  const size_t readable = (bytes.size() / page + 1) * page;
  m_pBase = static_cast<unsigned char*>(
      VirtualAlloc(nullptr, readable + page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  DWORD old = 0;
  VirtualProtect(m_pBase + readable, page, PAGE_NOACCESS, &old);
  unsigned char* start = m_pBase + readable - bytes.size();
  if (!bytes.empty()) memcpy(start, bytes.data(), bytes.size());
  m_pData = start;
}

GuardedBytes::~GuardedBytes() { VirtualFree(m_pBase, 0, MEM_RELEASE); }

}  // namespace cfgtest
