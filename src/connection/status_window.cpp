#include "status_window.h"

#include <richedit.h>

#include <algorithm>
#include <cstdint>

#include "connection_stop.h"
#include "dialog_font.h"
#include "dpi.h"
#include "globals.h"
#include "log_queue.h"
#include "log_window.h"
#include "main_thread.h"
#include "messages.h"
#include "output_monitor.h"
#include "resource_ids.h"
#include "run_handles.h"
#include "run_threads.h"
#include "shared_icon.h"
#include "status_layout.h"
#include "traffic.h"
#include "traffic_graph.h"

namespace corvix {

namespace {

constexpr UINT kCollectLogLines = WM_APP + 10;  // wParam: kCollectSoon or kCollectNow
constexpr UINT kShowTrafficMessage = WM_APP + 11;
constexpr WPARAM kCollectSoon = 0;
constexpr WPARAM kCollectNow = 1;
// Queued lines are collected at most every 100 ms: one large append costs about as much as a small one.
constexpr UINT_PTR kCollectTimer = 1;
constexpr UINT kCollectDelayMs = 100;
constexpr LPARAM kLogTextLimit = 16 * 1024 * 1024;  // the default 32K would silently stop appends
// Marks the program's status windows for the main message loop's dialog keys.
constexpr const char* kStatusWindowMark = "CorvixStatusWindow";
// Set while the state line says that the run is stalled.
constexpr const char* kStallShownMark = "CorvixStallShown";
constexpr LRESULT kStatusWindowOpened = 0x5157;

HINSTANCE ProgramModule() { return static_cast<HINSTANCE>(TheSettings().hInstance); }

int IndexOfWindow(HWND dialog) { return static_cast<int>(GetDlgItemInt(dialog, IDC_CONNECTION_INDEX, nullptr, FALSE)); }

void LayOutClientArea(HWND dialog);
void ShowStall(HWND dialog, const TrafficReading& traffic);

// "Received: 1.20 MB (3.00 KB/s)" and "Sent: ..." below it, and the graph under them, while the run's channel
// reports; that the channel is missing when it could not be opened; hidden otherwise, and the window is laid
// out as without a channel.
void UpdateTrafficLine(HWND dialog) {
  HWND line = GetDlgItem(dialog, IDC_TRAFFIC_LINE);
  const TrafficReading traffic = TheTable().records[IndexOfWindow(dialog)].traffic.Read();
  ShowStall(dialog, traffic);
  const bool reporting = traffic.open && traffic.sampled;
  if (ShowTrafficGraph(dialog, reporting)) LayOutClientArea(dialog);
  RefreshTrafficGraph(dialog);
  if (traffic.unavailable) {
    SetWindowTextA(line, LoadMessageText(1535).c_str());
    ShowWindow(line, SW_SHOWNA);
    return;
  }
  if (!reporting) {
    ShowWindow(line, SW_HIDE);
    return;
  }
  const std::string text = FormatCatalogueText(1531,
                                               {FormatByteSize(traffic.received), FormatByteRate(traffic.receivedRate),
                                                FormatByteSize(traffic.sent), FormatByteRate(traffic.sentRate)},
                                               200);
  SetWindowTextA(line, text.c_str());
  ShowWindow(line, SW_SHOWNA);
}

void MoveControl(HWND dialog, int id, const LayoutRect& place) {
  MoveWindow(GetDlgItem(dialog, id), place.left, place.top, place.width, place.height, TRUE);
}

void LayOutControls(HWND dialog, int width, int height) {
  const StatusLayout layout = LayOutStatusWindow(width, height, win::LayoutDpi(dialog), TrafficGraphShown(dialog));
  MoveControl(dialog, IDC_LOG, layout.log);
  MoveControl(dialog, IDC_STATE_LINE, layout.stateLine);
  MoveControl(dialog, IDC_DISCONNECT, layout.disconnect);
  MoveControl(dialog, IDC_RECONNECT, layout.reconnect);
  MoveControl(dialog, IDC_HIDE, layout.hide);
  MoveControl(dialog, IDC_TRAFFIC_LINE, layout.traffic);
  MoveControl(dialog, IDC_TRAFFIC_GRAPH, layout.graph);
}

void LayOutClientArea(HWND dialog) {
  RECT client = {};
  GetClientRect(dialog, &client);
  LayOutControls(dialog, client.right, client.bottom);
}

// The rich edit renders points at the system's DPI; a window on a display of another DPI asks for
// proportionally more or fewer twips, so that the 5-point text keeps its size beside the buttons.
bool SetLogFont(HWND log, UINT dpi) {
  CHARFORMATA format = {};
  format.cbSize = sizeof format;
  format.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_PROTECTED | CFM_SIZE | CFM_FACE;
  format.yHeight = LogFontTwips(dpi, win::SystemDpi());
  lstrcpynA(format.szFaceName, "MS Sans Serif", LF_FACESIZE);
  return SendMessageA(log, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format)) != 0;
}

// The smallest window in which no control covers another, at the window's DPI.
void LimitTrackSize(HWND dialog, MINMAXINFO& limits) {
  const ClientSize minimum = MinimumStatusClientSize(win::LayoutDpi(dialog), TrafficGraphShown(dialog));
  RECT frame = {};
  RECT client = {};
  GetWindowRect(dialog, &frame);
  GetClientRect(dialog, &client);
  const LONG frameWidth = (frame.right - frame.left) - client.right;
  const LONG frameHeight = (frame.bottom - frame.top) - client.bottom;
  limits.ptMinTrackSize.x = std::max(limits.ptMinTrackSize.x, minimum.width + frameWidth);
  limits.ptMinTrackSize.y = std::max(limits.ptMinTrackSize.y, minimum.height + frameHeight);
}

// Moved to a display of another DPI: the system's suggested place, then the layout and the fonts for it: the
// dialog's font for the buttons and lines, the log's own for the log.
void OnDpiChanged(HWND dialog, UINT dpi, const RECT& suggested) {
  win::RememberDpi(dialog, dpi);
  SetWindowPos(dialog, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  win::ApplyDialogFontForDpi(dialog, dpi, IDC_LOG);
  if (HWND log = GetDlgItem(dialog, IDC_LOG)) SetLogFont(log, dpi);
  LayOutClientArea(dialog);
  InvalidateRect(dialog, nullptr, TRUE);
}

HWND CreateLogEdit(HWND dialog) {
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL |
                      ES_READONLY | ES_SUNKEN;
  HWND log = CreateWindowExA(0, "RichEdit20A", "", style, 20, 25, 350, 160, dialog,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_LOG)), ProgramModule(), nullptr);
  if (log) {
    SendMessageA(log, EM_EXLIMITTEXT, 0, kLogTextLimit);
    SendMessageA(log, EM_SETUNDOLIMIT, 0, 0);  // a read-only log has nothing to undo
  }
  return log;
}

