#include "prompt_dialogs.h"

#include "code_page_850.h"
#include "resource_ids.h"
#include "secret_buffer.h"

namespace corvix {

using win::SecretBuffer;

namespace {

constexpr UINT_PTR kStopCheckTimer = 1;
constexpr UINT kStopCheckMs = 200;
constexpr INT_PTR kEndedByStop = 0x5701;  // neither IDOK, IDCANCEL, 0 nor -1
constexpr int kCredentialUnits = 49;

struct DialogContext {
  HANDLE exitEvent;
  PassphraseBuffers* passphrase;
  Credentials* credentials;
  SaveChoice* save;
};

using AnswerReader = void (*)(HWND dialog, DialogContext& context);

bool StopRequested(HANDLE exitEvent) { return exitEvent && WaitForSingleObject(exitEvent, 0) == WAIT_OBJECT_0; }

DialogContext* ContextOf(HWND dialog) { return reinterpret_cast<DialogContext*>(GetWindowLongPtrW(dialog, DWLP_USER)); }

// Reads an edit's text and empties the edit, so the control keeps no copy of the secret.
void TakeEditText(HWND dialog, int controlId, wchar_t* text, int units) {
  GetDlgItemTextW(dialog, controlId, text, units);
  SetDlgItemTextW(dialog, controlId, L"");
}

void ReadPassphrase(HWND dialog, DialogContext& context) {
  TakeEditText(dialog, IDC_PASSPHRASE, context.passphrase->wide, static_cast<int>(kPassphraseUnits));
}

void ReadCredentials(HWND dialog, DialogContext& context) {
  using Field = wchar_t[kCredentialUnits];
  SecretBuffer<Field> username;
  SecretBuffer<Field> password;
  TakeEditText(dialog, IDC_AUTH_USERNAME, *username, kCredentialUnits);
  TakeEditText(dialog, IDC_AUTH_PASSWORD, *password, kCredentialUnits);
  ToCodePage850(*username, kCredentialUnits, context.credentials->username, kCredentialUnits);
  ToCodePage850(*password, kCredentialUnits, context.credentials->password, kCredentialUnits);
}

void OfferSave(HWND dialog, const DialogContext& context) {
  if (!context.save) ShowWindow(GetDlgItem(dialog, IDC_SAVE_PASSWORD), SW_HIDE);
}

void ReadSaveChoice(HWND dialog, DialogContext& context) {
  if (context.save) context.save->ticked = IsDlgButtonChecked(dialog, IDC_SAVE_PASSWORD) == BST_CHECKED;
}

INT_PTR HandlePromptMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, AnswerReader readAnswer) {
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      OfferSave(dialog, *ContextOf(dialog));
      SetForegroundWindow(dialog);
      // A stop of the run (Disconnect, sleep, exit) makes the question moot: the dialog then goes.
      SetTimer(dialog, kStopCheckTimer, kStopCheckMs, nullptr);
      return FALSE;
    case WM_TIMER:
      if (wParam == kStopCheckTimer && ContextOf(dialog) && StopRequested(ContextOf(dialog)->exitEvent)) {
        KillTimer(dialog, kStopCheckTimer);
        EndDialog(dialog, kEndedByStop);
      }
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        readAnswer(dialog, *ContextOf(dialog));
        ReadSaveChoice(dialog, *ContextOf(dialog));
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

INT_PTR CALLBACK PassphraseDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return HandlePromptMessage(dialog, message, wParam, lParam, ReadPassphrase);
}

INT_PTR CALLBACK UserAuthDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return HandlePromptMessage(dialog, message, wParam, lParam, ReadCredentials);
}

PromptOutcome ShowPrompt(int dialogId, DLGPROC procedure, DialogContext& context) {
  if (StopRequested(context.exitEvent)) return PromptOutcome::Stopped;
  // The wide dialog keeps every character the user types, whatever the system's code page.
  const INT_PTR result = DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(dialogId), nullptr, procedure,
                                         reinterpret_cast<LPARAM>(&context));
  if (result == kEndedByStop) return PromptOutcome::Stopped;
  // A dialog that cannot be shown leaves the daemon waiting for ever: treat it as Cancel.
  if (result == IDCANCEL || result == -1) return PromptOutcome::Cancelled;
  return PromptOutcome::Answered;
}

}  // namespace

PromptOutcome AskPassphrase(HANDLE exitEvent, PassphraseBuffers& passphrase, SaveChoice* save) {
  DialogContext context{exitEvent, &passphrase, nullptr, save};
  return ShowPrompt(IDD_PASSPHRASE, PassphraseDialogProc, context);
}

PromptOutcome AskCredentials(HANDLE exitEvent, Credentials& credentials, SaveChoice* save) {
  DialogContext context{exitEvent, nullptr, &credentials, save};
  return ShowPrompt(IDD_USER_AUTH, UserAuthDialogProc, context);
}

}  // namespace corvix
