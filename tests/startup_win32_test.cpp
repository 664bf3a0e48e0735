// The Windows program as a whole: its resources, and the program started as a
// child process (the unattended run, the error box, the start-up show mode).
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "registry_key_win32.h"
#include "test_support.h"
#include "test_support_win32.h"

namespace kestrum {
namespace {

// The program's path as Windows names it (Wine names the Linux root Z:).
std::string ProgramPath() {
  std::string path = KESTRUM_BINARY;
  if (!path.empty() && path.front() == '/') {
    std::replace(path.begin(), path.end(), '/', '\\');
    path = "Z:" + path;
  }
  return path;
}

// `argument` quoted for the command line as a user types it: the program's
// rule has no escape character, so "C:\My Docs\" is C:\My Docs\.
std::string Quoted(const std::string& argument) { return '"' + argument + '"'; }

// Runs the program with `arguments` and waits up to a minute; its exit
// status. `meanwhile` runs every 20 ms while it runs.
DWORD RunProgram(const std::vector<std::string>& arguments, const std::function<void()>& meanwhile = {},
                 int show_mode = -1) {
  std::string command = Quoted(ProgramPath());
  for (const std::string& argument : arguments) command += ' ' + Quoted(argument);
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  if (show_mode >= 0) {
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(show_mode);
  }
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    ADD_FAILURE() << "cannot start " << command << " (error " << GetLastError() << ")";
    return 0xFFFFFFFF;
  }
  DWORD status = 0xFFFFFFFF;
  DWORD waited = WAIT_TIMEOUT;
  for (int i = 0; i < 3000 && waited == WAIT_TIMEOUT; ++i) {
    waited = WaitForSingleObject(process.hProcess, 20);
    if (waited == WAIT_TIMEOUT && meanwhile) meanwhile();
  }
  if (waited == WAIT_OBJECT_0) {
    GetExitCodeProcess(process.hProcess, &status);
  } else {
    ADD_FAILURE() << "the program did not end";
    TerminateProcess(process.hProcess, 99);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return status;
}

// Every value below the program's key, by "subkey\name": type and data.
// Only read: the unattended run must leave the stored settings as they are.
std::map<std::string, test::TRegValue> StoredValues() { return test::ValuesBelow("Software\\Halvorwick\\Kestrum"); }

// The icon in its four sizes, largest first (256 as PNG, which the system
// takes at that size; 48 in 32 bits; 32 and 16 in 16 colours), each image one
// the system makes an icon of at its size; and the version 1.02, as the
// program file carries them.
TEST(StartupWin32, ProgramCarriesItsIconAndVersion) {
  const std::string program = ProgramPath();
  HMODULE module = LoadLibraryExA(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr) << program;
  // The icon group: its entries, then each image's own header.
  std::vector<std::string> images;
  for (const test::TIconImage& image : test::IconImages(module)) {
    const int size = image.Width;
    const auto* data = reinterpret_cast<const BYTE*>(image.Bytes.data());
    std::string format;
    if (image.Bytes.size() >= 24 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0) {
      // The width and height of the PNG's header, big-endian.
      const auto number = [](const BYTE* p) { return std::to_string(p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3]); };
      format = "PNG " + number(data + 16) + "x" + number(data + 20);
    } else {
      format = std::to_string(reinterpret_cast<const BITMAPINFOHEADER*>(data)->biBitCount) + " bits";
    }
    images.push_back(std::to_string(size) + "x" + std::to_string(image.Height) + " " + std::to_string(image.Colours) +
                     " colours, " + format);
    HICON icon = image.MakeIcon();
    ASSERT_NE(icon, nullptr) << images.back();
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info)) << images.back();
    BITMAP colour{};
    EXPECT_NE(GetObjectA(info.hbmColor, sizeof(colour), &colour), 0) << images.back();
    EXPECT_EQ(colour.bmWidth, size) << images.back();
    EXPECT_EQ(colour.bmHeight, size) << images.back();
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
  }
  EXPECT_EQ(images, (std::vector<std::string>{"256x256 0 colours, PNG 256x256", "48x48 0 colours, 32 bits",
                                              "32x32 16 colours, 4 bits", "16x16 16 colours, 4 bits"}));
  FreeLibrary(module);

  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(program.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoA(program.c_str(), 0, size, info.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixed_size = 0;
  ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &fixed_size));
  EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(0, 1));
  EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(0, 2));
  char* text = nullptr;
  UINT text_size = 0;
  ASSERT_TRUE(VerQueryValueA(info.data(), "\\StringFileInfo\\041103A4\\FileVersion", reinterpret_cast<void**>(&text),
                             &text_size));
  EXPECT_STREQ(text, "1.02");
}

