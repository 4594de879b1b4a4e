#pragma once
// An invisible media player over the multimedia control interface (MCI): a
// sound file opened, played, looked at and closed by an alias of its own.
// Tests replace the interface with a MediaDriver of their own to watch the
// calls and make them fail.
#include <string>

#include "ui/Controls.h"

namespace ui {

// What the player asks of the multimedia control interface. Each call returns
// 0 or the interface's error number.
class MediaDriver {
 public:
  virtual ~MediaDriver() = default;
  virtual unsigned Open(const std::wstring& alias, const std::wstring& file) = 0;
  // Plays from the position; from the start when the position is at the end.
  virtual unsigned Play(const std::wstring& alias) = 0;
  virtual unsigned Close(const std::wstring& alias) = 0;
  // In milliseconds.
  virtual unsigned Position(const std::wstring& alias, unsigned& position) = 0;
  virtual unsigned Length(const std::wstring& alias, unsigned& length) = 0;
};

// Every player uses this driver from now on (null: the system's again).
void SetMediaDriverForTesting(MediaDriver* driver);
// The interface's text for an error number.
std::wstring MediaErrorText(unsigned error);

class TMediaPlayer : public TComponent {
 public:
  explicit TMediaPlayer(TComponent* owner);
  ~TMediaPlayer() override;
  const wchar_t* ClassName() const override { return L"TMediaPlayer"; }

  const std::wstring& FileName() const { return m_fileName; }
  void SetFileName(const std::wstring& file) { m_fileName = file; }
  bool IsOpen() const { return m_open; }

  // Each returns 0 or the error number (the last also in Error()); a failed
  // open leaves the player closed.
  unsigned Open();
  unsigned Play();
  unsigned Close();
  // Position and length of the sound (track 1) in ms; 0 when closed or unknown.
  unsigned Position();
  unsigned Length();
  unsigned Error() const { return m_error; }

 private:
  std::wstring m_fileName;
  std::wstring m_alias;
  bool m_open = false;
  unsigned m_error = 0;
};

}  // namespace ui
