/*
 * Collects a secret, credentials or a question's answer through a modal dialog and hands the text
 * back as bytes within the caller's limit. An Ask function wipes its outputs, builds a
 * DialogContext on its own stack and passes it to ShowPrompt. One shared dialog procedure calls
 * the context's setup function on opening and its read function at OK, and its end code comes back
 * as a PromptOutcome. DialogBoxParamW returns only once the dialog has ended, so the context
 * outlives the window that points to it.
 */
#include "prompt_dialogs.h"

#include <string_view>
#include <vector>

#include "code_page_850.h"
#include "messages.h"
#include "resource_ids.h"
#include "sign_in.h"

namespace corvix {

using win::SecretText;

namespace {

constexpr UINT_PTR kStopCheckTimer = 1;
constexpr UINT kStopCheckMs = 200;
constexpr INT_PTR kEndedByStop = 0x5701;  // neither IDOK, IDCANCEL, 0 nor -1
constexpr int kChallengeRowsHeight = 34;  // dialog units the static challenge's rows take in dialog 180

struct DialogContext;
using AnswerReader = bool (*)(HWND dialog, DialogContext& context);
using DialogSetup = void (*)(HWND dialog, DialogContext& context);

// The Ask functions fill the first five members by position, so their order must match those
// initialisers. The pointers below are set per dialog: the read and setup functions use `single`,
// `credentials` and `question` without a null check, while a null `save` or `challenge` means that
// part is not offered.
struct DialogContext {
  HANDLE exitEvent;
  const AnswerRules& rules;
  SaveChoice* save;
  AnswerReader read;
  DialogSetup setup;
  SecretText* single = nullptr;  // the pass phrase or a question's answer
  Credentials* credentials = nullptr;
  const ChallengeField* challenge = nullptr;
  const Question* question = nullptr;
};

// A zero timeout polls without blocking the dialog's thread; a null event counts as no stop.
bool StopRequested(HANDLE exitEvent) { return exitEvent && WaitForSingleObject(exitEvent, 0) == WAIT_OBJECT_0; }

// Null until WM_INITDIALOG has stored the pointer, which is why the timer branch tests it first.
DialogContext* ContextOf(HWND dialog) { return reinterpret_cast<DialogContext*>(GetWindowLongPtrW(dialog, DWLP_USER)); }

// A wide copy of the typed text, zeroed when it goes.
class TypedText {
 public:
  // The buffer gets its full size here, with one unit for the terminator, and must not grow later:
  // a reallocation would free the old block without zeroing it.
  TypedText(HWND dialog, int controlId) : units_(GetWindowTextLengthW(GetDlgItem(dialog, controlId)) + 1, L'\0') {
    GetDlgItemTextW(dialog, controlId, units_.data(), static_cast<int>(units_.size()));
  }
  ~TypedText() { SecureZeroMemory(units_.data(), units_.size() * sizeof(wchar_t)); }
  TypedText(const TypedText&) = delete;
  TypedText& operator=(const TypedText&) = delete;

  // Ends at the first terminator rather than at the buffer's size, because the length Windows
  // reports beforehand may exceed the text really copied. The cast works because wchar_t is 16
  // bits on Windows.
  std::u16string_view View() const {
    return std::u16string_view(reinterpret_cast<const char16_t*>(units_.data()),
                               std::char_traits<wchar_t>::length(units_.data()));
  }
  const wchar_t* Data() const { return units_.data(); }

