// The production side of the endpoint property route: the capture endpoints'
// keys in the registry's 64-bit view.
#include <windows.h>

#include "panel/device/routes/EndpointPropertyRoute.h"

namespace device {
namespace {

const wchar_t kCaptureKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\MMDevices\\Audio\\Capture";
// A registry key name has at most 255 characters, so this length holds any of them.
constexpr DWORD kEndpointNameChars = 260;

std::wstring PropertiesPath(const std::wstring& endpoint) {
  return std::wstring(kCaptureKey) + L"\\" + endpoint + L"\\Properties";
}

class Win32EndpointPropertyRoute : public EndpointPropertyRoute {
 public:
  int ListCaptureEndpoints(std::vector<std::wstring>& endpoints) override {
    endpoints.clear();
    HKEY capture = nullptr;
    // KEY_WOW64_64KEY keeps a 32-bit process from being redirected to the 32-bit view of SOFTWARE.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kCaptureKey, 0, KEY_ENUMERATE_SUB_KEYS | KEY_WOW64_64KEY, &capture) !=
        ERROR_SUCCESS)
      return kRouteFailed;
    for (DWORD index = 0;; ++index) {
      wchar_t name[kEndpointNameChars + 1] = {};
      // Reset on each round, because RegEnumKeyExW replaces it with the length of the name it
      // found. The array has one character more than is announced here.
      DWORD chars = kEndpointNameChars;
      if (RegEnumKeyExW(capture, index, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      endpoints.emplace_back(name);
    }
    RegCloseKey(capture);
    return kRouteOk;
  }

  int ReadText(const std::wstring& endpoint, const wchar_t* name, std::wstring& text) override {
    text.clear();
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, PropertiesPath(endpoint).c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &key) !=
        ERROR_SUCCESS)
      return kRouteNotFound;
    // Asked for its size first, so that a value of any length is read whole.
    DWORD type = 0, bytes = 0;
    LONG status = RegQueryValueExW(key, name, nullptr, &type, nullptr, &bytes);
    std::wstring value;
    if (status == ERROR_SUCCESS && type == REG_SZ) {
      // One spare character is added to the size. A three-letter text stored with its terminator
      // takes 8 bytes, so value gets 5 characters and the second query is offered 10 bytes.
      value.resize(bytes / sizeof(wchar_t) + 1);
      bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
      status = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value[0]), &bytes);
    }
    RegCloseKey(key);
    // This covers both queries, and the type is tested again because the value may have changed
    // between them.
    if (status != ERROR_SUCCESS || type != REG_SZ) return kRouteNotFound;
    // The second query set bytes to what it really wrote: for the 8 bytes above, value shrinks to
    // 4 characters and the loop below drops the terminator, leaving 3. The loop also copes with
    // text stored with no terminator or several.
    value.resize(bytes / sizeof(wchar_t));
    while (!value.empty() && value.back() == L'\0') value.pop_back();
    text = value;
    return kRouteOk;
  }

  int WriteBinary(const std::wstring& endpoint, const wchar_t* name, const uint8_t* data, size_t size) override {
    HKEY key = nullptr;
    // The key must already exist, as RegOpenKeyExW does not create it. KEY_SET_VALUE is for the
    // write and KEY_QUERY_VALUE for RegFlushKey.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, PropertiesPath(endpoint).c_str(), 0,
                      KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
      return kRouteNotFound;
    const LONG status = RegSetValueExW(key, name, 0, REG_BINARY, data, static_cast<DWORD>(size));
    // Forces the change to disk before returning; the result returned is that of the write alone.
    RegFlushKey(key);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? kRouteOk : kRouteFailed;
  }
};

}  // namespace

std::unique_ptr<EndpointPropertyRoute> CreateWin32EndpointPropertyRoute() {
  return std::make_unique<Win32EndpointPropertyRoute>();
}

}  // namespace device
