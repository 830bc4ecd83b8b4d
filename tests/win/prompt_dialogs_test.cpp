/*
 * Drives the real password, user-name and question dialogs with window messages, and checks their
 * resource templates directly. A dialog test starts a prompt function on a second thread, finds
 * its window by class and caption, works the controls from the test thread, and then waits for the
 * outcome. Answers land in objects that both threads use, so a test reads them only after
 * Outcome() has returned. The exit event in the fixture plays the part of a run that is told to
 * stop.
 */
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
  // Position and size are in dialog units, which scale with the dialog's font, so the numbers
  // compared below do not depend on the screen.
  short x, y, cx, cy;
};
#pragma pack(pop)

// Expected values for one template. The item count includes hidden controls, so adding any control
// to a template means changing its row in the test.
struct TemplateCase {
  int id;
  short cx;
  short cy;
  WORD items;
};

TEST(PromptDialogTemplates, HaveTheirSizeAndACaptionWithoutSystemMenu) {
  // Each prompt for a password has the "Save password" box below its edits and a hidden note about a saved
  // password; the question dialog has neither.
  for (const TemplateCase& c : {TemplateCase{IDD_PASSPHRASE, 120, 63, 6}, TemplateCase{IDD_USER_AUTH, 160, 74, 10},
                                TemplateCase{IDD_QUESTION, 200, 74, 4}}) {
    // The null module means the test executable itself, so the dialog resources must be linked
    // into it. RT_DIALOG takes its character type from UNICODE; the plain number suits the A
    // function in either build.
    HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(c.id), MAKEINTRESOURCEA(5));  // RT_DIALOG
    ASSERT_NE(found, nullptr) << c.id;
    const auto* header = static_cast<const DialogExHeader*>(LockResource(LoadResource(nullptr, found)));
    // An extended template has 0xFFFF in its second word. In the older DLGTEMPLATE that word is
    // the upper half of the style, and every offset read below would be wrong.
    ASSERT_EQ(header->signature, 0xFFFF) << c.id;
    EXPECT_EQ(header->cx, c.cx) << c.id;
    EXPECT_EQ(header->cy, c.cy) << c.id;
    EXPECT_EQ(header->items, c.items) << c.id;
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so the masked style has to equal the
    // whole set; a test for nonzero would pass with only part of it. Further styles in the
    // template are allowed.
    const DWORD wanted = WS_POPUP | WS_CAPTION | DS_CENTER | DS_SETFOREGROUND;
    EXPECT_EQ(header->style & wanted, wanted) << c.id;
    EXPECT_EQ(header->style & WS_SYSMENU, 0u) << c.id;
  }
}