// Adds "#<id>" (or the name) of a resource, once per language it has.
BOOL CALLBACK AddLanguage(HMODULE, LPCSTR, LPCSTR name, WORD, LONG_PTR found) {
  auto& list = *reinterpret_cast<std::vector<std::string>*>(found);
  list.push_back(IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<std::uintptr_t>(name)) : name);
  return TRUE;
}

BOOL CALLBACK AddName(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR found) {
  EnumResourceLanguagesA(module, type, name, AddLanguage, found);
  return TRUE;
}

// One manifest, the system's start-up one (ID 1), with no second language
// beside it (a toolchain's default manifest would be one). It runs the
// program as its user, so a write the system refuses fails instead of going
// to the VirtualStore; it names Vista to 10 and 11; it asks for neither
// visual styles (common controls 6) nor DPI awareness, so the windows look
// and lay out as they do without it. The system reads it as such.
TEST(StartupWin32, ProgramCarriesItsManifest) {
  const std::string program = ProgramPath();
  HMODULE module = LoadLibraryExA(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr) << program;
  std::vector<std::string> manifests;
  EnumResourceNamesA(module, RT_MANIFEST, AddName, reinterpret_cast<LONG_PTR>(&manifests));
  EXPECT_EQ(manifests, std::vector<std::string>{"#1"});
  HRSRC found = FindResourceA(module, CREATEPROCESS_MANIFEST_RESOURCE_ID, RT_MANIFEST);
  ASSERT_NE(found, nullptr);
  const auto* data = static_cast<const char*>(LockResource(LoadResource(module, found)));
  ASSERT_NE(data, nullptr);
  const std::string manifest(data, SizeofResource(module, found));
  FreeLibrary(module);

  EXPECT_NE(manifest.find(R"(<requestedExecutionLevel level="asInvoker" uiAccess="false"/>)"), std::string::npos);
  std::vector<std::string> systems;
  const std::string id = R"(<supportedOS Id=")";
  for (std::size_t at = manifest.find(id); at != std::string::npos; at = manifest.find(id, at + 1)) {
    systems.push_back(manifest.substr(at + id.size(), manifest.find('"', at + id.size()) - at - id.size()));
  }
  EXPECT_EQ(systems, (std::vector<std::string>{
                         "{e2011457-1546-43c5-a5fe-008deee3d3f0}",  // Vista
                         "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // 7
                         "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // 8
                         "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // 8.1
                         "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // 10 and 11
                     }));
  for (const char* absent : {"dpiAware", "Common-Controls", "<dependency"}) {
    EXPECT_EQ(manifest.find(absent), std::string::npos) << absent;
  }

  ACTCTXA request{};
  request.cbSize = sizeof(request);
  request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
  request.lpSource = program.c_str();
  request.lpResourceName = CREATEPROCESS_MANIFEST_RESOURCE_ID;
  const HANDLE context = CreateActCtxA(&request);
  ASSERT_NE(context, INVALID_HANDLE_VALUE) << "error " << GetLastError();
  ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION level{};
  EXPECT_TRUE(QueryActCtxW(0, context, nullptr, RunlevelInformationInActivationContext, &level, sizeof(level),
                           nullptr));
  EXPECT_EQ(level.RunLevel, ACTCTX_RUN_LEVEL_AS_INVOKER);
  EXPECT_EQ(level.UiAccess, 0u);
  // The program's own assembly alone: no other one (such as common controls 6) joins it.
  std::vector<std::uint64_t> details(1024);
  SIZE_T written = 0;
  EXPECT_TRUE(QueryActCtxW(0, context, nullptr, ActivationContextDetailedInformation, details.data(),
                           details.size() * sizeof(details[0]), &written));
  EXPECT_EQ(reinterpret_cast<const ACTIVATION_CONTEXT_DETAILED_INFORMATION*>(details.data())->ulAssemblyCount, 1u);
  ReleaseActCtx(context);
}

