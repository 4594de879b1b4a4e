#pragma once
// Small text helpers of the device model over fixed buffers (no allocation).
#include <cstddef>

namespace vdev {

// Copies with truncation; the destination always ends in a zero.
template <class Char>
void CopyText(Char* destination, int chars, const Char* source) {
  if (!destination || chars <= 0) return;
  int i = 0;
  if (source) {
    for (; i < chars - 1 && source[i]; ++i) destination[i] = source[i];
  }
  destination[i] = 0;
}

// Equal when the two texts differ only in the case of A-Z.
inline bool EqualNoCase(const wchar_t* a, const wchar_t* b) {
  if (!a || !b) return false;
  for (;; ++a, ++b) {
    wchar_t x = *a, y = *b;
    if (x >= L'a' && x <= L'z') x = static_cast<wchar_t>(x - 32);
    if (y >= L'a' && y <= L'z') y = static_cast<wchar_t>(y - 32);
    if (x != y) return false;
    if (!x) return true;
  }
}

// Builds a list of zero-terminated texts ended by an empty one.
class MultiText {
 public:
  MultiText(wchar_t* buffer, int chars) : buffer_(buffer), chars_(chars) {
    if (chars_ >= 2) buffer_[0] = buffer_[1] = 0;
  }
  // False when the text does not fit (the list is left as it was).
  bool Add(const wchar_t* text) {
    int n = 0;
    while (text[n]) ++n;
    if (used_ + n + 2 > chars_) return false;
    for (int i = 0; i < n; ++i) buffer_[used_ + i] = text[i];
    used_ += n;
    buffer_[used_++] = 0;
    buffer_[used_] = 0;
    return true;
  }

 private:
  wchar_t* buffer_;
  int chars_;
  int used_ = 0;
};

}  // namespace vdev