 private:
  std::vector<wchar_t> units_;
};

// The edit's text as the daemon's bytes. False, with a message and the text left in the edit, when the
// daemon could not take it whole.
bool TakeAnswer(HWND dialog, int controlId, const AnswerRules& rules, SecretText& answer) {
  const TypedText typed(dialog, controlId);
  SecretText encoded;
  if (rules.utf8) {
    encoded.Take(ToUtf8(typed.View()));
  } else {
    std::string bytes(typed.View().size() + 1, '\0');
    ToCodePage850(typed.Data(), bytes.size(), bytes.data(), bytes.size());
    bytes.resize(std::char_traits<char>::length(bytes.c_str()));
    encoded.Take(std::move(bytes));
  }
  // The limit counts encoded bytes, not characters. With a limit of 126 in UTF-8, 126 ASCII
  // letters pass, but 64 letters of two bytes each make 128 and are refused.
  if (encoded.size() > rules.limit) {
    const std::string text = FormatCatalogueText(
        1524, {static_cast<std::int64_t>(rules.limit), static_cast<std::int64_t>(encoded.size())}, 999);
    MessageBoxA(dialog, text.c_str(), kProgramTitle, MB_OK | MB_ICONWARNING);
    SetFocus(GetDlgItem(dialog, controlId));
    return false;
  }
  // Reached only when the text fits, so a refused entry leaves `answer` as it was.
  answer.MoveFrom(encoded);
  return true;
}

// The daemon's text for a label: UTF-8 from today's daemons, the system's code page otherwise.
std::wstring Widen(std::string_view text) {
  for (const UINT codePage : {UINT{CP_UTF8}, UINT{CP_ACP}}) {
    // Strict checking makes the UTF-8 attempt fail on invalid bytes; without the flag they would
    // be replaced and the system code page never tried.
    const DWORD flags = codePage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
    const int units = MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), nullptr, 0);
    // Zero units means failure only for non-empty text; an empty label passes here and gives an
    // empty string.
    if (units <= 0 && !text.empty()) continue;
    std::wstring wide(units, L'\0');
    MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), wide.data(), units);
    return wide;
  }
  return std::wstring();
}

void LimitEdit(HWND dialog, int controlId, const AnswerRules& rules) {
  // One unit past the limit: a longer paste is refused at OK with a message instead of being cut unseen.
  SendDlgItemMessageW(dialog, controlId, EM_LIMITTEXT, rules.limit + 1, 0);
}

// Works one way only: without echo the edit keeps whatever style the dialog template gave it.
void ShowAsTyped(HWND dialog, int controlId, bool echo) {
  if (echo) SendDlgItemMessageW(dialog, controlId, EM_SETPASSWORDCHAR, 0, 0);
}

