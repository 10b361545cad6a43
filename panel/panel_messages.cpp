/*
 * Turns counted notices into the messages that QuillonPanel::ShowNotices displays.
 */
#include "panel/panel_messages.h"

namespace quillon {

std::string RepeatNote(int count) { return "This happened " + std::to_string(count) + " times during this operation."; }

std::vector<Message> MessagesToShow(const Notices& notices) {
  std::vector<Message> shown;
  for (const Notice& notice : notices) {
    Message message = notice.message;
    // With count 3, an empty detail becomes the note alone; otherwise a blank line separates the
    // two.
    if (notice.count > 1) message.detail += (message.detail.empty() ? "" : "\n\n") + RepeatNote(notice.count);
    shown.push_back(std::move(message));
  }
  return shown;
}

}  // namespace quillon
