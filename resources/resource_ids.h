#pragma once
// Identifiers of the program's resources, shared by the .rc file and the code.

// Icons: two screens in grey (the program), green, yellow and red.
#define IDI_PROGRAM 90
#define IDI_CONNECTED 91
#define IDI_CONNECTING 92
#define IDI_DISCONNECTED 93
// Green with a warning mark: every connected run is stalled.
#define IDI_STALLED 1700

// The banner at the top of the tray menu, 115 x 22 (the top 115 x 21 are drawn).
#define IDB_BANNER 2002

// About box.
#define IDD_ABOUT 100
#define IDC_ABOUT_VERSION 101
#define IDC_ABOUT_CREDIT 102
#define IDC_ABOUT_ADDRESS 103
#define IDC_ABOUT_DESCRIPTION 104
#define IDC_ABOUT_MAKER 105
#define IDC_ABOUT_WEB 106
#define IDC_ABOUT_ICON 204

// Pass phrase prompt.
#define IDD_PASSPHRASE 150
#define IDC_PASSPHRASE 151
#define IDC_PASSPHRASE_LABEL 201

// User name and password prompt.
#define IDD_USER_AUTH 180
#define IDC_AUTH_USERNAME 181
#define IDC_AUTH_PASSWORD 182
#define IDC_AUTH_CHALLENGE_TEXT 183  // a static challenge's question, shown when the configuration has one
#define IDC_AUTH_CHALLENGE 184       // ... and its answer

// The daemon's other questions (challenges, a proxy's or token's password, confirmations).
#define IDD_QUESTION 170
#define IDC_QUESTION_TEXT 171
#define IDC_QUESTION_ANSWER 172

// The "Save password" box of both prompts, and the note above their fields when a saved password could not
// be used.
#define IDC_SAVE_PASSWORD 190
#define IDC_SAVED_NOTE 191

// Status window of a connection.
#define IDD_STATUS 160
#define IDC_STATE_LINE 161
#define IDC_LOG 162
#define IDC_DISCONNECT 163
#define IDC_RECONNECT 164
#define IDC_HIDE 165
#define IDC_CONNECTION_INDEX 166
#define IDC_TRAFFIC_LINE 167
#define IDC_TRAFFIC_GRAPH 1701  // the rates of the last five minutes, while the run's channel reports

// Certificate-expiry reminder: its banner picture and the date label.
#define IDB_REMINDER_BANNER 2010
#define IDC_REMINDER_DATE 2011

#define IDR_MANIFEST 1
