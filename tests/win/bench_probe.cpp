// What the bench window shows, read from outside as a screen reader reads
// it: run under the same Wine as quillon.exe --bench, it finds the window
// by its title and prints, as one line of JSON, its controls (class, text,
// enabled, checked, place on the screen), which one has the focus, the
// table's column titles and every row's cells as the list view gives them
// out (LVM_GETITEMTEXTW into memory of the window's process), with the
// places of the column headers and the rows on the screen, so a driver can
// point at them.
//
//   win_bench_probe.exe "Quillon Bench"     exit 1: no such window

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string Utf8(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                         nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size, nullptr, nullptr);
  return text;
}

std::string Json(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// What the control itself holds (an edit's typed text too): GetWindowText
// gives only the caption for a window of another process.
std::string WindowText(HWND window) {
  wchar_t text[1024] = {};
  DWORD_PTR copied = 0;
  ::SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, &copied);
  return Utf8(text);
}

// Memory in the window's process for the list view to write into.
class Remote {
 public:
  explicit Remote(HWND window) {
    ::DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    handle_ = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, process);
    if (handle_ != nullptr) {
      memory_ = static_cast<char*>(::VirtualAllocEx(handle_, nullptr, kSize, MEM_COMMIT, PAGE_READWRITE));
    }
  }
  ~Remote() {
    if (memory_ != nullptr) ::VirtualFreeEx(handle_, memory_, 0, MEM_RELEASE);
    if (handle_ != nullptr) ::CloseHandle(handle_);
  }
  bool Ready() const { return memory_ != nullptr; }

  // A text the control writes through a structure holding a pointer to it.
  template <typename Item>
  std::string Ask(HWND control, UINT message, WPARAM wParam, Item item, LPWSTR Item::*text, int Item::*room) {
    item.*text = reinterpret_cast<LPWSTR>(memory_ + kTextAt);
    item.*room = kTextChars;
    ::WriteProcessMemory(handle_, memory_, &item, sizeof item, nullptr);
    ::SendMessageW(control, message, wParam, reinterpret_cast<LPARAM>(memory_));
    wchar_t read[kTextChars] = {};
    ::ReadProcessMemory(handle_, memory_ + kTextAt, read, sizeof read - sizeof(wchar_t), nullptr);
    return Utf8(read);
  }

  // A rectangle the control fills in, in its client's coordinates, as the
  // screen's.
  std::string Place(HWND control, UINT message, WPARAM wParam, RECT ask) {
    ::WriteProcessMemory(handle_, memory_, &ask, sizeof ask, nullptr);
    RECT place{};
    if (!::SendMessageW(control, message, wParam, reinterpret_cast<LPARAM>(memory_))) return "null";
    ::ReadProcessMemory(handle_, memory_, &place, sizeof place, nullptr);
    ::MapWindowPoints(control, nullptr, reinterpret_cast<POINT*>(&place), 2);
    return "[" + std::to_string(place.left) + "," + std::to_string(place.top) + "," + std::to_string(place.right) +
           "," + std::to_string(place.bottom) + "]";
  }

 private:
  static constexpr std::size_t kTextAt = 256;
  static constexpr int kTextChars = 1024;
  static constexpr std::size_t kSize = kTextAt + kTextChars * sizeof(wchar_t);
  HANDLE handle_ = nullptr;
  char* memory_ = nullptr;
};

struct Found {
  std::vector<HWND> children;
};

