// What Windows reads from the resources of Quillon's programs: the version
// strings Explorer shows and the application manifest. This test program
// carries the same resources, so it also sees the manifest at work.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillon::test {
namespace {

std::wstring Wide(const std::string& text) {
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), size);
  wide.resize(wide.size() - 1);
  return wide;
}

std::string Narrow(const wchar_t* text) {
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), size, nullptr, nullptr);
  narrow.resize(narrow.size() - 1);
  return narrow;
}

std::wstring OwnPath() {
  wchar_t path[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

// One string of the version resource (U.S. English, Unicode block).
std::string VersionString(const std::wstring& file, const char* name) {
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(file.c_str(), &ignored);
  if (size == 0) return "(no version resource)";
  std::vector<char> data(size);
  if (!::GetFileVersionInfoW(file.c_str(), 0, size, data.data())) return "(unreadable)";
  const std::wstring key = L"\\StringFileInfo\\040904B0\\" + Wide(name);
  void* value = nullptr;
  UINT length = 0;
  if (!::VerQueryValueW(data.data(), key.c_str(), &value, &length) || length == 0) return "(none)";
  return Narrow(static_cast<const wchar_t*>(value));
}

std::string ManifestText(const std::wstring& file) {
  HMODULE module = ::LoadLibraryExW(file.c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (module == nullptr) return "(not loadable)";
  std::string text = "(no manifest)";
  if (HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
    if (HGLOBAL loaded = ::LoadResource(module, found)) {
      text.assign(static_cast<const char*>(::LockResource(loaded)), ::SizeofResource(module, found));
    }
  }
  ::FreeLibrary(module);
  return text;
}

struct Program {
  std::string label;
  std::wstring path;
  std::string fileName;
  std::string description;
  std::string version;
};

void PrintTo(const Program& p, std::ostream* out) { *out << p.label; }

std::vector<Program> Programs() {
  std::vector<Program> programs = {
      {"ThisTest", OwnPath(), "windows_resources_test.exe", "Quillon resource test", QUILLON_VERSION},
  };
#ifdef QUILLON_CTL_PROGRAM
  programs.push_back({"Quillonctl", Wide(QUILLON_CTL_PROGRAM), "quillonctl.exe",
                      "Quillon command line", QUILLON_VERSION});
#endif
#ifdef QUILLON_PANEL_PROGRAM
  // The panel keeps its own version numbers, whatever the release's.
  programs.push_back({"Panel", Wide(QUILLON_PANEL_PROGRAM), "quillon.exe", "Quillon control panel", "1.0.0"});
#endif
  return programs;
}

struct Resources : ::testing::TestWithParam<Program> {};

TEST_P(Resources, VersionStringsNameTheProgramTheReleaseAndTheLicence) {
  const Program& p = GetParam();
  EXPECT_EQ(VersionString(p.path, "ProductName"), "Quillon");
  EXPECT_EQ(VersionString(p.path, "ProductVersion"), p.version);
  EXPECT_EQ(VersionString(p.path, "FileVersion"), p.version);
  EXPECT_EQ(VersionString(p.path, "OriginalFilename"), p.fileName);
  EXPECT_EQ(VersionString(p.path, "FileDescription"), p.description);
  EXPECT_EQ(VersionString(p.path, "CompanyName"), "the Quillon developers");
  EXPECT_EQ(VersionString(p.path, "LegalCopyright"), "Copyright (C) 2026 the Quillon developers, MIT licence");
}

TEST_P(Resources, ManifestAsksForTheUsersRightsUtf8AndPerMonitorScaling) {
  const std::string manifest = ManifestText(GetParam().path);
  for (const char* part : {R"(level="asInvoker")", ">UTF-8</activeCodePage>",
                           ">PerMonitorV2</dpiAwareness>", ">true/pm</dpiAware>"}) {
    EXPECT_NE(manifest.find(part), std::string::npos) << part << " not in\n" << manifest;
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, Resources, ::testing::ValuesIn(Programs()),
                         [](const auto& info) { return info.param.label; });

// The manifest at work in this process: narrow text is UTF-8 (without it,
// 1252 on a Western system). Its scaling setting is checked as text only:
// Wine gives every program the same awareness, manifest or not.
TEST(Manifest, MakesNarrowTextUtf8) { EXPECT_EQ(::GetACP(), 65001u); }

}  // namespace
}  // namespace quillon::test
