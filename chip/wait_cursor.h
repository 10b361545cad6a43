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

}  // namespace quillon
