#include "support/file_links.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <windows.h>

namespace testing_support {

namespace {

std::wstring lf_wide(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end())).wstring();
}

bool lf_reparsePoint(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool lf_windowsLink(const std::filesystem::path& link, std::string_view target) {
  std::wstring named = lf_wide(target);
  for (auto& c : named)
    if (c == L'/') c = L'\\';
  // Wine says it made the link and made nothing.
  return CreateSymbolicLinkW(link.c_str(), named.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) != 0 &&
         lf_reparsePoint(link);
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

// Runs a program of the file system beneath Wine (Wine starts one as it starts its own, but
// gives no handle to wait for it) until `done` holds, for a few seconds at most.
bool lf_runBeneath(const wchar_t* program, std::wstring command, const std::function<bool()>& done) {
  if (GetFileAttributesW(program) == INVALID_FILE_ATTRIBUTES) return false;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (CreateProcessW(program, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process) == 0)
    return false;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  for (int i = 0; i < 250 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return done();
}

} // namespace

FileLink::FileLink(std::filesystem::path link, std::string_view target) : link_(std::move(link)) {
  if (lf_windowsLink(link_, target)) {
    made_ = true;
    return;
  }
  const auto unixLink = lf_unixName(link_);
  if (unixLink.empty()) return;
  // Wine shows the link as the file it names.
  made_ = lf_runBeneath(L"Z:\\bin\\ln", L"ln -s \"" + lf_wide(target) + L"\" \"" + lf_wide(unixLink) + L"\"",
                        [this] { return GetFileAttributesW(link_.c_str()) != INVALID_FILE_ATTRIBUTES; });
  systemLink_ = made_;
}

FileLink::~FileLink() {
  if (!made_) return;
  // Wine would remove the file the link names, not the link.
  if (!systemLink_) {
    DeleteFileW(link_.c_str());
    return;
  }
  lf_runBeneath(L"Z:\\bin\\rm", L"rm -f \"" + lf_wide(lf_unixName(link_)) + L"\"",
                [this] { return GetFileAttributesW(link_.c_str()) == INVALID_FILE_ATTRIBUTES; });
}

} // namespace testing_support
