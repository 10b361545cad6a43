// How the main window ends (Enter, Escape, close box), that the link shuts
// down exactly once when the window goes, and the About box.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/about_dlg.h"
#include "tests/app/dialog_fixture.h"

namespace quillon::test {
namespace {

using namespace quillon::app;

struct Lifecycle : DialogFixture {
  // Runs the window modally; `user` acts once it is up.
  int RunModal(std::function<void()> user) {
    QTimer::singleShot(0, dlg.get(), [this, user] {
      purgesWhileRunning = Purges();
      user();
    });
    return dlg->DoModal();
  }
  void Key(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(target, key, modifiers);
  }
  int purgesWhileRunning = -1;
};

struct Ending {
  const char* how;
  std::function<void(Lifecycle&)> act;
  int result;
};

TEST_F(Lifecycle, EveryWayOutShutsTheLinkDownOnceWhenTheWindowGoes) {
  const Ending endings[] = {
      {"Enter in a read-out box", [](Lifecycle& t) { t.Key(t.Item(IDC_PART_TYPE), Qt::Key_Return); }, IDOK},
      {"keypad Enter in another box",
       [](Lifecycle& t) { t.Key(t.Item(IDC_TRIP_LEVEL), Qt::Key_Enter, Qt::KeypadModifier); }, IDOK},
      {"Enter on a radio button", [](Lifecycle& t) { t.Key(t.Item(IDC_COUNTER_10), Qt::Key_Return); }, IDOK},
      {"Escape", [](Lifecycle& t) { t.Key(t.Item(IDC_PART_TYPE), Qt::Key_Escape); }, IDCANCEL},
      // Shift and Ctrl change nothing.
      {"Shift+Enter", [](Lifecycle& t) { t.Key(t.Item(IDC_PART_TYPE), Qt::Key_Return, Qt::ShiftModifier); }, IDOK},
      {"Ctrl+Enter", [](Lifecycle& t) { t.Key(t.Item(IDC_COUNTER_10), Qt::Key_Return, Qt::ControlModifier); }, IDOK},
      {"Ctrl+Shift+keypad Enter",
       [](Lifecycle& t) {
         t.Key(t.Item(IDC_OP_MODE), Qt::Key_Enter, Qt::ControlModifier | Qt::ShiftModifier | Qt::KeypadModifier);
       },
       IDOK},
      {"Shift+Escape", [](Lifecycle& t) { t.Key(t.Item(IDC_PART_TYPE), Qt::Key_Escape, Qt::ShiftModifier); }, IDCANCEL},
      {"Ctrl+Escape", [](Lifecycle& t) { t.Key(t.Item(IDC_COUNTER), Qt::Key_Escape, Qt::ControlModifier); }, IDCANCEL},
      {"close box", [](Lifecycle& t) { t.dlg->close(); }, IDCANCEL},
  };
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.how);
    driver.calls.clear();
    Make();
    const int before = Purges();
    const int result = RunModal([&] { ending.act(*this); });
    EXPECT_EQ(result, ending.result);
    EXPECT_EQ(purgesWhileRunning, before);  // nothing shut down while it ran
    EXPECT_EQ(Purges(), before + 1);        // LinkShutdown, once
    EXPECT_TRUE(dlg->IsDestroyed());
    EXPECT_FALSE(dlg->Panel().Brushes.edit.has_value());  // brushes released with the window
    EXPECT_FALSE(dlg->Panel().Brushes.deviceButton.has_value());
    dlg.reset();
    EXPECT_EQ(Purges(), before + 1);
    EXPECT_TRUE(dlg == nullptr);
  }
  EXPECT_TRUE(messages.messages.empty());
}

// A stop that arrives while a start-up message box is open ends the window
// before its modal loop has started: the loop never runs and the link
// still shuts down once.
TEST_F(Lifecycle, EndedBeforeItsLoopStartsTheWindowNeverRuns) {
  Start();
  const int before = Purges();
  dlg->EndDialog(IDCANCEL);
  bool ranModally = false;
  QTimer guard;  // only fires if the loop runs after all: end it then
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&] {
    ranModally = true;
    dlg->done(IDOK);
  });
  guard.start(0);
  EXPECT_EQ(dlg->DoModal(), IDCANCEL);
  EXPECT_FALSE(ranModally);
  EXPECT_TRUE(dlg->IsDestroyed());
  EXPECT_EQ(Purges(), before + 1);
}