// GetWindowRect answers in screen coordinates but SetWindowPos places a child in its parent's
// client coordinates, hence the mapping. Keeping the z-order preserves the tab order, and also the
// sibling walk in ShowSavedNote that calls this.
void MoveDown(HWND dialog, HWND control, int pixels) {
  RECT rect;
  GetWindowRect(control, &rect);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
  SetWindowPos(control, nullptr, rect.left, rect.top + pixels, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void SetUpPassphrase(HWND dialog, DialogContext& context) { LimitEdit(dialog, IDC_PASSPHRASE, context.rules); }

void SetUpCredentials(HWND dialog, DialogContext& context) {
  LimitEdit(dialog, IDC_AUTH_USERNAME, context.rules);
  LimitEdit(dialog, IDC_AUTH_PASSWORD, context.rules);
  if (!context.challenge) return;
  LimitEdit(dialog, IDC_AUTH_CHALLENGE, context.rules);
  SetDlgItemTextW(dialog, IDC_AUTH_CHALLENGE_TEXT, Widen(context.challenge->text).c_str());
  ShowAsTyped(dialog, IDC_AUTH_CHALLENGE, context.challenge->echo);
  // MapDialogRect scales dialog units by the dialog's font: with a vertical base unit of 16
  // pixels, 34 units become 34 * 16 / 8 = 68 pixels. The buttons, the save box and the window's
  // height all shift by that same amount.
  RECT rows = {0, 0, 0, kChallengeRowsHeight};
  MapDialogRect(dialog, &rows);
  for (const int id : {IDC_SAVE_PASSWORD, IDOK, IDCANCEL}) MoveDown(dialog, GetDlgItem(dialog, id), rows.bottom);
  RECT window;
  GetWindowRect(dialog, &window);
  SetWindowPos(dialog, nullptr, 0, 0, window.right - window.left, window.bottom - window.top + rows.bottom,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  for (const int id : {IDC_AUTH_CHALLENGE_TEXT, IDC_AUTH_CHALLENGE}) ShowWindow(GetDlgItem(dialog, id), SW_SHOW);
}

void SetUpQuestion(HWND dialog, DialogContext& context) {
  SetDlgItemTextW(dialog, IDC_QUESTION_TEXT, Widen(context.question->text).c_str());
  if (context.question->confirmOnly) {
    ShowWindow(GetDlgItem(dialog, IDC_QUESTION_ANSWER), SW_HIDE);
    return;
  }
  LimitEdit(dialog, IDC_QUESTION_ANSWER, context.rules);
  ShowAsTyped(dialog, IDC_QUESTION_ANSWER, context.question->echo);
}

bool ReadPassphrase(HWND dialog, DialogContext& context) {
  if (!TakeAnswer(dialog, IDC_PASSPHRASE, context.rules, *context.single)) return false;
  SetDlgItemTextW(dialog, IDC_PASSPHRASE, L"");
  return true;
}

// The edits are cleared only after every field has been accepted, so a password that is too long
// leaves the typed user name in place for the next OK.
bool ReadCredentials(HWND dialog, DialogContext& context) {
  Credentials& credentials = *context.credentials;
  if (!TakeAnswer(dialog, IDC_AUTH_USERNAME, context.rules, credentials.username) ||
      !TakeAnswer(dialog, IDC_AUTH_PASSWORD, context.rules, credentials.password)) {
    return false;
  }
  if (context.challenge && !TakeAnswer(dialog, IDC_AUTH_CHALLENGE, context.rules, credentials.challengeAnswer)) {
    return false;
  }
  // The controls keep no copy of the secrets.
  for (const int id : {IDC_AUTH_USERNAME, IDC_AUTH_PASSWORD, IDC_AUTH_CHALLENGE}) SetDlgItemTextW(dialog, id, L"");
  return true;
}

bool ReadQuestion(HWND dialog, DialogContext& context) {
  // A confirmation succeeds without touching the answer, which stays empty; the caller learns the
  // choice from the outcome alone.
  if (context.question->confirmOnly) return true;
  if (!TakeAnswer(dialog, IDC_QUESTION_ANSWER, context.rules, *context.single)) return false;
  SetDlgItemTextW(dialog, IDC_QUESTION_ANSWER, L"");
  return true;
}

void OfferSave(HWND dialog, const DialogContext& context) {
  if (!context.save) ShowWindow(GetDlgItem(dialog, IDC_SAVE_PASSWORD), SW_HIDE);
}

// The text's height when it wraps in `label`'s width, in the label's font.
int WrappedHeight(HWND label, const std::string& text) {
  // The client rectangle supplies the width to wrap in. DT_CALCRECT draws nothing and only moves
  // the rectangle's bottom to fit the text.
  RECT area = {};
  GetClientRect(label, &area);
  HDC context = GetDC(label);
  if (!context) return 0;
  const HGDIOBJ previous = SelectObject(context, reinterpret_cast<HGDIOBJ>(SendMessageW(label, WM_GETFONT, 0, 0)));
  DrawTextA(context, text.c_str(), static_cast<int>(text.size()), &area, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  // The label's font belongs to the label, so the earlier font goes back into the device context
  // before it is released.
  SelectObject(context, previous);
  ReleaseDC(label, context);
  return area.bottom - area.top;
}

// Why a saved answer was not used, above everything else: the other controls move down and the dialog
// grows by the note's height.
void ShowSavedNote(HWND dialog, const std::string& note) {
  HWND label = GetDlgItem(dialog, IDC_SAVED_NOTE);
  if (!label || note.empty()) return;
  RECT gap = {0, 0, 0, 4};
  MapDialogRect(dialog, &gap);
  const int height = WrappedHeight(label, note);
  RECT place;
  GetWindowRect(label, &place);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
  SetWindowPos(label, nullptr, 0, 0, place.right - place.left, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // With a 26 pixel note and a gap of 4 dialog units that maps to 8 pixels, everything below moves
  // by 34 pixels and the window grows by 34.
  const int shift = height + gap.bottom;
  // Hidden controls move too, so the layout keeps its relative positions. The shift adds to the
  // one SetUpCredentials may already have made.
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (child != label) MoveDown(dialog, child, shift);
  }
  RECT window;
  GetWindowRect(dialog, &window);
  SetWindowPos(dialog, nullptr, 0, 0, window.right - window.left, window.bottom - window.top + shift,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowTextA(label, note.c_str());
  ShowWindow(label, SW_SHOW);
}

// Runs only after an accepted OK; Cancel, a stop or closing the window leaves `ticked` at the
// caller's value.
void ReadSaveChoice(HWND dialog, DialogContext& context) {
  if (context.save) context.save->ticked = IsDlgButtonChecked(dialog, IDC_SAVE_PASSWORD) == BST_CHECKED;
}

INT_PTR CALLBACK PromptDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      // Must come first: the later messages find the context through this slot.
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      DialogContext& context = *ContextOf(dialog);
      if (GetDlgItem(dialog, IDC_SAVE_PASSWORD)) OfferSave(dialog, context);
      context.setup(dialog, context);
      // Follows the setup function so that the note pushes down the finished layout, challenge
      // rows included.
      if (context.save) ShowSavedNote(dialog, context.save->note);
      SetForegroundWindow(dialog);
      // A stop of the run (Disconnect, sleep, exit) makes the question moot: the dialog then goes.
      SetTimer(dialog, kStopCheckTimer, kStopCheckMs, nullptr);
      return FALSE;
    }
    case WM_TIMER:
      // Polling every 200 ms lets the dialog's own message loop notice the event, so a stop closes
      // the dialog after roughly that delay at most while messages are flowing.
      if (wParam == kStopCheckTimer && ContextOf(dialog) && StopRequested(ContextOf(dialog)->exitEvent)) {
        KillTimer(dialog, kStopCheckTimer);
        EndDialog(dialog, kEndedByStop);
      }
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        DialogContext& context = *ContextOf(dialog);
        if (!context.read(dialog, context)) return TRUE;  // too long: the user shortens it or cancels
        ReadSaveChoice(dialog, context);
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    case WM_CLOSE:
      // Ends with 0, which counts as an answer: whatever the buffers hold (nothing) is sent.
      EndDialog(dialog, LOWORD(wParam));
      return TRUE;
    default:
      return FALSE;
  }
}

PromptOutcome ShowPrompt(int dialogId, DialogContext& context) {
  // A run already stopped gets no dialog, not even for the first timer interval.
  if (StopRequested(context.exitEvent)) return PromptOutcome::Stopped;
  // The wide dialog keeps every character the user types, whatever the system's code page.
  const INT_PTR result = DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(dialogId), nullptr,
                                         PromptDialogProc, reinterpret_cast<LPARAM>(&context));
  if (result == kEndedByStop) return PromptOutcome::Stopped;
  // A dialog that cannot be shown leaves the daemon waiting for ever: treat it as Cancel.
  if (result == IDCANCEL || result == -1) return PromptOutcome::Cancelled;
  return PromptOutcome::Answered;
}

}  // namespace

