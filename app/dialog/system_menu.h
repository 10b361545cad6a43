#pragma once
// The entries a dialog adds to its window's system menu. On Windows they go
// into the real system menu; elsewhere the window manager owns that menu,
// so the dialog offers them in its context menu instead.

#include <QString>
#include <vector>

namespace quillon::app {

inline constexpr unsigned kMenuString = 0x0000;
inline constexpr unsigned kMenuSeparator = 0x0800;

// System commands below this value are the application's own.
inline constexpr unsigned kFirstSystemCommand = 0xF000;
inline constexpr unsigned kCloseCommand = 0xF060;

class SystemMenu {
 public:
  struct Item {
    bool separator = false;
    unsigned id = 0;
    QString text;
  };

  // For the native menu of the window (Windows); null elsewhere.
  explicit SystemMenu(void* nativeMenu = nullptr) : native_(nativeMenu) {}

  bool AppendMenu(unsigned flags, unsigned id = 0, const QString& text = {});
  const std::vector<Item>& Items() const { return items_; }

 private:
  [[maybe_unused]] void* native_;  // read on Windows only
  std::vector<Item> items_;
};

}  // namespace quillon::app
