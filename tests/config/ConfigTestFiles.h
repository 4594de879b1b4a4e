#pragma once
// Scratch files for the configuration tests: a fresh folder per test program
// run under the temp folder, removed again at the end.
#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/TestFiles.h"

namespace cfgtest {

// The scratch folder, with a trailing backslash; made on first use.
const std::wstring& ScratchFolder();

// Writes bytes to ScratchFolder() + name and returns the full path.
std::wstring WriteBytes(const std::wstring& name, const std::vector<unsigned char>& bytes);
std::wstring WriteBytes(const std::wstring& name, const std::string& bytes);

using testsupport::Narrow;

// Bytes placed at the very end of a readable page, followed by a page that
// cannot be read: any read past the last byte ends the test program.
class GuardedBytes {
 public:
  explicit GuardedBytes(const std::vector<unsigned char>& bytes);
  ~GuardedBytes();
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;
  const unsigned char* data() const { return m_pData; }
  size_t size() const { return m_nSize; }

 private:
  unsigned char* m_pBase = nullptr;
  const unsigned char* m_pData = nullptr;
  size_t m_nSize = 0;
};

}  // namespace cfgtest