// Removes the first `lines` lines and appends `text`. When no line stays, the text replaces the whole
// log in one go: under a flood that is every batch, and it saves the rich edit a delete at the top.
void ReplaceTopLinesWith(HWND log, int lines, const std::string& text) {
  if (lines > 0) {
    const LRESULT end = SendMessageA(log, EM_LINEINDEX, static_cast<WPARAM>(lines), 0);
    if (end < 0 || end >= GetWindowTextLengthA(log)) {
      SetWindowTextA(log, text.c_str());
      SendMessageA(log, EM_SETSEL, static_cast<WPARAM>(-1), -1);  // the newest lines in view, as after an append
      SendMessageA(log, EM_SCROLLCARET, 0, 0);
      return;
    }
    SendMessageA(log, EM_SETSEL, 0, end);
    SendMessageA(log, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(""));
  }
  SendMessageA(log, EM_SETSEL, static_cast<WPARAM>(-1), -1);
  SendMessageA(log, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

ConnectionRecord& RecordOfWindow(HWND dialog) { return TheTable().records[IndexOfWindow(dialog)]; }

// Each window knows the run it shows; a reused window is handed to the next run.
void SetRunOfWindow(HWND dialog, RunId run) { SetWindowLongPtrA(dialog, DWLP_USER, static_cast<LONG_PTR>(run)); }
RunId RunOfWindow(HWND dialog) { return static_cast<RunId>(GetWindowLongPtrA(dialog, DWLP_USER)); }

// The window of the record's current run; a window whose run has ended waits only to be closed.
bool IsCurrentWindow(HWND dialog) { return IsCurrentRun(RecordOfWindow(dialog), RunOfWindow(dialog)); }

// Appends the queued lines in one go, keeping the log near its 500-line limit.
void AppendQueuedLines(HWND dialog) {
  // The queue belongs to the record's current run; an older window must not take its lines.
  if (!IsCurrentWindow(dialog)) return;
  LogQueue& queue = LogQueueOf(IndexOfWindow(dialog));
  // Only the main thread collects: one batch at a time, whose strings go back to the queue next time.
  static std::vector<std::string> lines;
  const std::size_t pending = queue.TakeAll(lines);
  HWND log = GetDlgItem(dialog, IDC_LOG);
  if (pending == 0 || !log) return;
  const LogAppendPlan plan = PlanLogAppend(queue.shownLines.load(), pending);
  queue.shownLines = plan.shownCount;
  // The queue kept the newest lines only; those it dropped are among the ones skipped anyway.
  const std::string text = JoinShownLines(lines, plan.skipPending - (pending - lines.size()));
  // Painted once for the whole batch instead of once per edit.
  SendMessageA(log, WM_SETREDRAW, FALSE, 0);
  ReplaceTopLinesWith(log, plan.removeFromWindow, text);
  SendMessageA(log, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(log, nullptr, TRUE);
}

BOOL OnCollectRequest(HWND dialog, WPARAM when) {
  if (when == kCollectNow) {
    AppendQueuedLines(dialog);
  } else {
    SetTimer(dialog, kCollectTimer, kCollectDelayMs, nullptr);
  }
  return TRUE;
}

void FocusLog(HWND dialog) { SetFocus(GetDlgItem(dialog, IDC_LOG)); }

// While the connected run is stalled the state line counts the seconds without a byte received, and the
// window's icon bears the warning mark; once a byte comes in both say Connected again. Whatever else the
// state line says (the run reconnects or stops) belongs to the run's monitor, and stays.
void ShowStall(HWND dialog, const TrafficReading& traffic) {
  if (!IsCurrentWindow(dialog)) return;
  const bool connected = RecordOfWindow(dialog).state.load() == ConnectionState::Connected;
  const bool shown = GetPropA(dialog, kStallShownMark) != nullptr;
  if (connected && traffic.stalled) {
    const auto seconds = static_cast<std::int64_t>(std::min<std::uint64_t>(traffic.quietSeconds, INT32_MAX));
    SetDlgItemTextA(dialog, IDC_STATE_LINE, FormatCatalogueText(1560, {seconds}, 200).c_str());
    if (!shown) {
      SetPropA(dialog, kStallShownMark, reinterpret_cast<HANDLE>(1));
      SetStatusIcon(dialog, IDI_STALLED);
    }
    return;
  }
  if (!shown) return;
  RemovePropA(dialog, kStallShownMark);
  // A channel that closed ends the stall without a reading: the tray learns it here.
  RefreshTray();
  if (!connected) return;
  SetWindowStateLine(dialog, 1222);
  SetStatusIcon(dialog, IDI_CONNECTED);
}

// A window stays (hidden) while its connection is active or between the runs of a restart; the window of
// a run that has ended closes.
void CloseOrHide(HWND dialog) {
  ConnectionRecord& record = RecordOfWindow(dialog);
  const bool active = record.state.load() != ConnectionState::Disconnected || IsBusy(record);
  if (IsCurrentWindow(dialog) && active) {
    ShowWindow(dialog, SW_HIDE);
  } else {
    DestroyWindow(dialog);
  }
}

BOOL OnInitDialog(HWND dialog) {
  SetStatusIcon(dialog, IDI_CONNECTING);
  HWND log = CreateLogEdit(dialog);
  if (!log) {
    ShowMessageById(1236);
    return FALSE;
  }
  win::RememberDpi(dialog, win::WindowDpi(dialog));
  // The graph is a control like the others: it is there before the dialog's font is made for its DPI.
  CreateTrafficGraph(dialog);
  win::RememberDialogFontDpi(dialog, win::LayoutDpi(dialog));
  if (!SetLogFont(log, win::LayoutDpi(dialog))) ShowMessageById(1237);
  LayOutClientArea(dialog);
  SetFocus(log);
  return FALSE;
}

// The record lets go of a window that closes, unless the next run has a window of its own already.
void OnDestroy(HWND dialog) {
  RemovePropA(dialog, kStatusWindowMark);
  RemovePropA(dialog, kStallShownMark);
  win::ForgetDpi(dialog);
  win::ReleaseDialogFont(dialog);
  void* expected = dialog;
  RecordOfWindow(dialog).status_window.compare_exchange_strong(expected, nullptr);
}

BOOL OnCommand(HWND dialog, WORD id) {
  const int index = IndexOfWindow(dialog);
  switch (id) {
    case IDC_DISCONNECT:
      FocusLog(dialog);
      StopConnection(index);
      return TRUE;
    case IDC_RECONNECT:
      FocusLog(dialog);
      ReconnectConnection(index);
      return TRUE;
    case IDC_HIDE:
      CloseOrHide(dialog);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

INT_PTR CALLBACK StatusDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return OnInitDialog(dialog);
    case WM_SIZE:
      LayOutControls(dialog, LOWORD(lParam), HIWORD(lParam));
      InvalidateRect(dialog, nullptr, TRUE);
      return TRUE;
    case WM_GETMINMAXINFO:
      LimitTrackSize(dialog, *reinterpret_cast<MINMAXINFO*>(lParam));
      return TRUE;
    case WM_DPICHANGED:
      OnDpiChanged(dialog, LOWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
      return TRUE;
    case WM_CLOSE:
      CloseOrHide(dialog);
      return TRUE;
    case WM_SHOWWINDOW:
      if (wParam) FocusLog(dialog);
      return FALSE;
    case WM_DESTROY:
      OnDestroy(dialog);
      return FALSE;
    case WM_COMMAND:
      return OnCommand(dialog, LOWORD(wParam));
    case kCollectLogLines:
      return OnCollectRequest(dialog, wParam);
    case kShowTrafficMessage:
      UpdateTrafficLine(dialog);
      return TRUE;
    case WM_TIMER:
      if (wParam != kCollectTimer) return FALSE;
      KillTimer(dialog, kCollectTimer);
      AppendQueuedLines(dialog);
      return TRUE;
    default:
      return FALSE;
  }
}

namespace {

void ReuseWindow(int index, RunId run, HWND window) {
  SetRunOfWindow(window, run);
  SetStateLine(index, 1241);
  SetStatusIcon(window, IDI_CONNECTING);
  EnableStopButtons(index, true);
  PostMessageA(window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(window, IDC_LOG)), TRUE);
}

HWND CreateStatusWindow(int index, RunId run) {
  HWND window = CreateDialogParamA(ProgramModule(), MAKEINTRESOURCEA(IDD_STATUS), nullptr, StatusDialogProc, 0);
  if (!window) return nullptr;
  SetPropA(window, kStatusWindowMark, reinterpret_cast<HANDLE>(1));
  SetRunOfWindow(window, run);
  ConnectionRecord& record = TheTable().records[index];
  record.status_window = window;
  SetDlgItemTextA(window, IDC_STATE_LINE, LoadMessageText(1241).c_str());
  SetDlgItemInt(window, IDC_CONNECTION_INDEX, static_cast<UINT>(index), FALSE);
  SetWindowTextA(window, FormatCatalogueText(1242, {record.config_name}, 200).c_str());
  // A large scale on a small display can make the template larger than the screen.
  win::KeepInsideWorkArea(window);
  if (FirstChar(TheSettings().silent_connection) == '0') ShowWindow(window, SW_SHOW);
  return window;
}

// Main thread: the run's window (a restart keeps the previous run's one when it is still there), then
// the run's output monitor.
void OpenOnMainThread(RunTicket ticket) {
  const int index = ticket.index;
  ConnectionRecord& record = TheTable().records[index];
  HWND previous = static_cast<HWND>(record.status_window.load());
  const bool reuse = record.restart.load() && previous && IsWindow(previous);
  record.restart = false;
  HWND window = previous;
  if (reuse) {
    ReuseWindow(index, ticket.run, previous);
  } else {
    window = CreateStatusWindow(index, ticket.run);
    if (!window) {
      AbandonRun(index, ticket.run);
      return;
    }
  }
  if (!StartOutputMonitorThread(ticket)) {
    ShowMessageById(1243);
    AbandonRun(index, ticket.run);
    if (!reuse) DestroyWindow(window);
  }
}

void AppendToLog(HWND window, const std::string& line) {
  HWND log = GetDlgItem(window, IDC_LOG);
  if (!log) return;
  const std::string text = line + "\r\n";
  SendMessageA(log, EM_SETSEL, static_cast<WPARAM>(-1), -1);
  SendMessageA(log, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

void ShowStartFailureOnMainThread(RunTicket ticket, const std::string& line) {
  ConnectionRecord& record = TheTable().records[ticket.index];
  HWND previous = static_cast<HWND>(record.status_window.load());
  const bool reuse = record.restart.load() && previous && IsWindow(previous);
  HWND window = reuse ? previous : CreateStatusWindow(ticket.index, ticket.run);
  if (!window) return;
  SetRunOfWindow(window, ticket.run);
  AppendToLog(window, line);
  SetWindowStateLine(window, 1230);
  SetStatusIcon(window, IDI_DISCONNECTED);
  EnableWindowStopButtons(window, false);
  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);
}

}  // namespace

void ShowStartFailure(RunTicket ticket, const std::string& line) {
  if (OnMainThread()) {
    ShowStartFailureOnMainThread(ticket, line);
    return;
  }
  StartFailure failure{ticket.run, &line};
  SendMessageA(MainWindow(), kStartFailureMessage, static_cast<WPARAM>(ticket.index),
               reinterpret_cast<LPARAM>(&failure));
}

LRESULT OnStartFailureMessage(WPARAM index, LPARAM failure) {
  const StartFailure& shown = *reinterpret_cast<const StartFailure*>(failure);
  ShowStartFailureOnMainThread({static_cast<int>(index), shown.run}, *shown.line);
  return 0;
}

void CloseStartFailure(RunTicket ticket) {
  HWND window = StatusWindowOf(ticket.index);
  // Another run's window, or none: this start showed nothing.
  if (window && RunOfWindow(window) == ticket.run) SendMessageA(window, WM_CLOSE, 0, 0);
}

bool OpenStatusWindow(RunTicket ticket) {
  if (OnMainThread()) {
    OpenOnMainThread(ticket);
    return true;
  }
  return SendMessageA(MainWindow(), kOpenStatusWindowMessage, static_cast<WPARAM>(ticket.index),
                      static_cast<LPARAM>(ticket.run)) == kStatusWindowOpened;
}

LRESULT OnOpenStatusWindowMessage(WPARAM index, LPARAM run) {
  OpenOnMainThread({static_cast<int>(index), static_cast<RunId>(run)});
  return kStatusWindowOpened;
}

bool IsStatusWindowMessage(MSG& message) {
  HWND root = message.hwnd ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
  return root && GetPropA(root, kStatusWindowMark) && IsDialogMessageA(root, &message);
}

void SetStatusIcon(HWND window, int iconId) { win::SetWindowIcons(window, ProgramModule(), iconId); }

void ShowTraffic(int index) {
  if (HWND window = StatusWindowOf(index)) PostMessageA(window, kShowTrafficMessage, 0, 0);
}

HWND StatusWindowOf(int index) { return static_cast<HWND>(TheTable().records[index].status_window.load()); }

void FlushLogLines(int index) {
  if (HWND window = StatusWindowOf(index)) SendMessageA(window, kCollectLogLines, kCollectNow, 0);
}

void SetStateLine(int index, UINT textId) {
  FlushLogLines(index);
  SetWindowStateLine(StatusWindowOf(index), textId);
}

void SetWindowStateLine(HWND window, UINT textId) {
  SetDlgItemTextA(window, IDC_STATE_LINE, LoadMessageText(textId).c_str());
}

void QueueLogLine(int index, std::string_view line) {
  if (LogQueueOf(index).Push(line)) {
    if (HWND window = StatusWindowOf(index)) PostMessageA(window, kCollectLogLines, kCollectSoon, 0);
  }
}

void EnableStopButtons(int index, bool enabled) { EnableWindowStopButtons(StatusWindowOf(index), enabled); }

void EnableWindowStopButtons(HWND window, bool enabled) {
  EnableWindow(GetDlgItem(window, IDC_DISCONNECT), enabled);
  EnableWindow(GetDlgItem(window, IDC_RECONNECT), enabled);
}

}  // namespace corvix
