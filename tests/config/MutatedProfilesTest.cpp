// Profiles damaged the ways a file on a user's disk gets damaged (cut short,
// bytes changed, control characters, headers doubled and broken), made from
// the shipped default profile and saved ones by a fixed seed. For each file
// the document must find every section and key where the system's profile
// reader finds it, with the same value; and a save through the document, as
// the control panel saves, followed by a load through the system's reader,
// must find every key the save wrote and lose no value the reader found before,
// and the saved file must read in the encoding it was saved in.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ConfigTestFiles.h"
#include "config/IniDocument.h"
#include "config/ProfileIni.h"

namespace {

// splitmix64: the same numbers on every run and every build.
class Random {
 public:
  explicit Random(uint64_t seed) : m_state(seed) {}
  uint64_t Next() {
    uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  size_t Below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(Next() % n); }
  bool OneIn(size_t n) { return Below(n) == 0; }

 private:
  uint64_t m_state;
};

std::string Escape(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) {
    const unsigned u = static_cast<uint16_t>(c);
    if (u >= 0x20 && u < 0x7F && u != '\\') {
      out += static_cast<char>(u);
    } else {
      char hex[12];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      out += hex;
    }
  }
  return out;
}

std::string EscapeBytes(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

// ASCII letters without case: how the reader compares names.
std::wstring Folded(std::wstring name) {
  for (wchar_t& c : name) {
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c + 32);
  }
  return name;
}

bool IsReaderBlank(wchar_t c) { return (c >= L'\t' && c <= L'\r') || c == L' ' || c == L'\x1A'; }