PromptOutcome AskPassphrase(HANDLE exitEvent, const AnswerRules& rules, SecretText& passphrase, SaveChoice* save) {
  // Wiped up front because only an accepted OK fills it: after Cancel, a stop or a plain close the
  // caller finds it empty.
  passphrase.Wipe();
  DialogContext context{exitEvent, rules, save, ReadPassphrase, SetUpPassphrase};
  context.single = &passphrase;
  return ShowPrompt(IDD_PASSPHRASE, context);
}

PromptOutcome AskCredentials(HANDLE exitEvent, const AnswerRules& rules, Credentials& credentials,
                             const ChallengeField* challenge, SaveChoice* save) {
  // All three fields are wiped, even without a challenge, so an answer from an earlier attempt
  // cannot be taken for this one's.
  for (SecretText* field : {&credentials.username, &credentials.password, &credentials.challengeAnswer}) field->Wipe();
  DialogContext context{exitEvent, rules, save, ReadCredentials, SetUpCredentials};
  context.credentials = &credentials;
  context.challenge = challenge;
  return ShowPrompt(IDD_USER_AUTH, context);
}

PromptOutcome AskQuestion(HANDLE exitEvent, const AnswerRules& rules, const Question& question, SecretText& answer) {
  answer.Wipe();
  // No save choice is passed, so the dialog neither reads a tick nor shows a saved-answer note.
  DialogContext context{exitEvent, rules, nullptr, ReadQuestion, SetUpQuestion};
  context.single = &answer;
  context.question = &question;
  return ShowPrompt(IDD_QUESTION, context);
}

}  // namespace corvix
