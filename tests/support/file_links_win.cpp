#include "support/file_links.h"

#include <string>
#include <windows.h>

namespace testing_support {

namespace {

std::wstring lf_wide(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end())).wstring();
}

bool lf_windowsLink(const std::filesystem::path& link, std::string_view target) {
  std::wstring named = lf_wide(target);
  for (auto& c : named)
    if (c == L'/') c = L'\\';
  if (CreateSymbolicLinkW(link.c_str(), named.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) == 0) return false;
  // Wine says it made the link and made nothing.
  const DWORD attributes = GetFileAttributesW(link.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Wine's name of a file in the file system beneath; empty elsewhere.
std::string lf_unixName(const std::filesystem::path& path) {
  using UnixName = char*(CDECL*)(const wchar_t*);
  const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  const auto name = kernel ? reinterpret_cast<UnixName>(GetProcAddress(kernel, "wine_get_unix_file_name")) : nullptr;
  char* text = name ? name(path.c_str()) : nullptr;
  if (text == nullptr) return {};
  std::string result(text);
  HeapFree(GetProcessHeap(), 0, text);
  return result;
}

// Under Wine the system's own ln makes a link of the file system beneath (Wine starts a
// program of that system as it starts its own).
bool lf_systemLink(const std::filesystem::path& link, std::string_view target) {
  const std::wstring ln = L"Z:\\bin\\ln";
  const auto unixLink = lf_unixName(link);
  if (unixLink.empty() || GetFileAttributesW(ln.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
  std::wstring command = L"ln -s \"" + lf_wide(target) + L"\" \"" + lf_wide(unixLink) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (CreateProcessW(ln.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process) == 0)
    return false;
  WaitForSingleObject(process.hProcess, 10000);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code == 0;
}

} // namespace

bool makeFileLink(const std::filesystem::path& link, std::string_view target) {
  return lf_windowsLink(link, target) || lf_systemLink(link, target);
}

} // namespace testing_support