std::wstring Trimmed(const std::wstring& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsReaderBlank(text[begin])) ++begin;
  while (end > begin && IsReaderBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

const wchar_t kMissing[] = L"\x01<missing>\x02";

// What the system's reader finds in one file. The sections come from the
// reader's section lists (a key read on its own costs a file open under
// Wine; a list costs the same for the whole section); a key's answer is its
// first entry in the first section of that name, with one pair of enclosing
// quotes dropped, as the key reader answers. Entries that begin with ";" are
// left out of the lists, so such names are not asked.
class SystemProfile {
 public:
  explicit SystemProfile(const std::wstring& path) : m_path(path) {
    static std::vector<wchar_t> buffer(1 << 16);
    const DWORD length = GetPrivateProfileSectionNamesW(buffer.data(), DWORD(buffer.size()), path.c_str());
    for (const wchar_t* p = buffer.data(); p < buffer.data() + length && *p != L'\0'; p += wcslen(p) + 1) {
      m_names.emplace_back(p);
    }
    for (const std::wstring& name : m_names) {
      if (m_sections.count(Folded(name))) continue;
      std::vector<std::wstring>& entries = m_sections[Folded(name)];
      const DWORD n = GetPrivateProfileSectionW(name.c_str(), buffer.data(), DWORD(buffer.size()), path.c_str());
      for (const wchar_t* p = buffer.data(); p < buffer.data() + n && *p != L'\0'; p += wcslen(p) + 1) {
        entries.emplace_back(p);
      }
    }
  }

  const std::vector<std::wstring>& SectionNames() const { return m_names; }

  // The names of the keys of the first section of that name.
  std::vector<std::wstring> KeyNames(const std::wstring& section) const {
    std::vector<std::wstring> keys;
    const auto found = m_sections.find(Folded(section));
    if (found == m_sections.end()) return keys;
    for (const std::wstring& entry : found->second) keys.push_back(entry.substr(0, entry.find(L'=')));
    return keys;
  }

  // The value the key reader gives, or kMissing.
  std::wstring Answer(const std::wstring& section, const std::wstring& key) const {
    const auto found = m_sections.find(Folded(Trimmed(section)));
    if (found == m_sections.end()) return kMissing;
    const std::wstring name = Folded(Trimmed(key));
    for (const std::wstring& entry : found->second) {
      const size_t eq = entry.find(L'=');
      if (Folded(entry.substr(0, eq)) != name) continue;
      if (eq == std::wstring::npos) return kMissing;
      std::wstring value = entry.substr(eq + 1);
      if (value.size() >= 2 && (value[0] == L'"' || value[0] == L'\'') && value.back() == value[0]) {
        value = value.substr(1, value.size() - 2);
      }
      return value;
    }
    return kMissing;
  }

  // The same through the key reader itself.
  std::wstring KeyReaderAnswer(const std::wstring& section, const std::wstring& key) const {
    static std::vector<wchar_t> buffer(1 << 14);
    const DWORD n = GetPrivateProfileStringW(section.c_str(), key.c_str(), kMissing, buffer.data(),
                                             DWORD(buffer.size()), m_path.c_str());
    return std::wstring(buffer.data(), n);
  }

 private:
  std::wstring m_path;
  std::vector<std::wstring> m_names;
  std::map<std::wstring, std::vector<std::wstring>> m_sections;  // by folded name
};

std::wstring DocumentAnswer(const IniDocument& document, const std::wstring& section, const std::wstring& key) {
  std::wstring value;
  return document.Get(section.c_str(), key.c_str(), &value) ? value : std::wstring(kMissing);
}

struct ProfileKey {
  std::wstring section, key;
};

// The sections and keys a save writes: those of the shipped default profile.
const std::vector<ProfileKey>& SavedKeys() {
  static const std::vector<ProfileKey> keys = [] {
    std::vector<ProfileKey> out;
    IniDocument shipped;
    shipped.Load(testsupport::ProgramFolder() + L"DefaultProfile.ini");
    std::wstring section;
    for (const std::wstring& line : shipped.Lines()) {
      if (!line.empty() && line[0] == L'[') {
        section = line.substr(1, line.find(L']') - 1);
      } else if (line.find(L'=') != std::wstring::npos) {
        out.push_back({section, line.substr(0, line.find(L'='))});
      }
    }
    return out;
  }();
  return keys;
}

// Names a line of the document could give, in the reader's characters, so
// that a key that only the document finds is asked for too.
void AddLineNames(const IniDocument& document, std::set<std::wstring>* sections, std::set<std::wstring>* keys) {
  for (std::wstring line : document.Lines()) {
    if (document.Encoding() == INI_ENCODING_ANSI) {
      std::string bytes;
      for (wchar_t c : line) bytes += static_cast<char>(c & 0xFF);
      line.assign(bytes.size(), L'\0');
      line.resize(size_t(MultiByteToWideChar(CP_ACP, 0, bytes.data(), int(bytes.size()), line.data(),
                                             int(line.size()))));
    }
    // A name is asked for as the text before its first NUL.
    const std::wstring text = Trimmed(line.substr(0, line.find(L'\0')));
    if (!text.empty() && text[0] == L'[') {
      for (size_t close : {text.find(L']'), text.rfind(L']'), text.size()}) {
        if (close != std::wstring::npos) sections->insert(Trimmed(text.substr(1, close - 1)));
      }
    } else {
      keys->insert(Trimmed(text.substr(0, text.find(L'='))));
    }
  }
}

struct Outcome {
  int disagreements = 0;     // a section and key the two answer differently
  int lost = 0;              // a value the reader found before a save and not after it
  int unwritten = 0;         // a key a save wrote that the reader does not find after it
  int oracleMismatches = 0;  // a list's answer that the key reader gives otherwise
  int readOtherwise = 0;     // a save that the next load reads in another encoding
  int filesDisagreeing = 0, filesLosing = 0, filesLosingLED = 0;
  std::string notes;  // the first few files at fault, each with its first few faults
  int notedFiles = 0;

  // Notes a fault of the file being checked; the file's bytes go with its first.
  void Note(const std::string& file, const std::string& text) {
    if (file != m_noting) {
      m_noting = file;
      m_notesOfFile = 0;
      if (++notedFiles <= 8) notes += "\n" + file;
    }
    if (notedFiles <= 8 && ++m_notesOfFile <= 6) notes += "\n    " + text;
  }

 private:
  std::string m_noting;
  int m_notesOfFile = 0;
};

// Compares the document's answers with the reader's for one file, then saves
// through the document and reads the result back. With keyReader, every
// answer taken from the section lists is checked against the key reader too.
void CheckProfile(const std::string& what, const std::string& bytes, int index, bool keyReader,
                  Outcome* outcome) {
  const std::wstring path = cfgtest::WriteBytes(L"mutated-" + std::to_wstring(index) + L".ini", bytes);
  const std::wstring savedPath = cfgtest::ScratchFolder() + L"saved-" + std::to_wstring(index) + L".ini";
  struct Cleanup {
    std::wstring a, b;
    ~Cleanup() {
      DeleteFileW(a.c_str());
      DeleteFileW(b.c_str());
    }
  } cleanup{path, savedPath};
  const std::string where = what + ": \"" + EscapeBytes(bytes.size() > 4096 ? bytes.substr(0, 4096) : bytes) + "\"";
  const Outcome counted = *outcome;
  // The system's reader does not know UTF-32 text: the document is the only
  // reader of such a file.
  const int encoding = DetectIniFileEncoding(path);
  if (IsUtf32Encoding(encoding)) return;
  // Of UTF-16 text of an odd length the reader under Wine takes the last byte
  // with whatever byte lies after it in memory as one more character: it is
  // asked about the same text with a NUL byte after it, which the document
  // reads the last byte as. (In big-endian text that byte is the low one,
  // which no added byte can make it: such a file is not asked about.)
  std::wstring systemPath = path;
  if (bytes.size() % 2 != 0 && (encoding == INI_ENCODING_UTF16LE || encoding == INI_ENCODING_UTF16BE)) {
    if (encoding == INI_ENCODING_UTF16BE) return;
    systemPath = cfgtest::WriteBytes(L"mutated-" + std::to_wstring(index) + L"-even.ini", bytes + '\0');
  }
  struct CleanupEven {
    std::wstring path;
    bool remove;
    ~CleanupEven() {
      if (remove) DeleteFileW(path.c_str());
    }
  } cleanupEven{systemPath, systemPath != path};

  const SystemProfile before(systemPath);
  IniDocument document;
  if (document.LoadLenient(path) != 0) document.SetEncoding(DetectIniFileEncoding(path));

  std::set<std::wstring> sections, keys;
  for (const std::wstring& name : before.SectionNames()) {
    sections.insert(name);
    for (const std::wstring& key : before.KeyNames(name)) keys.insert(key);
  }
  for (const ProfileKey& k : SavedKeys()) {
    sections.insert(k.section);
    keys.insert(k.key);
  }
  AddLineNames(document, &sections, &keys);
  std::vector<std::pair<std::wstring, std::wstring>> found;  // what the reader found before the save
  for (const std::wstring& section : sections) {
    if (Trimmed(section).empty()) continue;
    // The key reader is asked for the section's own keys and the saved ones.
    std::set<std::wstring> asked;
    if (keyReader) {
      for (const std::wstring& key : before.KeyNames(section)) asked.insert(Folded(key));
      for (const ProfileKey& k : SavedKeys()) {
        if (Folded(k.section) == Folded(Trimmed(section))) asked.insert(Folded(k.key));
      }
    }
    for (const std::wstring& key : keys) {
      if (!key.empty() && key[0] == L';') continue;
      const std::wstring system = before.Answer(section, key);
      if (asked.count(Folded(key))) {
        const std::wstring direct = before.KeyReaderAnswer(section, key);
        if (direct != system) {
          ++outcome->oracleMismatches;
          outcome->Note(where, std::string("list and key reader differ: [") + Escape(section) + "] " + Escape(key) +
                                   ": \"" + Escape(direct) + "\" / \"" + Escape(system) + "\"");
        }
      }
      const std::wstring mine = DocumentAnswer(document, section, key);
      if (mine != system) {
        ++outcome->disagreements;
        outcome->Note(where, std::string("[") + Escape(section) + "] " + Escape(key) + ": reader \"" +
                                 Escape(system) + "\", document \"" + Escape(mine) + "\"");
      }
      if (system != kMissing) found.emplace_back(section, key);
    }
  }

  // The save: the file's own lines with the profile's keys put in.
  const std::vector<ProfileKey>& saved = SavedKeys();
  for (size_t i = 0; i < saved.size(); ++i) {
    document.Set(saved[i].section.c_str(), saved[i].key.c_str(), std::to_wstring(7000 + i));
  }
  ASSERT_TRUE(testsupport::WriteFile(savedPath, document.Encode()));
  // The next load takes the file in the encoding it was saved in, and finds
  // what the save wrote.
  IniDocument reloaded;
  if (reloaded.LoadLenient(savedPath) != 0 || reloaded.Encoding() != document.Encoding()) {
    ++outcome->readOtherwise;
    outcome->Note(where, "saved in encoding " + std::to_string(document.Encoding()) + ", read in " +
                             std::to_string(reloaded.Encoding()));
  } else {
    for (size_t i = 0; i < saved.size(); ++i) {
      const std::wstring value = DocumentAnswer(reloaded, saved[i].section, saved[i].key);
      if (value == std::to_wstring(7000 + i)) continue;
      ++outcome->unwritten;
      outcome->Note(where, std::string("saved [") + Escape(saved[i].section) + "] " + Escape(saved[i].key) +
                               " reads \"" + Escape(value) + "\" through the document");
    }
  }
  const SystemProfile after(savedPath);
  std::set<std::pair<std::wstring, std::wstring>> written;
  for (size_t i = 0; i < saved.size(); ++i) {
    written.insert({Folded(saved[i].section), Folded(saved[i].key)});
    const std::wstring value = after.Answer(saved[i].section, saved[i].key);
    if (value != std::to_wstring(7000 + i)) {
      ++outcome->unwritten;
      outcome->Note(where, std::string("saved [") + Escape(saved[i].section) + "] " + Escape(saved[i].key) +
                               " reads \"" + Escape(value) + "\"");
    }
  }
  for (const auto& [section, key] : found) {
    if (written.count({Folded(Trimmed(section)), Folded(Trimmed(key))})) continue;
    const std::wstring was = before.Answer(section, key), is = after.Answer(section, key);
    if (is != was) {
      ++outcome->lost;
      outcome->Note(where, std::string("[") + Escape(section) + "] " + Escape(key) + " was \"" + Escape(was) +
                               "\", is \"" + Escape(is) + "\" after a save");
    }
  }
  // The one-read reader (the control panel's reader of AudioConfig.cfg's
  // options) finds the saved [LED] keys as well.
  IniFileReader reader(savedPath);
  bool ledUnwritten = false;
  for (size_t i = 0; i < saved.size(); ++i) {
    if (saved[i].section != L"LED") continue;
    wchar_t value[128];
    reader.Read(L"LED", saved[i].key.c_str(), value, 128);
    if (value != std::to_wstring(7000 + i)) {
      ++outcome->unwritten;
      ledUnwritten = true;
      outcome->Note(where, std::string("saved [LED] ") + Escape(saved[i].key) + " reads \"" + Escape(value) +
                               "\" through the file reader");
    }
  }
  if (outcome->disagreements > counted.disagreements) ++outcome->filesDisagreeing;
  if (outcome->lost + outcome->unwritten + outcome->readOtherwise >
      counted.lost + counted.unwritten + counted.readOtherwise) {
    ++outcome->filesLosing;
  }
  if (ledUnwritten) ++outcome->filesLosingLED;
}

void ExpectAgreement(const Outcome& outcome, int files) {
  EXPECT_EQ(0, outcome.oracleMismatches) << outcome.notes;
  EXPECT_EQ(0, outcome.disagreements) << "in " << outcome.filesDisagreeing << " of " << files << " files"
                                      << outcome.notes;
  EXPECT_EQ(0, outcome.unwritten) << outcome.notes;
  EXPECT_EQ(0, outcome.lost) << outcome.notes;
  EXPECT_EQ(0, outcome.readOtherwise) << outcome.notes;
  std::printf(
      "%d files: %d answers differ (in %d files); after a save %d values lost and %d keys not found (in %d files, "
      "%d of them [LED] keys through the file reader)\n",
      files, outcome.disagreements, outcome.filesDisagreeing, outcome.lost, outcome.unwritten, outcome.filesLosing,
      outcome.filesLosingLED);
}

std::string Shipped() { return testsupport::ReadFileBytes(testsupport::ProgramFolder() + L"DefaultProfile.ini"); }

// A profile as a save leaves it, with values other than the shipped ones, a
// comment and a section of the user's own, in an encoding.
std::string SavedProfile(int encoding) {
  const std::wstring path = cfgtest::WriteBytes(L"base.ini", Shipped());
  IniDocument document;
  document.Load(path);
  const std::vector<ProfileKey>& keys = SavedKeys();
  for (size_t i = 0; i < keys.size(); ++i) {
    document.Set(keys[i].section.c_str(), keys[i].key.c_str(), std::to_wstring(31 * i + 5));
  }
  document.Set(L"User", L"Note", L"\"quoted, with = inside\"");
  document.Set(L"User", L"Name", L"Fran\x00E7oise");
  document.SetEncoding(encoding);
  return document.Encode();
}

// ---------------------------------------------------------------- the damage

// A file as its byte-order mark and units of one or two bytes, so that a
// change to UTF-16 text stays on whole characters (but for a byte change).
struct Units {
  std::string mark;
  int width = 1;  // 2: UTF-16 little-endian
  std::vector<uint16_t> units;

  static Units From(const std::string& bytes) {
    Units u;
    if (bytes.compare(0, 2, "\xFF\xFE") == 0) {
      u.mark = bytes.substr(0, 2), u.width = 2;
      for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        u.units.push_back(uint16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8));
      }
    } else {
      const size_t skip = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
      u.mark = bytes.substr(0, skip);
      for (size_t i = skip; i < bytes.size(); ++i) u.units.push_back(uint8_t(bytes[i]));
    }
    return u;
  }
  std::string Bytes() const {
    std::string out = mark;
    for (uint16_t c : units) {
      out += char(c & 0xFF);
      if (width == 2) out += char(c >> 8);
    }
    return out;
  }
  // Start of every occurrence of text.
  std::vector<size_t> Find(const char* text) const {
    std::vector<size_t> at;
    const size_t n = strlen(text);
    for (size_t i = 0; i + n <= units.size(); ++i) {
      size_t k = 0;
      while (k < n && units[i + k] == uint8_t(text[k])) ++k;
      if (k == n) at.push_back(i);
    }
    return at;
  }
  void Insert(size_t at, const std::string& text) {
    at = std::min(at, units.size());
    units.insert(units.begin() + std::ptrdiff_t(at), text.begin(), text.end());
    for (size_t i = 0; i < text.size(); ++i) units[at + i] = uint8_t(text[i]);
  }
};

