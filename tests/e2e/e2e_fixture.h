#pragma once
// The fixture every scenario starts from: a fresh installation, the settings key holding only the
// installation folder (and auto-connect off), and the program started on demand. TearDown ends the
// program, the interactive service's stand-in when one was started, and every daemon left behind, and fails
// the scenario for message boxes nobody answered.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "e2e_support.h"
#include "installation.h"
#include "interactive_service.h"
#include "message_boxes.h"
#include "program.h"
#include "settings_key.h"
#include "status_window.h"

namespace e2e {

constexpr const char* kProgramCaption = "Corvix GUI";
constexpr const char* kConnectedMarker = "Initialization Sequence Completed";
// Stand-in script lines of today's daemon: its version line, and the line that says the tunnel is up.
constexpr const char* kTodaysVersionScript =
    "#fake print 2026-12-16 10:00:00 OpenVPN 2.6.22 x86_64-w64-mingw32 [SSL (mbed TLS)] [AEAD]\n";
constexpr const char* kConnectedScript = "#fake print 2026-12-16 10:00:05 Initialization Sequence Completed\n";
// Under HKEY_CURRENT_USER: one key per configuration file holding its saved passwords.
constexpr const char* kSavedPasswordsKey = "Software\\CorVIX-GUI\\Credentials";

class E2eTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The settings key with only the default value and `values` (replaces what SetUp wrote).
  void ResetSettings(const std::map<std::string, std::string>& values) const;

  // Starts corvixgui.exe of the installation; the message box watcher follows this process.
  bool Launch(const std::string& arguments = "");
  // Launch and wait for the hidden main window.
  bool LaunchAndWaitForMainWindow(const std::string& arguments = "");

  // Posts a main-window command (300 + i connect, 400 + i disconnect, 223 exit...).
  bool Command(unsigned id) const { return program_->PostCommand(id); }

  StatusWindow WaitForStatusWindow(const std::string& name) const;
  // Posts the connect command of configuration `index` and waits for its status window, `name`.
  StatusWindow Connect(unsigned index, const std::string& name) const;

  // Waits for the next message box; fails the scenario when none comes or its caption or text differ.
  MessageBoxSeen ExpectBox(const std::string& caption, const std::string& text);
  // ExpectBox, then presses `button` (IDOK by default).
  void AnswerBox(const std::string& caption, const std::string& text, int button = IDOK);

  // Connects configuration `index` and waits until its status window reads Connected.
  StatusWindow ConnectAndWait(unsigned index, const std::string& name);

  // Posted messages are handled in order: once the about box (command 222) opens, the main window has
  // handled everything posted before it. The box is closed again.
  bool WaitForMainThreadThroughAboutBox();

  // Waits until the record file of `configFile` holds `count` lines with `key`.
  bool WaitForRecordLines(const std::string& configFile, const std::string& key, std::size_t count) const;

  std::string ErrorSummary() const;

  Installation install_;
  // The program's current folder at launch; empty: its own folder.
  std::string currentFolder_;
  std::unique_ptr<Program> program_ = std::make_unique<Program>();
  MessageBoxWatcher boxes_;
  // Serves the daemon's interactive service pipe once a scenario starts it; ended with the scenario.
  InteractiveServiceStandIn service_;
  std::string workRoot_;
};

}  // namespace e2e
