#pragma once
// Feedback while a chip operation holds the bus: the panel shows its wait
// cursor, a command-line tool may show nothing.

namespace quillon {

class WaitCursor {
 public:
  virtual ~WaitCursor() = default;
  virtual void Begin() = 0;
  virtual void End() = 0;
};

class NoWaitCursor final : public WaitCursor {
 public:
  void Begin() override {}
  void End() override {}
};

// Begins the wait cursor and ends it once: at End() or on leaving the scope
// however it is left.
class WaitCursorScope {
 public:
  explicit WaitCursorScope(WaitCursor& cursor) : cursor_(cursor) { cursor_.Begin(); }
  ~WaitCursorScope() { End(); }
  WaitCursorScope(const WaitCursorScope&) = delete;
  WaitCursorScope& operator=(const WaitCursorScope&) = delete;

  void End() {
    if (!active_) return;
    active_ = false;
    cursor_.End();
  }

 private:
  WaitCursor& cursor_;
  bool active_ = true;
};

}  // namespace quillon
