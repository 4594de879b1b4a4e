// The installer's entry point: refuses a program path longer than 180
// characters, creates the background window (the main form) and the wizard,
// and runs the message loop.
#include <windows.h>

#include <exception>
#include <stdexcept>

#include "installer/UBackgroundForm.h"
#include "installer/UMainForm.h"
#include "ui/Application.h"
#include "ui/MessageBox.h"

namespace {

constexpr size_t kMaxInstallerPathChars = 180;

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  try {
    if (ui::Application->ExeName().size() > kMaxInstallerPathChars) {
      ui::ShowMessageBox(nullptr, L"TLPD - Too Long Path Detector", L"ERROR", MB_ICONHAND);
      ui::Application->SetShowMainForm(false);
      ui::Application->Terminate();
    }
    ui::Application->Initialize();
    ui::Application->CreateForm(BackgroundForm);
    ui::Application->CreateForm(MainForm);
    ui::Application->Run();
  } catch (const std::exception& e) {
    ui::Application->ShowException(e);
  } catch (...) {
    ui::Application->ShowException(std::runtime_error(""));
  }
  return 0;
}
