// The media player over MCI command strings.
#include "ui/MediaPlayer.h"

#include <windows.h>
#include <mmsystem.h>

#include <atomic>
#include <cwchar>

namespace ui {
namespace {

class MciDriver : public MediaDriver {
 public:
  unsigned Open(const std::wstring& alias, const std::wstring& file) override {
    // The quotes keep a path with spaces in one piece.
    const unsigned error = Send(L"open \"" + file + L"\" type waveaudio alias " + alias);
    // Position and Length then answer in milliseconds; the result returned is that of the open
    // alone.
    if (error == 0) Send(L"set " + alias + L" time format milliseconds");
    return error;
  }
  unsigned Play(const std::wstring& alias) override {
    // A sound that has played out stays at its end, so it is wound back first: at 3000 of 3000 ms
    // a seek goes out before the play, at 1200 the play just goes on. A failed query or a length
    // of 0 skips the seek.
    unsigned position = 0, length = 0;
    if (Position(alias, position) == 0 && Length(alias, length) == 0 && length > 0 && position >= length)
      Send(L"seek " + alias + L" to start");
    return Send(L"play " + alias);
  }
  unsigned Close(const std::wstring& alias) override { return Send(L"close " + alias); }
  unsigned Position(const std::wstring& alias, unsigned& position) override {
    return Status(L"status " + alias + L" position", position);
  }
  unsigned Length(const std::wstring& alias, unsigned& length) override {
    return Status(L"status " + alias + L" length", length);
  }

 private:
  static unsigned Send(const std::wstring& command) {
    return static_cast<unsigned>(mciSendStringW(command.c_str(), nullptr, 0, nullptr));
  }
  static unsigned Status(const std::wstring& command, unsigned& value) {
    wchar_t answer[64] = {};
    const unsigned error = static_cast<unsigned>(mciSendStringW(command.c_str(), answer, 64, nullptr));
    // The answer is decimal text; after an error the value is 0, never left unset.
    value = error == 0 ? static_cast<unsigned>(std::wcstoul(answer, nullptr, 10)) : 0;
    return error;
  }
};

MediaDriver* g_testDriver = nullptr;

MediaDriver& Driver() {
  // The choice is made anew at each call, so a replaced driver takes effect with the next command,
  // even for a player already open.
  static MciDriver system;
  return g_testDriver != nullptr ? *g_testDriver : system;
}

// Atomic, so that players made on different threads get different aliases.
std::atomic<unsigned> g_nextPlayer{1};

}  // namespace

void SetMediaDriverForTesting(MediaDriver* driver) { g_testDriver = driver; }

std::wstring MediaErrorText(unsigned error) {
  wchar_t text[256] = {};
  if (!mciGetErrorStringW(error, text, 256) || text[0] == L'\0')
    return L"The media player failed (error " + std::to_wstring(error) + L").";
  return text;
}

TMediaPlayer::TMediaPlayer(TComponent* owner)
    : TComponent(owner), m_alias(L"calder_player" + std::to_wstring(g_nextPlayer++)) {}

TMediaPlayer::~TMediaPlayer() {
  if (m_open) Close();
}

unsigned TMediaPlayer::Open() {
  // The alias must be free before it can name another file.
  if (m_open) Close();
  m_error = Driver().Open(m_alias, m_fileName);
  m_open = m_error == 0;
  return m_error;
}

unsigned TMediaPlayer::Play() {
  m_error = m_open ? Driver().Play(m_alias) : MCIERR_INVALID_DEVICE_NAME;
  return m_error;
}

unsigned TMediaPlayer::Close() {
  if (!m_open) return m_error = 0;
  // Cleared whatever the driver answers, so the destructor does not close a second time.
  m_open = false;
  m_error = Driver().Close(m_alias);
  return m_error;
}

unsigned TMediaPlayer::Position() {
  unsigned position = 0;
  if (m_open) Driver().Position(m_alias, position);
  return position;
}

unsigned TMediaPlayer::Length() {
  unsigned length = 0;
  if (m_open) Driver().Length(m_alias, length);
  return length;
}

}  // namespace ui