const char kControls[] = {'\0', '\t', '\v', '\f', '\r', '\n', '\x1A', '\x1F', '\x7F', ' ', '\xA0', '\x85', '"'};

// A place to damage: most often in or near a header or a key's name.
size_t Place(Random& random, const Units& u) {
  if (u.units.empty()) return 0;
  const std::vector<size_t> headers = u.Find("[");
  const std::vector<size_t> leds = u.Find("[LED");
  const std::vector<size_t> equals = u.Find("=");
  switch (random.Below(5)) {
    case 0:
      if (!leds.empty()) return leds[random.Below(leds.size())] + random.Below(7);
      [[fallthrough]];
    case 1:
      if (!headers.empty()) return headers[random.Below(headers.size())] + random.Below(6);
      [[fallthrough]];
    case 2:
      if (!equals.empty()) return equals[random.Below(equals.size())] - random.Below(4);
      [[fallthrough]];
    default:
      return random.Below(u.units.size() + 1);
  }
}

void Damage(Random& random, Units& u, std::string* what) {
  const size_t at = std::min(Place(random, u), u.units.size());
  const auto header = [&]() -> size_t {  // the start of a header line, [LED] most often
    const std::vector<size_t> leds = u.Find("[LED]");
    const std::vector<size_t> all = u.Find("[");
    if (!leds.empty() && !random.OneIn(3)) return leds[random.Below(leds.size())];
    return all.empty() ? at : all[random.Below(all.size())];
  };
  switch (random.Below(11)) {
    case 0:
      *what += " cut";
      u.units.resize(at);
      break;
    case 1: {
      *what += " changed";
      if (at < u.units.size()) u.units[at] = uint16_t(random.Below(u.width == 2 ? 0x10000 : 0x100));
      break;
    }
    case 2:
      *what += " control";
      u.Insert(at, std::string(1, kControls[random.Below(sizeof kControls)]));
      break;
    case 3: {
      *what += " doubled header";
      const size_t h = header();
      size_t end = h;
      while (end < u.units.size() && u.units[end] != '\r' && u.units[end] != '\n') ++end;
      std::string line;
      for (size_t i = h; i < end; ++i) line += char(u.units[i]);
      const std::vector<size_t> breaks = u.Find("\r\n");
      const size_t to = breaks.empty() ? u.units.size() : breaks[random.Below(breaks.size())] + 2;
      u.Insert(to, random.OneIn(2) ? line + "\r\n" : line + "\r\nLEDON=2\r\n");
      break;
    }
    case 4: {
      *what += " broken header";
      const size_t h = header();
      size_t close = h;
      while (close < u.units.size() && u.units[close] != ']' && u.units[close] != '\r') ++close;
      const bool closed = close < u.units.size() && u.units[close] == ']';
      switch (random.Below(9)) {
        case 0: if (closed) u.units.erase(u.units.begin() + std::ptrdiff_t(close)); break;
        case 1: if (closed) u.units[close] = 0; break;
        case 2: if (closed) u.Insert(close, "]"); break;
        case 3: if (closed) u.Insert(close + 1, "x]"); break;
        case 4: u.Insert(h, random.OneIn(2) ? "\t" : " "); break;
        case 5: u.Insert(h, random.OneIn(2) ? "\r\x1A" : "\r\v"); break;
        case 6: u.Insert(h + 1 + random.Below(4), std::string(1, kControls[random.Below(sizeof kControls)])); break;
        case 7: if (closed) u.Insert(close + 1, " junk ]"); break;
        default: u.Insert(h, ";"); break;
      }
      break;
    }
    case 5: {
      *what += " line break";
      const std::vector<size_t> breaks = u.Find("\r\n");
      if (breaks.empty()) break;
      const size_t b = breaks[random.Below(breaks.size())];
      switch (random.Below(3)) {
        case 0: u.units.erase(u.units.begin() + std::ptrdiff_t(b) + 1); break;  // CR alone
        case 1: u.units.erase(u.units.begin() + std::ptrdiff_t(b)); break;      // LF alone
        default: u.units.erase(u.units.begin() + std::ptrdiff_t(b), u.units.begin() + std::ptrdiff_t(b) + 2); break;
      }
      break;
    }
    case 6: {
      *what += " key name";
      const std::vector<size_t> equals = u.Find("=");
      if (equals.empty()) break;
      const size_t eq = equals[random.Below(equals.size())];
      size_t start = eq;
      while (start > 0 && u.units[start - 1] != '\n' && u.units[start - 1] != '\r') --start;
      const size_t in = random.OneIn(2) ? eq : start + random.Below(eq - start + 1);
      u.Insert(in, std::string(1, kControls[random.Below(sizeof kControls)]));
      break;
    }
    case 7: {
      *what += " doubled key";
      const std::vector<size_t> equals = u.Find("=");
      if (equals.empty()) break;
      const size_t eq = equals[random.Below(equals.size())];
      size_t start = eq;
      while (start > 0 && u.units[start - 1] != '\n' && u.units[start - 1] != '\r') --start;
      std::string name;
      for (size_t i = start; i < eq; ++i) name += char(u.units[i]);
      u.Insert(start, random.OneIn(2) ? name + "\r\n" : name + "=\"9\"\r\n");
      break;
    }
    case 8:
      *what += " removed";
      u.units.erase(u.units.begin() + std::ptrdiff_t(at),
                    u.units.begin() + std::ptrdiff_t(std::min(u.units.size(), at + 1 + random.Below(12))));
      break;
    case 9:
      *what += " NUL run";
      u.Insert(at, std::string(1 + random.Below(3), '\0'));
      break;
    default:
      *what += " stray bracket";
      u.Insert(at, random.OneIn(2) ? "[" : "]");
      break;
  }
}