// Runs a prompt in a thread of its own, as the output monitor does, and finds its dialog.
template <typename Ask>
class OpenPrompt {
 public:
  // The async policy starts a thread at once. A deferred task would run only at get(), and the
  // window waited for here would never appear. The result of the wait is not kept, so tests check
  // Window() before they go on.
  OpenPrompt(const char* caption, Ask ask) : outcome_(std::async(std::launch::async, ask)) {
    // #32770 is the window class of standard dialogs. A dialog window exists before it is shown,
    // so waiting until it is visible keeps a test from working controls that are still being set
    // up.
    WaitUntil([&] { return (window_ = FindWindowA("#32770", caption)) != nullptr && IsWindowVisible(window_); });
  }
  HWND Window() const { return window_; }
  HWND Control(int id) const { return GetDlgItem(window_, id); }
  void Type(int id, const wchar_t* text) const {
    // SendMessage returns only when the dialog's thread has set the text, so a click posted
    // afterwards finds all of it. The W form passes UTF-16, so the text need not fit the ANSI code
    // page.
    SendMessageW(Control(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
  }
  // Posted, not sent: a click can open a message box that the test itself must answer, and a
  // sending thread would be stuck until that box closed.
  void Click(int id) const { PostMessageA(Control(id), BM_CLICK, 0, 0); }
  // Call it once per prompt, because get() leaves the future without a result. Its return also
  // orders the prompt thread's writes before the test's reads.
  PromptOutcome Outcome() {
    EXPECT_EQ(outcome_.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    return outcome_.get();
  }

 private:
  // A future from std::async waits for its task when it is destroyed, so a click, a close or the
  // exit event must end the prompt before this object goes out of scope.
  std::future<PromptOutcome> outcome_;
  HWND window_ = nullptr;
};

// Each lambda has an unnamed type of its own, so Ask has to be deduced from the constructor's
// argument.
template <typename Ask>
OpenPrompt(const char*, Ask) -> OpenPrompt<Ask>;

// Holds what the prompts read and write, and hands out callables that run them on another thread.
// The callables capture this; the OpenPrompt objects are locals of the test bodies and so end
// before the fixture does.
class PromptDialogTest : public ::testing::Test {
 protected:
  // The second argument makes this a manual-reset event, which stays signalled however many waits
  // see it. An auto-reset event would be cleared by the first wait it satisfied.
  void SetUp() override { exitEvent_.reset(CreateEventA(nullptr, TRUE, FALSE, nullptr)); }
  auto AskForPassphrase() {
    return [this] { return AskPassphrase(exitEvent_.get(), rules_, passphrase_); };
  }
  auto AskForCredentials(const ChallengeField* challenge = nullptr) {
    // Only the pointer is captured, so the ChallengeField must live until the prompt has ended.
    // Null asks for user name and password alone.
    return [this, challenge] { return AskCredentials(exitEvent_.get(), rules_, credentials_, challenge); };
  }
  auto AskFor(const Question& question) {
    // The question is captured by value, so the callable does not depend on how long the caller's
    // object lives.
    return [this, question] { return AskQuestion(exitEvent_.get(), rules_, question, answer_); };
  }

  UniqueHandle exitEvent_;
  // The tests change these rules only while no prompt is open, since the prompt's thread reads
  // them.
  AnswerRules rules_;
  win::SecretText passphrase_;
  win::SecretText answer_;
  Credentials credentials_;
};

TEST_F(PromptDialogTest, OkTakesThePassPhraseAsUtf8AndEmptiesTheEdit) {
  OpenPrompt prompt("CorVix", AskForPassphrase());
  ASSERT_NE(prompt.Window(), nullptr);
  EXPECT_NE(GetWindowLongA(prompt.Control(IDC_PASSPHRASE), GWL_STYLE) & ES_PASSWORD, 0);
  char label[64] = {};
  GetWindowTextA(prompt.Control(IDC_PASSPHRASE_LABEL), label, sizeof label);
  EXPECT_STREQ(label, "Enter Password:");
  prompt.Type(IDC_PASSPHRASE, L"gr\u00fc\u00dfe \u20ac");
  // Fetched while the dialog is open, because GetDlgItem has no dialog to search afterwards. The
  // last check uses it to see that the edit was destroyed.
  HWND edit = prompt.Control(IDC_PASSPHRASE);
  prompt.Click(IDOK);
  EXPECT_EQ(prompt.Outcome(), PromptOutcome::Answered);
  // A hex escape swallows every hex digit that follows, so \x9F directly before the e would be
  // read as \x9Fe. Splitting the literal ends the escape in time.
  EXPECT_EQ(passphrase_.view(),
            "gr\xC3\xBC\xC3\x9F"
            "e \xE2\x82\xAC");
  EXPECT_FALSE(IsWindow(edit));
}

TEST_F(PromptDialogTest, CancelLeavesTheAnswerEmpty) {
  OpenPrompt prompt("CorVix", AskForPassphrase());
  ASSERT_NE(prompt.Window(), nullptr);
  prompt.Type(IDC_PASSPHRASE, L"never sent");
  prompt.Click(IDCANCEL);
  EXPECT_EQ(prompt.Outcome(), PromptOutcome::Cancelled);
  EXPECT_TRUE(passphrase_.empty());
}

// WM_CLOSE gives Answered where the Cancel button gives Cancelled. The pass phrase is empty both
// times, so only the outcome tells a caller which of the two happened.
TEST_F(PromptDialogTest, CloseCountsAsAnEmptyAnswer) {
  OpenPrompt prompt("CorVix", AskForPassphrase());
  ASSERT_NE(prompt.Window(), nullptr);
  PostMessageA(prompt.Window(), WM_CLOSE, 0, 0);
  EXPECT_EQ(prompt.Outcome(), PromptOutcome::Answered);
  EXPECT_TRUE(passphrase_.empty());
}

// The run is told to stop while the user has not answered: the dialog goes by itself.
TEST_F(PromptDialogTest, ASignalledExitEventClosesTheOpenDialog) {
  OpenPrompt prompt("CorVix", AskForPassphrase());
  ASSERT_NE(prompt.Window(), nullptr);
  // Gives the dialog something to lose: text not confirmed with OK must not come back as an answer
  // when the run stops.
  prompt.Type(IDC_PASSPHRASE, L"half typed");
  SetEvent(exitEvent_.get());
  EXPECT_EQ(prompt.Outcome(), PromptOutcome::Stopped);
  EXPECT_TRUE(passphrase_.empty());
}

TEST_F(PromptDialogTest, NoDialogOnceTheRunIsStopping) {
  // Set before the calls, which can therefore run on the test's own thread. One signal has to
  // serve all three, which the manual-reset event allows.
  SetEvent(exitEvent_.get());
  EXPECT_EQ(AskPassphrase(exitEvent_.get(), rules_, passphrase_), PromptOutcome::Stopped);
  EXPECT_EQ(AskCredentials(exitEvent_.get(), rules_, credentials_), PromptOutcome::Stopped);
  EXPECT_EQ(AskQuestion(exitEvent_.get(), rules_, Question{"Enter HTTP Proxy Password:"}, answer_),
            PromptOutcome::Stopped);
}

// Nothing is cut: an answer the daemon could not read whole is refused at OK with a message, and the user
// shortens it. The oldest daemons still get code page 850.
TEST_F(PromptDialogTest, CredentialsGoWholeAndALongerAnswerIsRefusedWithAMessage) {
  // The limit counts encoded bytes, not characters.
  rules_.limit = 10;
  OpenPrompt prompt("CorVix - User Authentication", AskForCredentials());
  ASSERT_NE(prompt.Window(), nullptr);
  EXPECT_EQ(GetWindowLongA(prompt.Control(IDC_AUTH_USERNAME), GWL_STYLE) & ES_PASSWORD, 0);
  EXPECT_NE(GetWindowLongA(prompt.Control(IDC_AUTH_PASSWORD), GWL_STYLE) & ES_PASSWORD, 0);
  EXPECT_FALSE(IsWindowVisible(prompt.Control(IDC_AUTH_CHALLENGE)));
  prompt.Type(IDC_AUTH_USERNAME, L"j\u00fcrgen");
  prompt.Type(IDC_AUTH_PASSWORD, L"caf\u00e9\u20ac!!!!");  // 9 characters, 12 bytes of UTF-8
  prompt.Click(IDOK);
  HWND box = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (box = FindWindowA("#32770", "Corvix GUI")) != nullptr; }));
  char text[256] = {};
  // A message box gives its text control the id 0xFFFF.
  GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
  EXPECT_NE(std::string(text).find("at most 10 bytes, and it has 12"), std::string::npos) << text;
  // Answers the box as its OK button would. The prompt must still be open afterwards, with its
  // fields ready for another try.
  SendMessageA(box, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(IsWindow(prompt.Window()));
  // Now 3 bytes for caf, 2 for the accented e and 3 for the euro sign make 8, within the limit of
  // 10. The user name is not typed again, so it must have survived the refusal.
  prompt.Type(IDC_AUTH_PASSWORD, L"caf\u00e9\u20ac");
  prompt.Click(IDOK);
  EXPECT_EQ(prompt.Outcome(), PromptOutcome::Answered);
  EXPECT_EQ(credentials_.username.view(), "j\xC3\xBCrgen");
  EXPECT_EQ(credentials_.password.view(), "caf\xC3\xA9\xE2\x82\xAC");

  // The false turns UTF-8 off: the accented e becomes the single byte 82 of code page 850 instead
  // of C3 A9. The same credentials object is used again, so the earlier user name must also be
  // replaced.
  rules_ = AnswerRules{false, 126};
  OpenPrompt older("CorVix - User Authentication", AskForCredentials());
  ASSERT_NE(older.Window(), nullptr);
  older.Type(IDC_AUTH_USERNAME, L"caf\u00e9");
  older.Type(IDC_AUTH_PASSWORD, L"x");
  older.Click(IDOK);
  EXPECT_EQ(older.Outcome(), PromptOutcome::Answered);
  EXPECT_EQ(credentials_.username.view(), "caf\x82");
}

// A static challenge is asked in the same dialog, its answer masked unless the configuration echoes it.
TEST_F(PromptDialogTest, AStaticChallengeIsAskedWithTheUserNameAndPassword) {
  for (const bool echo : {false, true}) {
    SCOPED_TRACE(echo ? "echo" : "masked");
    // Declared before the prompt and so destroyed after it, as the prompt's thread holds a pointer
    // to it.
    const ChallengeField challenge{"Enter your one-time code", echo};
    OpenPrompt prompt("CorVix - User Authentication", AskForCredentials(&challenge));
    ASSERT_NE(prompt.Window(), nullptr);
    ASSERT_TRUE(IsWindowVisible(prompt.Control(IDC_AUTH_CHALLENGE)));
    char label[64] = {};
    GetWindowTextA(prompt.Control(IDC_AUTH_CHALLENGE_TEXT), label, sizeof label);
    EXPECT_STREQ(label, "Enter your one-time code");
    EXPECT_EQ((GetWindowLongA(prompt.Control(IDC_AUTH_CHALLENGE), GWL_STYLE) & ES_PASSWORD) == 0, echo);
    // The rows below the challenge moved down, inside the dialog.
    RECT edit, ok, client;
    GetWindowRect(prompt.Control(IDC_AUTH_CHALLENGE), &edit);
    GetWindowRect(prompt.Control(IDOK), &ok);
    EXPECT_GT(ok.top, edit.bottom);
    GetClientRect(prompt.Window(), &client);
    // A RECT is passed as two points, its corners. Null stands for the screen, and the result is
    // in client coordinates to match GetClientRect. This must follow the comparison above, which
    // needs both rectangles in screen coordinates.
    MapWindowPoints(nullptr, prompt.Window(), reinterpret_cast<POINT*>(&ok), 2);
    EXPECT_LE(ok.bottom, client.bottom);
    prompt.Type(IDC_AUTH_USERNAME, L"alice");
    prompt.Type(IDC_AUTH_PASSWORD, L"pw");
    prompt.Type(IDC_AUTH_CHALLENGE, L"123456");
    prompt.Click(IDOK);
    EXPECT_EQ(prompt.Outcome(), PromptOutcome::Answered);
    EXPECT_EQ(credentials_.challengeAnswer.view(), "123456");
    EXPECT_EQ(credentials_.password.view(), "pw");
  }
}

// Any other question shows the daemon's own words; a confirmation has no answer field.
TEST_F(PromptDialogTest, AQuestionShowsTheDaemonsWordsAndMasksUnlessAsked) {
  // Of the two flags inside the question, the first shows the typing in clear and the second makes
  // it a confirmation. The masked value is compared only where a field is shown, so it has no
  // effect in the last row.
  const struct {
    Question question;
    bool fieldShown;
    bool masked;
  } cases[] = {
      {{"Enter the code from your phone", false, false}, true, true},
      {{"Enter the code from your phone", true, false}, true, false},
      {{"token-insertion-request: My Token", false, true}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.question.text);
    OpenPrompt prompt("CorVix - Sign-in", AskFor(c.question));
    ASSERT_NE(prompt.Window(), nullptr);
    char text[128] = {};
    GetWindowTextA(prompt.Control(IDC_QUESTION_TEXT), text, sizeof text);
    EXPECT_EQ(std::string(text), c.question.text);
    EXPECT_EQ(IsWindowVisible(prompt.Control(IDC_QUESTION_ANSWER)) != FALSE, c.fieldShown);
    if (c.fieldShown) {
      EXPECT_EQ((GetWindowLongA(prompt.Control(IDC_QUESTION_ANSWER), GWL_STYLE) & ES_PASSWORD) != 0, c.masked);
      prompt.Type(IDC_QUESTION_ANSWER, L"4711");
    }
    prompt.Click(IDOK);
    EXPECT_EQ(prompt.Outcome(), PromptOutcome::Answered);
    // The fixture's answer carries over from case to case. The confirmation comes after a case
    // that left 4711 there, so an empty result shows that the old answer was cleared.
    EXPECT_EQ(answer_.view(), c.fieldShown ? "4711" : "");
  }
}

// The box is there, unticked, only when saving is offered; what the user ticks comes back with OK only.
TEST_F(PromptDialogTest, SavePasswordBoxIsUntickedAndReadAtOk) {
  // One way through a prompt: the caption picks the dialog, tick is what the test does to the box,
  // and ticked is what must come back. A ticked box followed by Cancel comes back as false.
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
    // A null pointer is how a caller says that saving is not offered. The local choice then has to
    // keep its default.
    SaveChoice* save = c.offered ? &choice : nullptr;
    const bool passphrase = std::string(c.caption) == "CorVix";
    // Captures locals by reference. The prompt is declared after them, so its destructor waits for
    // the thread while they still exist.
    auto ask = [&] {
      return passphrase ? AskPassphrase(exitEvent_.get(), rules_, passphrase_, save)
                        : AskCredentials(exitEvent_.get(), rules_, credentials_, nullptr, save);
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
    // Sent, not posted, so the tick is in place before the button click is queued.
    if (c.tick) SendMessageA(box, BM_CLICK, 0, 0);
    prompt.Click(c.button);
    // Called for the wait alone: until it returns, the prompt's thread may still write to the
    // choice.
    prompt.Outcome();
    EXPECT_EQ(choice.ticked, c.ticked);
  }
}

// Why a saved password could not be used stands above the fields, in full, and everything else moves down
// inside the grown dialog; without a note the dialog keeps its size and shows none.
TEST_F(PromptDialogTest, ANoteAboutTheSavedPasswordStandsAboveTheFields) {
  const std::string note =
      "Your saved password no longer fits this configuration and was deleted. Please enter it again.";
  const ChallengeField challenge{"Enter your one-time code", false};
  struct Case {
    const char* caption;
    const ChallengeField* challenge;
    bool withNote;
  };
  const Case cases[] = {
      {"CorVix", nullptr, true},
      {"CorVix", nullptr, false},
      {"CorVix - User Authentication", nullptr, true},
      {"CorVix - User Authentication", &challenge, true},
      {"CorVix - User Authentication", nullptr, false},
  };
  SIZE plain[2] = {};  // each dialog's size without a note, from the cases without one
  // The cases without a note run first, wherever they stand in the table, because the noted ones
  // are compared with the sizes they record.
  for (const bool noted : {false, true}) {
    for (const Case& c : cases) {
      if (c.withNote != noted) continue;
      SCOPED_TRACE(std::string(c.caption) + (c.challenge ? " with a challenge" : "") + (noted ? " noted" : ""));
      SaveChoice choice;
      if (noted) choice.note = note;
      const bool passphrase = std::string(c.caption) == "CorVix";
      auto ask = [&] {
        return passphrase ? AskPassphrase(exitEvent_.get(), rules_, passphrase_, &choice)
                          : AskCredentials(exitEvent_.get(), rules_, credentials_, c.challenge, &choice);
      };
      OpenPrompt prompt(c.caption, ask);
      ASSERT_NE(prompt.Window(), nullptr);
      HWND label = prompt.Control(IDC_SAVED_NOTE);
      ASSERT_NE(label, nullptr);
      EXPECT_EQ(IsWindowVisible(label) != FALSE, noted);
      RECT frame = {};
      GetWindowRect(prompt.Window(), &frame);
      // Index 0 is the pass phrase dialog and 1 the user-name dialog. No plain case has a
      // challenge, so the noted challenge case has no size to be compared with.
      SIZE& size = plain[passphrase ? 0 : 1];
      if (!noted) {
        size = {frame.right - frame.left, frame.bottom - frame.top};
      } else if (!c.challenge) {
        EXPECT_EQ(frame.right - frame.left, size.cx);
        EXPECT_GT(frame.bottom - frame.top, size.cy) << "the dialog grows by the note";
      }
      if (noted) {
        char text[512] = {};
        GetWindowTextA(label, text, sizeof text);
        EXPECT_EQ(text, note);
        // Tall enough for every wrapped line of the note.
        RECT area = {};
        GetClientRect(label, &area);
        // DT_CALCRECT draws nothing. It keeps the width it is given, here the label's own, and
        // sets the bottom to the height the wrapped text needs.
        RECT needed = area;
        HDC context = GetDC(label);
        // A fresh device context holds the system font, with which lines would break elsewhere, so
        // the label's font is selected for measuring. The old font goes back before the context is
        // released.
        const HGDIOBJ previous =
            SelectObject(context, reinterpret_cast<HGDIOBJ>(SendMessageA(label, WM_GETFONT, 0, 0)));
        DrawTextA(context, note.c_str(), -1, &needed, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        SelectObject(context, previous);
        ReleaseDC(label, context);
        EXPECT_GE(area.bottom, needed.bottom);
        EXPECT_GT(needed.bottom, 8) << "the note wraps over several lines";
        RECT noteArea = {};
        GetWindowRect(label, &noteArea);
        RECT client = {};
        GetClientRect(prompt.Window(), &client);
        // From client to screen coordinates this time, because the label and the other controls
        // are measured with GetWindowRect.
        MapWindowPoints(prompt.Window(), nullptr, reinterpret_cast<POINT*>(&client), 2);
        // Walks the dialog's direct children. Hidden ones, such as a challenge field that is not
        // asked for, do not have to make room for the note.
        for (HWND child = GetWindow(prompt.Window(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
          if (child == label || !IsWindowVisible(child)) continue;
          RECT place = {};
          GetWindowRect(child, &place);
          EXPECT_GE(place.top, noteArea.bottom) << "control " << GetDlgCtrlID(child) << " under the note";
          EXPECT_LE(place.bottom, client.bottom) << "control " << GetDlgCtrlID(child) << " cut off";
        }
      }
      prompt.Click(IDCANCEL);
      // The next case searches for a window by caption, often the same one, so this dialog must be
      // gone before the loop goes on.
      prompt.Outcome();
    }
  }
}

}  // namespace
}  // namespace corvix
