#include "prompt_dialogs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <future>
#include <string>

#include "resource_ids.h"
#include "unique_handle.h"
#include "win_test_support.h"

namespace corvix {
namespace {

using testing::WaitUntil;
using win::UniqueHandle;

// The layout of a DIALOGEX template's fixed header.
#pragma pack(push, 1)
struct DialogExHeader {
  WORD version;
  WORD signature;
  DWORD helpId;
  DWORD exStyle;
  DWORD style;
  WORD items;
  short x, y, cx, cy;
};
#pragma pack(pop)

struct TemplateCase {
  int id;
  short cx;
  short cy;
  WORD items;
};

TEST(PromptDialogTemplates, HaveTheirSizeAndACaptionWithoutSystemMenu) {
  // Each has the "Save password" box below its edits.
  for (const TemplateCase& c : {TemplateCase{IDD_PASSPHRASE, 120, 63, 5}, TemplateCase{IDD_USER_AUTH, 160, 74, 7}}) {
    HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(c.id), MAKEINTRESOURCEA(5));  // RT_DIALOG
    ASSERT_NE(found, nullptr) << c.id;
    const auto* header = static_cast<const DialogExHeader*>(LockResource(LoadResource(nullptr, found)));
    ASSERT_EQ(header->signature, 0xFFFF) << c.id;
    EXPECT_EQ(header->cx, c.cx) << c.id;
    EXPECT_EQ(header->cy, c.cy) << c.id;
    EXPECT_EQ(header->items, c.items) << c.id;
    const DWORD wanted = WS_POPUP | WS_CAPTION | DS_CENTER | DS_SETFOREGROUND;
    EXPECT_EQ(header->style & wanted, wanted) << c.id;
    EXPECT_EQ(header->style & WS_SYSMENU, 0u) << c.id;
  }
}

// Runs a prompt in a thread of its own, as the output monitor does, and finds its dialog.
template <typename Ask>
class OpenPrompt {
 public:
  OpenPrompt(const char* caption, Ask ask) : outcome_(std::async(std::launch::async, ask)) {
    WaitUntil([&] { return (window_ = FindWindowA("#32770", caption)) != nullptr && IsWindowVisible(window_); });
  }
  HWND Window() const { return window_; }
  HWND Control(int id) const { return GetDlgItem(window_, id); }
  void Type(int id, const wchar_t* text) const {
    SendMessageW(Control(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
  }
  void Click(int id) const { PostMessageA(Control(id), BM_CLICK, 0, 0); }
  PromptOutcome Outcome() {
    EXPECT_EQ(outcome_.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    return outcome_.get();
  }

 private:
  std::future<PromptOutcome> outcome_;
  HWND window_ = nullptr;
};

template <typename Ask>
OpenPrompt(const char*, Ask) -> OpenPrompt<Ask>;

class PromptDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    exitEvent_.reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    std::memset(&passphrase_, 0, sizeof passphrase_);
    std::memset(&credentials_, 0, sizeof credentials_);
  }
  auto AskForPassphrase() {
    return [this] { return AskPassphrase(exitEvent_.get(), passphrase_); };
  }
  auto AskForCredentials() {
    return [this] { return AskCredentials(exitEvent_.get(), credentials_); };
  }

  UniqueHandle exitEvent_;
  PassphraseBuffers passphrase_;
  Credentials credentials_;
};

TEST_F(PromptDialogTest, OkTakesThePassPhraseAndEmptiesTheEdit) {
  OpenPrompt prompt("CorVix", AskForPassphrase());
  ASSERT_NE(prompt.Window(), nullptr);
  EXPECT_NE(GetWindowLongA(prompt.Control(IDC_PASSPHRASE), GWL_STYLE) & ES_PASSWORD, 0);
  char label[64] = {};
  GetWindowTextA(prompt.Control(IDC_PASSPHRASE_LABEL), label, sizeof label);
  EXPECT_STREQ(label, "Enter Password:");
  prompt.Type(IDC_PASSPHRASE, L"gr\u00fc\u00dfe");
  HWND edit = prompt.Control(IDC_PASSPHRASE);
  prompt.Click(IDOK);
  EXPECT_EQ(prompt.Outcome(), PromptOutcome::Answered);
  EXPECT_EQ(std::wstring(passphrase_.wide), L"gr\u00fc\u00dfe");
  EXPECT_FALSE(IsWindow(edit));
}

TEST_F(PromptDialogTest, CancelLeavesTheBufferEmpty) {
  OpenPrompt prompt("CorVix", AskForPassphrase());
  ASSERT_NE(prompt.Window(), nullptr);
  prompt.Type(IDC_PASSPHRASE, L"never sent");
  prompt.Click(IDCANCEL);
  EXPECT_EQ(prompt.Outcome(), PromptOutcome::Cancelled);
  EXPECT_EQ(passphrase_.wide[0], L'\0');
}

TEST_F(PromptDialogTest, CloseCountsAsAnEmptyAnswer) {
  OpenPrompt prompt("CorVix", AskForPassphrase());
  ASSERT_NE(prompt.Window(), nullptr);
  PostMessageA(prompt.Window(), WM_CLOSE, 0, 0);
  EXPECT_EQ(prompt.Outcome(), PromptOutcome::Answered);
  EXPECT_EQ(passphrase_.wide[0], L'\0');
}

// The run is told to stop while the user has not answered: the dialog goes by itself.
TEST_F(PromptDialogTest, ASignalledExitEventClosesTheOpenDialog) {
  OpenPrompt prompt("CorVix", AskForPassphrase());
  ASSERT_NE(prompt.Window(), nullptr);
  prompt.Type(IDC_PASSPHRASE, L"half typed");
  SetEvent(exitEvent_.get());
  EXPECT_EQ(prompt.Outcome(), PromptOutcome::Stopped);
  EXPECT_EQ(passphrase_.wide[0], L'\0');
}

TEST_F(PromptDialogTest, NoDialogOnceTheRunIsStopping) {
  SetEvent(exitEvent_.get());
  EXPECT_EQ(AskPassphrase(exitEvent_.get(), passphrase_), PromptOutcome::Stopped);
  EXPECT_EQ(AskCredentials(exitEvent_.get(), credentials_), PromptOutcome::Stopped);
}

TEST_F(PromptDialogTest, CredentialsAreCutToTheirFieldsInCodePage850) {
  OpenPrompt prompt("CorVix - User Authentication", AskForCredentials());
  ASSERT_NE(prompt.Window(), nullptr);
  EXPECT_EQ(GetWindowLongA(prompt.Control(IDC_AUTH_USERNAME), GWL_STYLE) & ES_PASSWORD, 0);
  EXPECT_NE(GetWindowLongA(prompt.Control(IDC_AUTH_PASSWORD), GWL_STYLE) & ES_PASSWORD, 0);
  const std::wstring longName(60, L'n');
  prompt.Type(IDC_AUTH_USERNAME, longName.c_str());
  prompt.Type(IDC_AUTH_PASSWORD, L"caf\u00e9\u20ac!");
  prompt.Click(IDOK);
  EXPECT_EQ(prompt.Outcome(), PromptOutcome::Answered);
  EXPECT_EQ(std::string(credentials_.username), std::string(48, 'n'));
  // The euro sign is not in the code page: the password ends before it.
  EXPECT_EQ(std::string(credentials_.password), "caf\x82");
}

// The box is there, unticked, only when saving is offered; what the user ticks comes back with OK only.
TEST_F(PromptDialogTest, SavePasswordBoxIsUntickedAndReadAtOk) {
  struct Case {
    const char* caption;
    bool offered;
    bool tick;
    int button;
    bool ticked;
  };
  const Case cases[] = {
      {"CorVix", true, true, IDOK, true},
      {"CorVix", true, false, IDOK, false},
      {"CorVix", true, true, IDCANCEL, false},
      {"CorVix", false, false, IDOK, false},
      {"CorVix - User Authentication", true, true, IDOK, true},
      {"CorVix - User Authentication", false, false, IDOK, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.caption) + (c.offered ? " offered" : " not offered") + (c.tick ? " ticked" : ""));
    SaveChoice choice;
    SaveChoice* save = c.offered ? &choice : nullptr;
    const bool passphrase = std::string(c.caption) == "CorVix";
    auto ask = [&] {
      return passphrase ? AskPassphrase(exitEvent_.get(), passphrase_, save)
                        : AskCredentials(exitEvent_.get(), credentials_, save);
    };
    OpenPrompt prompt(c.caption, ask);
    ASSERT_NE(prompt.Window(), nullptr);
    HWND box = prompt.Control(IDC_SAVE_PASSWORD);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(IsWindowVisible(box) != FALSE, c.offered);
    char label[32] = {};
    GetWindowTextA(box, label, sizeof label);
    EXPECT_STREQ(label, "Save password");
    EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    if (c.tick) SendMessageA(box, BM_CLICK, 0, 0);
    prompt.Click(c.button);
    prompt.Outcome();
    EXPECT_EQ(choice.ticked, c.ticked);
  }
}

}  // namespace
}  // namespace corvix
