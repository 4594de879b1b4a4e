#pragma once
// The language holder of the main window: a list of language records and a
// list of names. Nothing fills them; the language handling proper is the
// main window's own.
#include <string>
#include <vector>

class CLanguage;

class MultiLanguage {
 public:
  MultiLanguage() = default;
  ~MultiLanguage() {
    m_Names.clear();  // the name list first, then the record list
    m_Languages.clear();
  }
  MultiLanguage(const MultiLanguage&) = delete;
  MultiLanguage& operator=(const MultiLanguage&) = delete;

  std::vector<CLanguage*> m_Languages;
  std::vector<std::wstring> m_Names;
};