TEST(StartupWin32, BatchRunWritesTheListingEndsWithZeroAndStoresNothing) {
  test::TTempDir tree;
  test::TTempDir out;
  // The directory has a space and ends in "\" inside its quotes, which the
  // program's own splitting keeps (the C run-time's would take \" for a quote).
  // 表 in code page 932: its second byte is the separator's code; ﾃｽﾄ is
  // half-width, one byte a character. Below them a folder that the stored
  // choices (none: the defaults) neither list nor enter.
  const std::string dir = tree / "My Docs\\";
  test::MakeDir(dir);
  test::WriteFile(dir + "表.txt", "12345");
  test::WriteFile(dir + "ﾃｽﾄ.csv", "");
  test::MakeDir(dir + "日本");
  test::WriteFile(dir + "日本\\中.txt", "x");
  // 2006-01-01 00:00 UTC, 09:00 in the pinned zone.
  for (const char* name : {"表.txt", "ﾃｽﾄ.csv"}) test::SetMTime(dir + name, 1136073600);
  const std::string csv = out / "list.csv";
  const auto stored = StoredValues();

  EXPECT_EQ(RunProgram({dir, csv}), 0u);

  std::vector<std::string> lines = test::Lines(test::ReadFile(csv));
  std::sort(lines.begin(), lines.end());
  const std::vector<std::string> expected = {
      "\x95\x5C.txt,\"2006/01/01 09:00\",5",
      "\xC3\xBD\xC4.csv,\"2006/01/01 09:00\",0",
  };
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(StoredValues(), stored);
}

// A failed unattended run shows its error box and the program stays open;
// once the box is answered, a close from outside (the close request itself,
// the system's Close command: Alt+F4, the task bar) ends it with status 1.
TEST(StartupWin32, FailedBatchRunShowsTheBoxAndClosingEndsWithOne) {
  struct TCase {
    const char* name;
    UINT message;
    WPARAM wparam;
  };
  for (const TCase& c : {TCase{"WM_CLOSE", WM_CLOSE, 0}, TCase{"SC_CLOSE", WM_SYSCOMMAND, SC_CLOSE}}) {
    SCOPED_TRACE(c.name);
    test::TTempDir tree;
    const std::string bad = tree / "missing\\list.csv";
    std::string text;
    bool closed = false;
    const DWORD status = RunProgram({tree.prefix(), bad}, [&] {
      if (HWND box = FindWindowA("#32770", "Kestrum"); box != nullptr && text.empty()) {
        char buffer[1024] = {};
        GetDlgItemTextA(box, 0xFFFF, buffer, sizeof(buffer));
        text = buffer;
        PostMessageA(box, WM_COMMAND, IDOK, 0);
      } else if (!text.empty() && !closed && FindWindowA("#32770", "Kestrum") == nullptr) {
        if (HWND window = FindWindowA("KestrumWindow", "Kestrum")) {
          PostMessageA(window, c.message, c.wparam, 0);
          closed = true;
        }
      }
    });
    EXPECT_EQ(text, "ファイル " + bad + " を作成できません.");
    EXPECT_TRUE(closed);
    EXPECT_EQ(status, 1u);
  }
}

// The show mode in the start-up information decides how the window first
// shows: 7 minimised, 3 maximised, any other normally; a close request from
// outside then ends the program with status 0.
TEST(StartupWin32, StartShowModeDecidesHowTheWindowShows) {
  struct TCase {
    int mode;
    bool iconic;
    bool zoomed;
  };
  for (const TCase& c : {TCase{SW_SHOWMINNOACTIVE, true, false}, TCase{SW_SHOWMAXIMIZED, false, true},
                         TCase{SW_SHOWNORMAL, false, false}, TCase{SW_MINIMIZE, false, false}}) {
    SCOPED_TRACE(c.mode);
    bool seen = false, iconic = false, zoomed = false;
    const DWORD status = RunProgram(
        {},
        [&] {
          HWND window = FindWindowA("KestrumWindow", "Kestrum");
          if (window == nullptr || !IsWindowVisible(window) || seen) return;
          seen = true;
          iconic = IsIconic(window) != FALSE;
          zoomed = IsZoomed(window) != FALSE;
          PostMessageA(window, WM_CLOSE, 0, 0);
        },
        c.mode);
    EXPECT_TRUE(seen);
    EXPECT_EQ(iconic, c.iconic);
    EXPECT_EQ(zoomed, c.zoomed);
    EXPECT_EQ(status, 0u);
  }
}

}  // namespace
}  // namespace kestrum