BOOL CALLBACK Collect(HWND child, LPARAM found) {
  reinterpret_cast<Found*>(found)->children.push_back(child);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: win_bench_probe TITLE\n");
    return 2;
  }
  const std::wstring title(argv[1], argv[1] + std::string(argv[1]).size());
  HWND dialog = ::FindWindowW(nullptr, title.c_str());
  if (dialog == nullptr || !::IsWindowVisible(dialog)) {
    std::printf("{\"found\":false}\n");
    return 1;
  }
  GUITHREADINFO thread{};
  thread.cbSize = sizeof thread;
  ::GetGUIThreadInfo(::GetWindowThreadProcessId(dialog, nullptr), &thread);

  Found found;
  ::EnumChildWindows(dialog, &Collect, reinterpret_cast<LPARAM>(&found));
  std::string controls, columns, rows;
  HWND list = nullptr;
  for (HWND child : found.children) {
    wchar_t name[64] = {};
    ::GetClassNameW(child, name, 64);
    const std::string className = Utf8(name);
    if (className == "SysListView32") list = child;
    if (::GetParent(child) != dialog) continue;  // the list view's header
    RECT place{};
    ::GetWindowRect(child, &place);
    const bool button = className == "Button";
    controls += std::string(controls.empty() ? "" : ",") + "{\"id\":" + std::to_string(::GetDlgCtrlID(child)) +
                ",\"class\":" + Json(className) + ",\"text\":" + Json(WindowText(child)) +
                ",\"enabled\":" + (::IsWindowEnabled(child) ? "true" : "false") + ",\"checked\":" +
                (button && ::SendMessageW(child, BM_GETCHECK, 0, 0) == BST_CHECKED ? "true" : "false") +
                ",\"rect\":[" + std::to_string(place.left) + "," + std::to_string(place.top) + "," +
                std::to_string(place.right) + "," + std::to_string(place.bottom) + "]}";
  }
  if (list != nullptr) {
    Remote remote(list);
    if (!remote.Ready()) {
      std::fprintf(stderr, "win_bench_probe: the window's process cannot be read (Windows error %lu)\n",
                   ::GetLastError());
      return 1;
    }
    HWND header = reinterpret_cast<HWND>(::SendMessageW(list, LVM_GETHEADER, 0, 0));
    const int columnCount = static_cast<int>(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
    for (int c = 0; c < columnCount; ++c) {
      HDITEMW item{};
      item.mask = HDI_TEXT;
      columns += std::string(c ? "," : "") + "{\"title\":" +
                 Json(remote.Ask(header, HDM_GETITEMW, static_cast<WPARAM>(c), item, &HDITEMW::pszText,
                                 &HDITEMW::cchTextMax)) +
                 ",\"rect\":" + remote.Place(header, HDM_GETITEMRECT, static_cast<WPARAM>(c), RECT{}) + "}";
    }
    const int rowCount = static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int r = 0; r < rowCount; ++r) {
      const bool selected = (::SendMessageW(list, LVM_GETITEMSTATE, static_cast<WPARAM>(r), LVIS_SELECTED) &
                             LVIS_SELECTED) != 0;
      std::string cells;
      for (int c = 0; c < columnCount; ++c) {
        LVITEMW item{};
        item.iSubItem = c;
        cells += std::string(c ? "," : "") +
                 Json(remote.Ask(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(r), item, &LVITEMW::pszText,
                                 &LVITEMW::cchTextMax));
      }
      RECT bounds{};
      bounds.left = LVIR_BOUNDS;
      rows += std::string(r ? "," : "") + "{\"selected\":" + (selected ? "true" : "false") + ",\"rect\":" +
              remote.Place(list, LVM_GETITEMRECT, static_cast<WPARAM>(r), bounds) + ",\"cells\":[" + cells + "]}";
    }
  }
  RECT client{};
  ::GetClientRect(dialog, &client);
  POINT origin{0, 0};
  ::ClientToScreen(dialog, &origin);
  std::printf("{\"found\":true,\"title\":%s,\"client\":[%ld,%ld,%ld,%ld],\"focus\":%d,\"controls\":[%s],"
              "\"columns\":[%s],\"rows\":[%s]}\n",
              Json(WindowText(dialog)).c_str(), origin.x, origin.y, origin.x + client.right,
              origin.y + client.bottom, thread.hwndFocus != nullptr ? ::GetDlgCtrlID(thread.hwndFocus) : 0,
              controls.c_str(), columns.c_str(), rows.c_str());
  return 0;
}