// The file's bytes as they are after a few kinds of damage, and rarely a
// byte changed or the file cut anywhere, the byte-order mark and the middle
// of a UTF-16 character included.
std::string Mutated(Random& random, const std::string& base, std::string* what) {
  Units u = Units::From(base);
  const int count = 1 + int(random.Below(3));
  for (int i = 0; i < count; ++i) Damage(random, u, what);
  std::string bytes = u.Bytes();
  if (random.OneIn(12) && !bytes.empty()) {
    *what += " raw byte";
    bytes[random.Below(bytes.size())] = char(random.Below(256));
  }
  if (random.OneIn(12)) {
    *what += " raw cut";
    bytes.resize(random.Below(bytes.size() + 1));
  }
  return bytes;
}

// ---------------------------------------------------------------- the tests

// Each row a damage found to lose the [LED] settings through a save.
TEST(MutatedProfiles, NamedDamageReadsAsTheSystemReadsIt) {
  const std::string shipped = Shipped();
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = shipped;
    const size_t at = text.find(from);
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  struct Case {
    const char* what;
    std::string bytes;
  } const cases[] = {
      {"the file cut after [LED", shipped.substr(0, shipped.find("[LED]") + 4)},
      {"the file cut after [LED and a blank", shipped.substr(0, shipped.find("[LED]") + 4) + " "},
      {"a NUL before the ]", replaced("[LED]", std::string("[LED\0]", 6))},
      {"[LED with no ] on its line", replaced("[LED]", "[LED")},
      {"a tab before [LED]", replaced("[LED]", "\t[LED]")},
      {"a CR then Ctrl-Z before [LED]", replaced("[LED]", "\r\x1A[LED]")},
      {"a CR then VT before [LED]", replaced("[LED]", "\r\v[LED]")},
      {"[LED]]", replaced("[LED]", "[LED]]")},
      {"[LED]x]", replaced("[LED]", "[LED]x]")},
      {"Ctrl-Z inside the brackets", replaced("[LED]", "[LED\x1A]")},
      {"Ctrl-Z first inside the brackets", replaced("[LED]", "[\x1ALED]")},
      {"a form feed in a key's name", replaced("LEDPageMode=", "LEDPageMode\f=")},
      {"Ctrl-Z in a key's name", replaced("LEDRingSpeed=", "LEDRingSpeed\x1A=")},
      {"Ctrl-Z before a key's name", replaced("LEDBlinkSpeed=", "\x1ALEDBlinkSpeed=")},
      {"a NUL inside a key's name", replaced("LEDOff=", std::string("LEDOff\0x=", 9))},
      {"a NUL inside a value", replaced("LEDOff=0", std::string("LEDOff=0\0 9", 11))},
      {"a NUL line before [LED]", replaced("[LED]", std::string("\0\r\n[LED]", 8))},
      {"lines ended by CR alone", replaced("\r\n[LED]\r\n", "\r[LED]\r")},
      {"a key line without = before its key", replaced("LEDON=1", "LEDON\r\nLEDON=1")},
      {"a comment line named as a key", replaced("LEDON=1", ";LEDON=0\r\nLEDON=1")},
      {"[LED] twice", shipped + "[LED]\r\nLEDON=0\r\n"},
      {"quoted values", replaced("LEDON=1", "LEDON=\"1\"\r\nLEDOff='0")},
      // UTF-16 text that begins with U+0000 must not be saved behind the
      // UTF-32 mark (FF FE 00 00).
      {"a UTF-16 file of its mark and one NUL byte", std::string("\xFF\xFE\0", 3)},
  };
  Outcome outcome;
  int index = 100000;
  for (const Case& c : cases) CheckProfile(c.what, c.bytes, index++, true, &outcome);
  ExpectAgreement(outcome, int(std::size(cases)));
}

// Thousands of damaged profiles from a fixed seed.
TEST(MutatedProfiles, DocumentAndSystemReaderAgreeAndASaveLosesNothing) {
  const std::string bases[] = {Shipped(), SavedProfile(INI_ENCODING_ANSI), SavedProfile(INI_ENCODING_UTF8),
                               SavedProfile(INI_ENCODING_UTF16LE)};
  const char* const baseNames[] = {"shipped", "saved ANSI", "saved UTF-8", "saved UTF-16"};
  constexpr int kFiles = 2400;
  Random random(0x40A11CE5EEDull);
  Outcome outcome;
  for (int i = 0; i < kFiles; ++i) {
    const size_t base = size_t(i) % std::size(bases);
    std::string what = std::string("#") + std::to_string(i) + " " + baseNames[base];
    const std::string bytes = Mutated(random, bases[base], &what);
    // One file in ten is checked against the key reader too, which answers
    // from a file open of its own for each key.
    CheckProfile(what, bytes, i, i % 10 == 0, &outcome);
    if (HasFatalFailure()) return;
  }
  ExpectAgreement(outcome, kFiles);
}

}  // namespace