TEST_F(Lifecycle, OkReadsEveryControlIntoItsField) {
  Make();
  const int result = RunModal([this] {
    qobject_cast<QLineEdit*>(Item(IDC_COUNTER))->setText(QStringLiteral(" typed "));
    qobject_cast<QAbstractButton*>(Item(IDC_COUNTER_1M))->click();
    Key(Item(IDC_COUNTER), Qt::Key_Return);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(dlg->Panel().CounterText, " typed ");
  EXPECT_EQ(dlg->Panel().CounterChoice, 6);
}

TEST_F(Lifecycle, EnterOnAFocusedPushButtonPressesItAndKeepsTheWindow) {
  Make();
  bool stillOpen = false;
  const int result = RunModal([&] {
    Item(IDC_READ_DEVICE)->setFocus(Qt::TabFocusReason);
    Key(Item(IDC_READ_DEVICE), Qt::Key_Return);
    Key(Item(IDC_READ_DEVICE), Qt::Key_Return, Qt::ShiftModifier);
    stillOpen = dlg->isVisible();
    // Focus back in a box: Enter is the OK command again, never Read Device.
    Item(IDC_OP_MODE)->setFocus(Qt::TabFocusReason);
    Key(Item(IDC_OP_MODE), Qt::Key_Return);
  });
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(dlg->handled, (std::vector<std::string>{"OnReadDevice", "OnReadDevice"}));
}

TEST_F(Lifecycle, FocusStartsInTheFirstTabStop) {
  Start();
  EXPECT_EQ(dlg->focusWidget(), Item(IDC_PART_TYPE));
}

// Runs `open` and reports the About box it showed (title and texts).
QStringList AboutBoxShownBy(const std::function<void()>& open) {
  QStringList seen;
  QTimer user;  // gone with this frame, whether or not a box came
  user.setSingleShot(true);
  QObject::connect(&user, &QTimer::timeout, [&seen] {
    auto* about = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget());
    if (about == nullptr) return;
    seen << about->windowTitle();
    for (QLabel* label : about->findChildren<QLabel*>()) {
      if (!label->text().isEmpty()) seen << label->text();
    }
    QTest::keyClick(about->focusWidget() ? about->focusWidget() : about, Qt::Key_Return);
  });
  user.start(0);
  open();
  return seen;
}

TEST_F(Lifecycle, AboutBoxFromTheSystemCommandUpperTwelveBitsOnly) {
  Start();
  dlg->show();
  for (unsigned command : {0x0010u, 0x0011u, 0x001Fu}) {
    SCOPED_TRACE(command);
    const QStringList seen = AboutBoxShownBy([&] { dlg->OnSysCommand(command, 0); });
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.front(), QStringLiteral("About Quillon"));
    EXPECT_TRUE(seen.contains(QStringLiteral("Brindle Version 1.0")));
    EXPECT_TRUE(seen.contains(QStringLiteral("© 2026 the Quillon developers, MIT")));
  }
  EXPECT_TRUE(AboutBoxShownBy([&] { dlg->OnSysCommand(0x0020, 0); }).isEmpty());
  EXPECT_TRUE(dlg->isVisible());
}

TEST_F(Lifecycle, AboutEntryInTheContextMenu) {
  Start();
  dlg->show();
  std::unique_ptr<QMenu> menu = dlg->MakeSystemMenuPopup();
  ASSERT_NE(menu, nullptr);
  QAction* about = nullptr;
  for (QAction* action : menu->actions()) {
    if (action->text() == QStringLiteral("&About Quillon...")) about = action;
  }
  ASSERT_NE(about, nullptr);
  const QStringList seen = AboutBoxShownBy([&] { about->trigger(); });
  ASSERT_FALSE(seen.isEmpty());
  EXPECT_EQ(seen.front(), QStringLiteral("About Quillon"));
}

// The menu's "Bench..." clicked: the bench window starts (as a program of
// its own), and the panel stays.
TEST_F(Lifecycle, BenchEntryOfTheContextMenuStartsTheBench) {
  Start();
  int started = 0;
  dlg->StartBench = [&started] { ++started; };
  dlg->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
  QTimer user;
  user.setSingleShot(true);
  QObject::connect(&user, &QTimer::timeout, [] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr) return;
    for (QAction* action : menu->actions()) {
      if (action->text() == QStringLiteral("Bench...")) {
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
        return;
      }
    }
    menu->close();
  });
  user.start(0);
  QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(5, 5), dlg->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(dlg.get(), &rightClick);
  EXPECT_EQ(started, 1);
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_TRUE(messages.messages.empty());
}

TEST_F(Lifecycle, ShiftF10AndRightClickOpenTheContextMenu) {
  Start();
  dlg->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
  const std::function<void()> ways[] = {
      [&] { QTest::keyClick(Item(IDC_READ_DEVICE), Qt::Key_F10, Qt::ShiftModifier); },
      [&] {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), dlg->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(dlg.get(), &event);
      },
  };
  for (const auto& way : ways) {
    QString shown;
    QTimer user;
    user.setSingleShot(true);
    QObject::connect(&user, &QTimer::timeout, [&shown] {
      if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        for (QAction* action : menu->actions()) shown += action->text();
        menu->close();
      }
    });
    user.start(0);
    way();
    EXPECT_EQ(shown, QStringLiteral("&About Quillon...Save Settings...Load Settings...Bench..."));
  }
}

}  // namespace
}  // namespace quillon::test
