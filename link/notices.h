#pragma once
// What an operation has to tell the user, as a value: the messages in the
// order they first came, each once, with how often it came. The layers
// below the front ends collect them and hand them up with the operation's
// result; nothing down here shows anything.

#include <string>
#include <string_view>
#include <vector>

namespace quillon {

struct Message {
  std::string text;    // the main text, exactly as the user must see it
  std::string detail;  // optional extra lines (a reason and a way out)

  friend bool operator==(const Message&, const Message&) = default;
};

struct Notice {
  Message message;
  int count = 1;  // how often it came during the operation

  friend bool operator==(const Notice&, const Notice&) = default;
};

class Notices {
 public:
  // A message equal to one already here counts again; a new one goes last.
  void Add(const Message& message, int count = 1);
  void Add(std::string text) { Add(Message{std::move(text), {}}); }
  // Everything of a later part of the same operation.
  void Append(const Notices& later);

  const std::vector<Notice>& List() const { return list_; }
  bool Empty() const { return list_.empty(); }
  // How often a message with this text came (0: never).
  int CountOf(std::string_view text) const;
  // The texts alone, in order (for messages on one line).
  std::vector<std::string> Texts() const;

  std::vector<Notice>::const_iterator begin() const { return list_.begin(); }
  std::vector<Notice>::const_iterator end() const { return list_.end(); }

  friend bool operator==(const Notices&, const Notices&) = default;

 private:
  std::vector<Notice> list_;
};

}  // namespace quillon
